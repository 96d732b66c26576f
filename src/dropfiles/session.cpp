#include "dropfiles/session.h"

#include "base/numbers.h"

namespace galeview::dropfiles {

std::int16_t MinuteOfDay(const std::string& hhmm) {
    // Hours from the first two characters, minutes from the last two.
    std::string h = hhmm.substr(0, 2);
    std::string m = hhmm.size() >= 2 ? hhmm.substr(hhmm.size() - 2) : hhmm;
    double v = base::RoundHalfEven(base::ReadNumber(h)) * 60 +
               base::RoundHalfEven(base::ReadNumber(m));
    return base::ToInt16Clamped(v);
}

int MinutesSinceLogon(int nowMinute, int logonMinute) {
    constexpr int kSkewMinutes = 60;
    const int ahead = logonMinute - nowMinute;
    if (ahead > 0 && ahead <= kSkewMinutes) return 0;
    return ahead > 0 ? 1440 - ahead : -ahead;
}

void UpdateDerivedTimes(Session& s, int nowMinute) {
    int n = nowMinute;
    if (n < s.DoorStartMinute) n += 1440;  // the door ran past midnight
    s.MinutesInDoor = static_cast<std::int16_t>(n - s.DoorStartMinute);
    s.MinutesUsed = static_cast<std::int16_t>(MinutesSinceLogon(nowMinute, s.LogonMinute));
    int left = s.MinutesLeft - s.TimeAdjust - s.MinutesInDoor;
    s.TimeLeft = static_cast<std::int16_t>(left <= 0 ? 0 : (left > 32767 ? 32767 : left));
}

void CompleteSessionRecord(Session& s) {
    if (s.FirstName.empty()) {
        std::size_t blank = s.CallerName.find(' ');
        if (blank != std::string::npos) s.FirstName = s.CallerName.substr(0, blank);
    }
    const bool lineByHandle = s.DropType == kDropDoor32 && (s.CommType == 1 || s.CommType == 2);
    if ((s.ComPort < 1 || s.ComPort > 15) && !lineByHandle) {
        // A session on no port cannot reach a caller: it is local.
        s.ComPort = 0;
        if (s.BaudRate != "LOCAL" && s.SpeedWithoutPort.empty()) s.SpeedWithoutPort = s.BaudRate;
        s.BaudRate = "LOCAL";
    }
    s.LocalMode = s.BaudRate == "LOCAL" ? 1 : 0;
}

}  // namespace galeview::dropfiles
