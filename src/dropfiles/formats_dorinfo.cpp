// DORINFOx.DEF, SFDOORS.DAT and TRIBBS.SYS (one table each, read and written
// by the line engine) and GTUSER.BBS (one line of blank-separated fields,
// read only).
#include <algorithm>
#include <array>

#include "base/numbers.h"
#include "dropfiles/drop_files.h"
#include "dropfiles/line_format.h"

namespace galeview::dropfiles {

namespace {

using S = Session;

// ---- DORINFOx.DEF ----------------------------------------------------------------

// "2400 BAUD,N,8,1": the speed is the part before the first blank; a line
// without a blank leaves BaudRate alone.
void speedBeforeBlank(std::string_view v, Session& s) {
    std::size_t blank = v.find(' ');
    if (blank != std::string_view::npos) s.BaudRate = std::string(v.substr(0, blank));
}

// Graphics 1 is ANSI, 2 ANSI with colour; 0 is plain text.
void colourUnlessZero(std::string_view, Session& s) {
    s.ColourOn = s.GraphicsText == "0" ? 0 : -1;
    s.DropSaysAnsi = s.GraphicsText == "1" || s.GraphicsText == "2" ? -1 : 0;
}

std::string dorinfoPort(const Session& s, const DropKept&) { return s.LocalMode == 1 ? "COM0" : s.ComPortText; }

// Line 13 is written when it is not empty, or when lines follow it that
// must keep their places.
bool line13Present(const Session&, const DropKept& k) { return !Trim(KeptLine(k, 13)).empty() || !k.rest.empty(); }

// The node is the number after DORINFO in the file name: 1 for
// DORINFO1.DEF, 12 for DORINFO12.DEF; a letter (DORINFOA.DEF) gives node 1.
std::int16_t dorinfoNode(std::string_view path) {
    std::string name = Upper(Right(path, 13));
    std::size_t at = name.rfind("DORINFO");
    std::string digits;
    for (std::size_t i = at == std::string::npos ? name.size() : at + 7; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') break;
        digits += name[i];
    }
    std::int16_t node = base::ToInt16Clamped(base::ReadNumber(digits));
    return node <= 0 ? std::int16_t{1} : node;
}

void dorinfoFinish(Session& s, const DropInputs& in) {
    // No valid port is a local logon by the sysop.
    if (PortNumberRule(s)) {
        s.LocalMode = 0;
    } else {
        s.IsSysop = 1;
    }
    s.CallerName = s.FirstName + " " + s.LastName;
    s.NodeNumber = dorinfoNode(in.dropPath);
    s.LocalDisplay = -1;
    s.LockedRate = s.BaudRate;
    LogonNow(s, in.now);
    s.TimesOn = 1;
    s.LastCallDate = "01-01-80";
}

constexpr LineSpec kDorinfo[] = {
    Txt(1, &S::DropBbsName).writing(Out::kTrim),
    Txt(2, &S::BbsSysopFirst),
    Txt(3, &S::BbsSysopLast),
    Txt(4, &S::ComPortText).writtenBy(dorinfoPort),
    Kept(5).then_(speedBeforeBlank),
    Kept(6),
    Txt(7, &S::FirstName),
    Txt(8, &S::LastName),
    Txt(9, &S::City),
    Txt(10, &S::GraphicsText).then_(colourUnlessZero),
    Num(11, &S::SecurityLevel).writing(Out::kNumberBlank),
    Num(12, &S::MinutesLeft).writes(&S::TimeLeft, Out::kNumberBlank),
    Kept(13).onlyWhen(line13Present),
};

constexpr LineFormat kDorinfoFormat{kDropDorinfo, 13, true, kDorinfo, nullptr, dorinfoFinish};

// ---- SFDOORS.DAT -------------------------------------------------------------------

void sfdoorsBegin(Session& s, const DropInputs& in) {
    s.LocalDisplay = -1;
    s.LastCallDate = TodayMmDdYy(in.now);
    LogonNow(s, in.now);
    s.TimesOn = 1;
}

// A speed that reads as the number 0 (including an empty line) is local.
void zeroSpeedIsLocal(std::string_view v, Session& s) {
    if (base::ReadNumber(v) == 0) s.BaudRate = "LOCAL";
}

std::string baudOrZero(const Session& s, const DropKept&) { return s.BaudRate == "LOCAL" ? "0" : s.BaudRate; }
std::string lockedOrZero(const Session& s, const DropKept&) {
    return s.LockedRate == "LOCAL" ? "0" : s.LockedRate;
}

void ansiWhenTrue(std::string_view v, Session& s) {
    if (Upper(v) == "TRUE") {
        s.AnsiOn = -1;
        s.ColourOn = -1;
        s.DropSaysAnsi = -1;
    }
}

// Seconds after midnight as h:m, without leading zeros (32400 is "9:0").
// LogonMinute keeps the clock's value.
void logonFromSeconds(std::string_view v, Session& s) {
    std::int32_t x = base::ToInt32Clamped(base::ReadNumber(v));
    s.LogonTime = std::to_string(x / 3600) + ":" + std::to_string((x % 3600) / 60);
}

void correctingWhenTrue(std::string_view v, Session& s) {
    if (Upper(v) == "TRUE") s.ErrorCorrecting = 1;
}

std::string trueFalse(const Session& s, const DropKept&) { return s.ErrorCorrecting == 1 ? "TRUE" : "FALSE"; }

// Line 33 the same way: when not empty, or when lines past it follow.
bool line33Present(const Session&, const DropKept& k) { return !Trim(KeptLine(k, 33)).empty() || !k.rest.empty(); }

// Line 16 goes back as the number it held: the BBS's own value.
constexpr LineSpec kSfdoors[] = {
    Num(1, &S::UserRecord),
    Txt(2, &S::CallerName),
    Txt(3, &S::Password),
    Txt(4, &S::FirstName),
    Txt(5, &S::BaudRate).then_(zeroSpeedIsLocal).writtenBy(baudOrZero),
    Num(6, &S::ComPort),
    Num(7, &S::MinutesLeft).writes(&S::TimeLeft),
    KeptNum32(8),
    Kept(9),
    Kept(10).then_(ansiWhenTrue),
    Num(11, &S::SecurityLevel),
    Num(12, &S::Uploads),
    Num(13, &S::Downloads),
    Num(14, &S::TimeAllowed),
    KeptNum32(15).then_(logonFromSeconds),
    KeptNum32(16),
    Kept(17),
    Kept(18),
    Kept(19),
    Kept(20),
    Kept(21).then_(correctingWhenTrue).writtenBy(trueFalse),
    Kept(22),
    Kept(23),
    Num(24, &S::NodeNumber),
    KeptNum32(25),
    Num(26, &S::FilesToday),
    Num(27, &S::MaxDailyDownloadK),
    Num(28, &S::DailyDownloadK),
    Num(29, &S::UploadK),
    Num(30, &S::DownloadK),
    Txt(31, &S::HomePhone),
    Txt(32, &S::City),
    Kept(33).onlyWhen(line33Present),
};

constexpr LineFormat kSfdoorsFormat{kDropSfdoors, 33, true, kSfdoors, sfdoorsBegin, nullptr};

// The short SFDOORS.DAT of 19 lines that some packages write: no speed line,
// so lines 5 to 18 are lines 6 to 19 of the long form, and line 19 is the
// line's top speed, which stands for the speed.
void topSpeed(std::string_view v, Session& s) {
    s.BaudRate = base::ReadNumber(v) == 0 ? "LOCAL" : std::string(v);
}

constexpr LineSpec kSfdoorsShort[] = {
    Num(1, &S::UserRecord),
    Txt(2, &S::CallerName),
    Txt(3, &S::Password),
    Txt(4, &S::FirstName),
    Num(5, &S::ComPort),
    Num(6, &S::MinutesLeft).writes(&S::TimeLeft),
    KeptNum32(7),
    Kept(8),
    Kept(9).then_(ansiWhenTrue),
    Num(10, &S::SecurityLevel),
    Num(11, &S::Uploads),
    Num(12, &S::Downloads),
    Num(13, &S::TimeAllowed),
    KeptNum32(14).then_(logonFromSeconds),
    KeptNum32(15),
    Kept(16),
    Kept(17),
    Kept(18),
    Txt(19, &S::LockedRate).then_(topSpeed),
};

constexpr LineFormat kShortSfdoorsFormat{kDropSfdoors, 19, true, kSfdoorsShort, sfdoorsBegin, nullptr};

// The short form is told by its shape: 19 lines or fewer, the ANSI flag
// TRUE or FALSE on line 9 (where the long form keeps a line of its own).
bool isShortSfdoors(std::string_view bytes) {
    const std::vector<std::string> lines = SplitLines(bytes, 20);
    if (lines.size() > 19 || lines.size() < 9) return false;
    const std::string flag = Upper(Trim(lines[8]));
    return flag == "TRUE" || flag == "FALSE";
}

// ---- TRIBBS.SYS (lines not trimmed) ------------------------------------------------

void firstNameBeforeBlank(std::string_view, Session& s) {
    std::size_t blank = s.CallerName.find(' ');
    if (blank != std::string::npos) s.FirstName = s.CallerName.substr(0, blank);
}

void zeroIsLocal(std::string_view v, Session& s) {
    if (Trim(v) == "0") s.BaudRate = "LOCAL";
}

void zeroIsConnectSpeed(std::string_view v, Session& s) {
    if (Trim(v) == "0") s.LockedRate = s.BaudRate;
}

void splitSysopName(std::string_view, Session& s) {
    std::size_t blank = s.SysopFull.find(' ');
    if (blank != std::string::npos) {
        s.SysopFirst = s.SysopFull.substr(0, blank);
        s.SysopLast = s.SysopFull.substr(blank + 1);
    }
}

void ansiFlagSaysAnsi(std::string_view, Session& s) { s.DropSaysAnsi = s.AnsiOn; }

// The caller's ANSI setting is the BBS's: what the session found out about
// the terminal (or turned off for the goodbye) is not written over it. A
// record built by hand says what it holds.
std::string tribbsAnsiLine(const Session& s, const DropKept& kept) {
    if (kept.asRead) return KeptLine(kept, 6);
    return s.AnsiOn == -1 ? "Y" : "N";
}

void tribbsFinish(Session& s, const DropInputs& in) {
    s.LocalDisplay = -1;
    LogonNow(s, in.now);
    s.TimesOn = 1;
    s.LastCallDate = "01-01-80";
}

constexpr LineSpec kTribbs[] = {
    Num(1, &S::UserRecord).then_(SysopWhenRecordOne),
    Txt(2, &S::CallerName).then_(firstNameBeforeBlank),
    Txt(3, &S::Password),
    Num(4, &S::SecurityLevel),
    Txt(5, &S::ExpertMode).reading(In::kTrimmed),
    Flag(6, &S::AnsiOn).then_(ansiFlagSaysAnsi).writtenBy(tribbsAnsiLine),
    Num(7, &S::MinutesLeft).writes(&S::TimeLeft),
    Txt(8, &S::HomePhone),
    Txt(9, &S::City),
    Txt(10, &S::BirthDate),
    Num(11, &S::NodeNumber),
    Num(12, &S::ComPort),
    Txt(13, &S::BaudRate).then_(zeroIsLocal).writtenBy(baudOrZero),
    Txt(14, &S::LockedRate).then_(zeroIsConnectSpeed).writtenBy(lockedOrZero),
    Kept(15),
    Flag(16, &S::ErrorCorrecting),
    Txt(17, &S::DropBbsName),
    Txt(18, &S::SysopFull).reading(In::kTrimmed).then_(splitSysopName),
};

constexpr LineFormat kTribbsFormat{kDropTribbs, 18, false, kTribbs, nullptr, tribbsFinish};

// ---- GTUSER.BBS --------------------------------------------------------------------

// The nine separating blanks of the line: each the next blank after the one
// before, except the seventh, looked for from two characters after the
// sixth. npos when the line has no more.
std::array<std::size_t, 9> gtuserSeparators(std::string_view line) {
    std::array<std::size_t, 9> s{};
    s[0] = line.find(' ');
    for (std::size_t i = 1; i < s.size(); ++i) {
        std::size_t from = s[i - 1] == std::string_view::npos ? std::string_view::npos : s[i - 1] + (i == 6 ? 2 : 1);
        s[i] = from >= line.size() ? std::string_view::npos : line.find(' ', from);
    }
    return s;
}

// Field k (1..8) lies between separators k and k+1; when the closing one is
// missing it runs to the end of the line, when the opening one is missing it
// is empty.
std::string gtuserField(std::string_view line, const std::array<std::size_t, 9>& sep, std::size_t k) {
    std::size_t open = sep[k - 1];
    if (open == std::string_view::npos) return {};
    std::size_t close = sep[k] == std::string_view::npos ? line.size() : sep[k];
    return Trim(line.substr(open + 1, close - open - 1));
}

// The security character: digits, capitals and small letters count down
// from 62, 52 and 26; anything else is 63.
std::int32_t gtuserSecurity(std::string_view line) {
    if (line.empty()) return 63;
    int c = static_cast<unsigned char>(line[0]);
    if (c >= '0' && c <= '9') return 110 - c;
    if (c >= 'A' && c <= 'Z') return 117 - c;
    if (c >= 'a' && c <= 'z') return 123 - c;
    return 63;
}

void gtuserSpeed(std::string_view field, Session& s) {
    std::size_t comma = field.find(',');
    if (comma != std::string_view::npos) {
        s.LockedRate = TrimLeft(field.substr(0, comma));
        s.BaudRate = TrimRight(field.substr(comma + 1));
    } else {
        s.BaudRate = std::string(field);
    }
    if (field.find("LOCAL") != std::string_view::npos) {
        s.BaudRate = "LOCAL";
        s.LocalMode = 1;
    }
}

std::int16_t atLeastOne(const std::optional<std::string>& line) {
    std::int16_t v = line ? base::ToInt16Clamped(base::ReadNumber(Trim(*line))) : 0;
    return v < 1 ? std::int16_t{1} : v;
}

}  // namespace

void ReadDorinfo(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in) {
    ReadLineFormat(kDorinfoFormat, bytes, s, kept, in);
}
void ReadSfdoors(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in) {
    const bool shortForm = isShortSfdoors(bytes);
    ReadLineFormat(shortForm ? kShortSfdoorsFormat : kSfdoorsFormat, bytes, s, kept, in);
    if (shortForm) kept.variant = kShortSfdoors;
}
void ReadTribbs(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in) {
    ReadLineFormat(kTribbsFormat, bytes, s, kept, in);
}

std::string WriteDorinfo(const Session& s, const DropKept& kept) { return WriteLineFormat(kDorinfoFormat, s, kept); }
std::string WriteSfdoors(const Session& s, const DropKept& kept) {
    return WriteLineFormat(kept.variant == kShortSfdoors ? kShortSfdoorsFormat : kSfdoorsFormat, s, kept);
}
std::string WriteTribbs(const Session& s, const DropKept& kept) { return WriteLineFormat(kTribbsFormat, s, kept); }

void ReadGtuser(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in) {
    s.DropType = kDropGtuser;
    kept = DropKept{};
    kept.format = kDropGtuser;
    kept.lines = SplitLines(bytes, 1);
    const std::string line = kept.lines.empty() ? std::string() : Trim(kept.lines[0]);
    const auto sep = gtuserSeparators(line);

    s.ComPort = atLeastOne(in.configComPort);
    s.NodeNumber = atLeastOne(in.configNode);
    s.SecurityLevel = gtuserSecurity(line);
    s.FirstName = gtuserField(line, sep, 1);
    s.LastName = gtuserField(line, sep, 2);
    if (s.LastName == ";") s.LastName = " ";
    s.CallerName = s.FirstName + " " + s.LastName;
    if (line.find(" SY ") != std::string::npos) s.IsSysop = 1;
    gtuserSpeed(gtuserField(line, sep, 4), s);
    if (gtuserField(line, sep, 5) == "ANSI") {
        s.ColourOn = -1;
        s.DropSaysAnsi = -1;
    }
    s.LastCallDate = gtuserField(line, sep, 6);
    s.LogonTime = Right(line, 5);
    s.LogonMinute = MinuteOfDay(s.LogonTime);

    // Minutes left, no more than the limit, less the minutes since logon
    // (counted across midnight, so a call begun before it keeps its time).
    double left = base::RoundHalfEven(base::ReadNumber(gtuserField(line, sep, 7)));
    double limit = base::RoundHalfEven(base::ReadNumber(gtuserField(line, sep, 8)));
    const int elapsed = MinutesSinceLogon(in.now.hour * 60 + in.now.minute, s.LogonMinute);
    s.MinutesLeft = base::ToInt16Clamped(std::min(left, limit) - elapsed);
    s.LocalDisplay = -1;
    KeepRecordAsRead(s, kept);
}

}  // namespace galeview::dropfiles
