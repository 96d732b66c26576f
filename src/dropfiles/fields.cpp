#include "dropfiles/fields.h"

#include <cctype>

#include "base/numbers.h"
#include "dropfiles/drop_files.h"

namespace galeview::dropfiles {


std::string Left(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }

std::string Right(std::string_view s, std::size_t n) {
    return n >= s.size() ? std::string(s) : std::string(s.substr(s.size() - n));
}

std::string Mid(std::string_view s, std::size_t start1, std::size_t n) {
    if (start1 < 1 || start1 > s.size()) return {};
    return std::string(s.substr(start1 - 1, n));
}

std::string Fit(std::string_view s, std::size_t width, char pad) {
    std::string out(s.substr(0, width));
    out.resize(width, pad);
    return out;
}

void StoreNumber(const FieldRef& f, Session& s, double v) {
    if (auto p = std::get_if<Int16Field>(&f)) s.**p = base::ToInt16Clamped(v);
    else if (auto q = std::get_if<Int32Field>(&f)) s.**q = base::ToInt32Clamped(v);
    else if (auto t = std::get_if<TextField>(&f)) s.**t = std::to_string(base::ToInt32Clamped(v));
}

void StoreText(const FieldRef& f, Session& s, std::string v) {
    if (auto t = std::get_if<TextField>(&f)) s.**t = std::move(v);
    else StoreNumber(f, s, base::ReadNumber(v));
}

long long FieldNumber(const FieldRef& f, const Session& s) {
    if (auto p = std::get_if<Int16Field>(&f)) return s.**p;
    if (auto q = std::get_if<Int32Field>(&f)) return s.**q;
    if (auto t = std::get_if<TextField>(&f)) return base::ToInt32Clamped(base::ReadNumber(s.**t));
    return 0;
}

std::string FieldText(const FieldRef& f, const Session& s) {
    if (auto t = std::get_if<TextField>(&f)) return s.**t;
    if (std::holds_alternative<std::monostate>(f)) return {};
    return std::to_string(FieldNumber(f, s));
}

std::string KeptNumberText(std::string_view line, bool wide) {
    double v = base::ReadNumber(line);
    return wide ? std::to_string(base::ToInt32Clamped(v)) : std::to_string(base::ToInt16Clamped(v));
}

int MinutesTakenBySession(const Session& s, const DropKept& kept) {
    return kept.asRead ? kept.asRead->TimeLeft - s.TimeLeft : 0;
}

std::optional<long long> PlainNumber(std::string_view line) {
    const std::string digits = Trim(line);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(digits);
}

std::string SecondsLeftAfter(std::string_view line, int minutesTaken) {
    const auto number = PlainNumber(line);
    if (!number) return std::string(line);
    const long long was = *number;
    long long left = was - 60LL * minutesTaken;
    if (left < 0) left = 0;
    if (was <= 32767 && left > 32767) left = 32767;
    return std::to_string(left);
}

std::string HourMinute(const platform::LocalTime& now) { return Left(platform::timeText(now), 5); }

std::string TodayMmDdYy(const platform::LocalTime& now) {
    std::string d = platform::dateText(now);  // mm-dd-yyyy
    return Left(d, 6) + Right(d, 2);
}

void SysopWhenRecordOne(std::string_view, Session& s) { s.IsSysop = s.UserRecord == 1 ? 1 : 0; }

void LogonMinuteFromTime(std::string_view, Session& s) { s.LogonMinute = MinuteOfDay(s.LogonTime); }

void LogonTimeFromFirstFive(std::string_view v, Session& s) {
    s.LogonTime = Trim(Left(v, 5));
    s.LogonMinute = MinuteOfDay(s.LogonTime);
}

bool PortNumberRule(Session& s) {
    std::int16_t port = base::ToInt16Clamped(base::ReadNumber(Mid(s.ComPortText, 4)));
    if (port >= 1 && port <= 15) {
        s.ComPort = port;
        return true;
    }
    s.ComPort = 0;
    s.LocalMode = 1;
    if (s.BaudRate != "LOCAL") s.SpeedWithoutPort = s.BaudRate;
    s.BaudRate = "LOCAL";
    return false;
}

void LogonNow(Session& s, const platform::LocalTime& now) {
    s.LogonTime = HourMinute(now);
    s.LogonMinute = MinuteOfDay(s.LogonTime);
}

}  // namespace galeview::dropfiles
