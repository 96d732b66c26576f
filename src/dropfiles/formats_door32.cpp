// DOOR32.SYS: the eleven-line drop file of today's BBS packages, which names
// the caller's line itself (local, a serial handle, or a telnet socket).
// One table, read and written by the line engine; lines past the eleventh
// are kept and given back in order.
#include "base/numbers.h"
#include "dropfiles/drop_files.h"
#include "dropfiles/line_format.h"

namespace galeview::dropfiles {

namespace {

using S = Session;

// An empty handle line is no handle: the door is on stdio.
void handleOrNone(std::string_view v, Session& s) {
    s.CommHandle = v.empty() ? -1 : base::ToInt32Clamped(base::ReadNumber(v));
}

// Emulation 1 (ANSI) and above all draw ANSI; 0 is plain ASCII.
void ansiFromEmulation(std::string_view, Session& s) {
    const bool ansi = s.Emulation >= 1;
    s.DropSaysAnsi = ansi ? -1 : 0;
    s.ColourOn = ansi ? -1 : 0;
}

// The caller is known on the BBS by the alias: the BBS's user lists, node
// lists and messages show it, and many packages leave the real name empty or
// private. The real name (line 6, read first) stands when the alias is empty.
void realName(std::string_view v, Session& s) { s.CallerName = std::string(v); }
void aliasIsTheName(std::string_view, Session& s) {
    if (!s.Alias.empty()) s.CallerName = s.Alias;
}

// Line 9 holds minutes, but one BBS package (its line 4 begins "WWIV")
// writes the seconds left there, 60 times the minutes. A file that says so
// on line 4, or whose line 9 is whole minutes of seconds and more than a
// day's minutes (no BBS gives a caller over a day), holds seconds.
bool timeInSeconds(const DropKept& kept) {
    if (Upper(TrimLeft(KeptLine(kept, 4))).rfind("WWIV", 0) == 0) return true;
    const auto v = PlainNumber(KeptLine(kept, 9));
    return v && *v > 24 * 60 && *v % 60 == 0;
}

// Read after the table, when line 4 is known; written back in the unit read.
std::string timeLeftLine(const Session& s, const DropKept& k) {
    if (k.asRead && timeInSeconds(k)) return SecondsLeftAfter(KeptLine(k, 9), MinutesTakenBySession(s, k));
    return std::to_string(s.TimeLeft);
}

void door32Finish(Session& s, const DropInputs& in) {
    // Comm type 1 (serial) and 2 (telnet) are a caller on the handle's line;
    // anything else is a local logon, its speed kept for a line the sysop
    // names himself.
    if (s.CommType != 1 && s.CommType != 2) {
        if (base::ReadNumber(s.BaudRate) > 0) s.SpeedWithoutPort = s.BaudRate;
        s.BaudRate = "LOCAL";
        s.LocalMode = 1;
    } else {
        s.LocalMode = 0;
    }
    s.ComPort = 0;
    s.LockedRate = s.BaudRate;
    s.LocalDisplay = -1;
    LogonNow(s, in.now);
    s.TimesOn = 1;
    s.LastCallDate = TodayMmDdYy(in.now);
}

constexpr LineSpec kDoor32[] = {
    Num(1, &S::CommType),
    Kept(2).then_(handleOrNone),
    Txt(3, &S::BaudRate).writing(Out::kKept),
    Txt(4, &S::DropBbsName).writing(Out::kKept),
    Num(5, &S::UserRecord).then_(SysopWhenRecordOne),
    Kept(6).then_(realName),
    Txt(7, &S::Alias).then_(aliasIsTheName),
    Num(8, &S::SecurityLevel),
    Num(9, &S::MinutesLeft).writtenBy(timeLeftLine),
    Num(10, &S::Emulation).then_(ansiFromEmulation),
    Num(11, &S::NodeNumber),
};

constexpr LineFormat kDoor32Format{kDropDoor32, 11, true, kDoor32, nullptr, door32Finish};

}  // namespace

void ReadDoor32(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in) {
    ReadLineFormat(kDoor32Format, bytes, s, kept, in);
    if (timeInSeconds(kept)) {
        s.MinutesLeft = base::ToInt16Clamped(static_cast<double>(PlainNumber(KeptLine(kept, 9)).value_or(0) / 60));
        KeepRecordAsRead(s, kept);
    }
}

std::string WriteDoor32(const Session& s, const DropKept& kept) { return WriteLineFormat(kDoor32Format, s, kept); }

}  // namespace galeview::dropfiles
