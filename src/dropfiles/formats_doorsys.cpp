// DOOR.SYS, USERINFO.DAT and CALLINFO.BBS: one table each, read and written
// by the line engine.
#include <array>
#include <cstdio>

#include "dropfiles/drop_files.h"
#include "dropfiles/line_format.h"

namespace galeview::dropfiles {

namespace {

using S = Session;

// ---- DOOR.SYS ----------------------------------------------------------------

// Some BBS packages write LOCAL as the port of a local logon.
void localPortText(std::string_view v, Session& s) {
    if (Upper(v) == "LOCAL") s.ComPortText = "COM0:";
}

// mm/dd/yy becomes mm-dd-yy; an empty line stays empty rather than "--",
// and a line that is no such date (a BBS writes "Never." for a first call)
// stays as it is rather than being cut into "Ne-er-r.".
void dashedDate(std::string_view v, Session& s) {
    auto digit = [&](std::size_t i) { return i < v.size() && v[i] >= '0' && v[i] <= '9'; };
    const bool date = v.size() == 8 && digit(0) && digit(1) && digit(3) && digit(4) && digit(6) && digit(7);
    if (date) s.LastCallDate = Left(v, 2) + "-" + Mid(v, 4, 2) + "-" + Right(v, 2);
    else if (!v.empty()) s.LastCallDate = std::string(v);
}

void colourForGrOrRip(std::string_view, Session& s) {
    s.ColourOn = (s.GraphicsText == "GR" || s.GraphicsText == "RIP") ? -1 : 0;
    s.DropSaysAnsi = s.GraphicsText == "GR" ? -1 : 0;
}

bool hasMainDir(const Session& s, const DropKept&) { return !s.MainDir.empty(); }
bool hasBothDirs(const Session& s, const DropKept&) { return !s.MainDir.empty() && !s.GenDir.empty(); }

// Line 18 holds the seconds left: they go down with the minutes the session
// took, so lines 18 and 19 still agree.
std::string doorSysSecondsLeft(const Session& s, const DropKept& kept) {
    return SecondsLeftAfter(KeptLine(kept, 18), MinutesTakenBySession(s, kept));
}

void doorSysFinish(Session& s, const DropInputs& in) {
    PortNumberRule(s);
    if (s.LogonTime.empty()) LogonNow(s, in.now);
}

// A record built by hand ends after line 32 without a main directory, after
// line 33 without a GEN directory (the engine stops at the first failed
// condition); a file read is written back with the lines it had.
constexpr LineSpec kDoorSys[] = {
    Txt(1, &S::ComPortText).then_(localPortText),
    Txt(2, &S::BaudRate).writing(Out::kKept),
    Num(3, &S::DataBits),
    Num(4, &S::NodeNumber),
    Txt(5, &S::LockedRate),
    Flag(6, &S::LocalDisplay),
    Flag(7, &S::PrinterOn),
    Flag(8, &S::PageBell),
    Flag(9, &S::CallerAlarm),
    Txt(10, &S::CallerName),
    Txt(11, &S::City),
    Txt(12, &S::HomePhone),
    Txt(13, &S::WorkPhone),
    Txt(14, &S::Password),
    Num(15, &S::SecurityLevel),
    Num(16, &S::TimesOn),
    Txt(17, &S::LastCallDate).then_(dashedDate),
    Txt(18, &S::SecondsLeft).writtenBy(doorSysSecondsLeft),
    Num(19, &S::MinutesLeft).writes(&S::TimeLeft),
    Txt(20, &S::GraphicsText).reading(In::kUpper).then_(colourForGrOrRip),
    Num(21, &S::PageLength),
    Txt(22, &S::ExpertMode),
    Txt(23, &S::Conferences),
    Txt(24, &S::Conference).writing(Out::kTrimLeft),
    Txt(25, &S::ExpirationDate),
    Num(26, &S::UserRecord).then_(SysopWhenRecordOne),
    Txt(27, &S::Protocol),
    Num(28, &S::Uploads),
    Num(29, &S::Downloads),
    Num(30, &S::DailyDownloadK),
    Num(31, &S::MaxDailyDownloadK),
    Txt(32, &S::BirthDate),
    Txt(33, &S::MainDir).onlyWhen(hasMainDir),
    Txt(34, &S::GenDir).onlyWhen(hasBothDirs),
    Txt(35, &S::BbsSysopName),
    Txt(36, &S::Alias),
    Txt(37, &S::EventTime),
    Flag1(38, &S::ErrorCorrecting),
    Txt(39, &S::AnsiNg),
    Txt(40, &S::RecordLockText),
    Num(41, &S::DefaultColour),
    Num(42, &S::TimeCredits),
    Txt(43, &S::LastFilesScan),
    Txt(44, &S::LogonTime).then_(LogonMinuteFromTime),
    Txt(45, &S::LastCallTime),
    Num(46, &S::MaxDailyFiles),
    Num(47, &S::FilesToday),
    Num(48, &S::UploadK),
    Num(49, &S::DownloadK),
    Txt(50, &S::Comment),
    Num(51, &S::DoorsOpened),
    Num(52, &S::MessagesLeft),
};

constexpr LineFormat kDoorSysFormat{kDropDoorSys, 52, true, kDoorSys, nullptr, doorSysFinish};

// ---- USERINFO.DAT (read after the DOOR.SYS beside it) ---------------------------

constexpr LineSpec kUserinfo[] = {
    Txt(1, &S::CallerName),
    Txt(2, &S::BaudRate),
    Kept(3),
    Txt(4, &S::AnsiNg),
    Flag1(5, &S::ErrorCorrecting),
    Kept(6).then_(LogonTimeFromFirstFive),
    Kept(7),
    Num(8, &S::MinutesLeft).writes(&S::TimeLeft),
    Kept(9),
    KeptNum(10),
    KeptNum(11),
    Kept(12),
    KeptNum(13),
    Kept(14),
    Txt(15, &S::Alias),
    Kept(16),
    KeptNum32(17),
    KeptNum32(18),
    Txt(19, &S::LastFilesScan).writing(Out::kTrim),
};

constexpr LineFormat kUserinfoFormat{kDropUserinfo, 19, true, kUserinfo};

// ---- CALLINFO.BBS ----------------------------------------------------------------

struct SpeedCode {
    const char* code;
    const char* speed;
};
constexpr SpeedCode kCallinfoSpeeds[] = {
    {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"},
};

// A code outside the table is taken as the speed text itself.
void speedFromCode(std::string_view v, Session& s) {
    s.BaudRate = std::string(v);
    for (const auto& c : kCallinfoSpeeds) {
        if (v == c.code) s.BaudRate = c.speed;
    }
    if (s.BaudRate == "LOCAL") s.LocalMode = 1;
}

// The reverse; a speed outside the table goes back as it was read, so the
// lines after it keep their places and the BBS gets its own text back.
std::string speedCodeLine(const Session& s, const DropKept&) {
    for (const auto& c : kCallinfoSpeeds) {
        if (s.BaudRate == c.speed) return c.code;
    }
    return s.BaudRate;
}

// COLOR is the ANSI colour terminal of this format.
void colourForColor(std::string_view, Session& s) {
    s.ColourOn = s.GraphicsText == "COLOR" ? -1 : 0;
    s.DropSaysAnsi = s.ColourOn;
}

void lastCallFromSlashes(std::string_view v, Session& s) {
    s.LastCallDate = Left(v, 8);
    for (char& c : s.LastCallDate) {
        if (c == '/') c = '-';
    }
}

void localFromLine(std::string_view v, Session& s) {
    if (Upper(v) == "LOCAL") {
        s.BaudRate = "LOCAL";
        s.LocalMode = 1;
    }
}

void portRule(std::string_view, Session& s) { PortNumberRule(s); }
void nodeStartsAtOne(std::string_view, Session& s) { s.NodeNumber = 1; }
void nodeAtLeastOne(std::string_view, Session& s) {
    if (s.NodeNumber <= 0) s.NodeNumber = 1;
}
void mnpCorrects(std::string_view v, Session& s) {
    if (v.find("MNP") != std::string_view::npos) s.ErrorCorrecting = -1;
}

// Line 9 is written in the unit the file used for it. Most packages put the
// caller's minutes on there; others put the seconds left, which is line 5's
// minutes times 60 and the odd seconds (cut at 32767). Seconds go down with
// the minutes the session took; minutes on go up by the minutes spent in the
// door. A record built by hand gets the minutes used.
bool holdsSecondsLeft(const DropKept& kept) {
    const auto seconds = PlainNumber(KeptLine(kept, 9)), minutes = PlainNumber(KeptLine(kept, 5));
    if (!seconds || !minutes) return false;
    return *seconds / 60 == *minutes || (*seconds == 32767 && *minutes >= 32767 / 60);
}

// One BBS package writes the caller's logon time on line 9, as minutes after
// midnight, with the time the file was made (hh:mm) on line 10 and "0" on
// line 11, where the others have the logon time: line 9 is then the logon
// minute, read as such and given back as it was.
bool line9IsLogonMinute(const DropKept& kept) {
    const std::string ten = Trim(KeptLine(kept, 10)), eleven = Trim(KeptLine(kept, 11));
    const auto minute = PlainNumber(KeptLine(kept, 9));
    const bool tenIsTime = ten.size() == 5 && ten[2] == ':' && PlainNumber(ten.substr(0, 2)) && PlainNumber(ten.substr(3));
    return minute && *minute < 24 * 60 && tenIsTime && eleven.find(':') == std::string::npos;
}

std::string callinfoLine9(const Session& s, const DropKept& kept) {
    if (!kept.asRead) return std::to_string(s.MinutesUsed);
    if (line9IsLogonMinute(kept)) return KeptLine(kept, 9);
    if (holdsSecondsLeft(kept)) return SecondsLeftAfter(KeptLine(kept, 9), MinutesTakenBySession(s, kept));
    const auto minutesOn = PlainNumber(KeptLine(kept, 9));
    if (!minutesOn) return KeptLine(kept, 9);
    return std::to_string(*minutesOn + s.MinutesInDoor - kept.asRead->MinutesInDoor);
}

void callinfoFinish(Session& s, const DropInputs&) { s.LocalDisplay = -1; }

// A record built by hand gets all 36 lines (31 to 36 empty when it has no
// values for them); a file read keeps the lines it had (31 from some
// packages).
constexpr LineSpec kCallinfo[] = {
    Txt(1, &S::CallerName),
    Kept(2).then_(speedFromCode).writtenBy(speedCodeLine),
    Txt(3, &S::City),
    Num(4, &S::SecurityLevel),
    Num(5, &S::MinutesLeft).writes(&S::TimeLeft),
    Txt(6, &S::GraphicsText).then_(colourForColor),
    Txt(7, &S::Password),
    Num(8, &S::UserRecord).then_(SysopWhenRecordOne),
    Num(9, &S::MinutesUsed).writtenBy(callinfoLine9),
    Kept(10),
    Kept(11).then_(LogonTimeFromFirstFive),
    Txt(12, &S::Conferences),
    Num(13, &S::FilesToday),
    Num(14, &S::MaxDailyDownloadK),
    Num(15, &S::DailyDownloadK),
    KeptNum32(16),
    Txt(17, &S::HomePhone),
    Kept(18).then_(lastCallFromSlashes),
    Txt(19, &S::ExpertMode),
    Txt(20, &S::Protocol),
    Txt(21, &S::LastFilesScan),
    Num(22, &S::TimesOn),
    Num(23, &S::PageLength),
    Kept(24),
    Num(25, &S::Uploads),
    Num(26, &S::Downloads),
    Kept(27),
    Kept(28).then_(localFromLine),
    Txt(29, &S::ComPortText).then_(portRule),
    Txt(30, &S::BirthDate).then_(nodeStartsAtOne),
    Txt(31, &S::LockedRate).reading(In::kIfPresent),
    Kept(32),
    Kept(33).then_(mnpCorrects),
    Kept(34),
    Num(35, &S::NodeNumber).reading(In::kIfPresent).then_(nodeAtLeastOne),
    Kept(36),
};

constexpr LineFormat kCallinfoFormat{kDropCallinfo, 36, true, kCallinfo, nullptr, callinfoFinish};

}  // namespace

void ReadDoorSys(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in) {
    ReadLineFormat(kDoorSysFormat, bytes, s, kept, in);
}
void ReadUserinfo(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in) {
    ReadLineFormat(kUserinfoFormat, bytes, s, kept, in);
}
void ReadCallinfo(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in) {
    ReadLineFormat(kCallinfoFormat, bytes, s, kept, in);
    if (line9IsLogonMinute(kept)) {
        const long long minute = *PlainNumber(KeptLine(kept, 9));
        char hhmm[16];
        std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", static_cast<int>(minute / 60 % 24), static_cast<int>(minute % 60));
        s.LogonTime = hhmm;
        LogonMinuteFromTime({}, s);
        s.MinutesUsed = 0;
        KeepRecordAsRead(s, kept);
    }
}

std::string WriteDoorSys(const Session& s, const DropKept& kept) { return WriteLineFormat(kDoorSysFormat, s, kept); }
std::string WriteUserinfo(const Session& s, const DropKept& kept) { return WriteLineFormat(kUserinfoFormat, s, kept); }
std::string WriteCallinfo(const Session& s, const DropKept& kept) { return WriteLineFormat(kCallinfoFormat, s, kept); }

}  // namespace galeview::dropfiles
