// CHAIN.TXT: the drop file WWIV writes for its chains, one table read and
// written by the line engine. The BBS writes 37 lines (later versions add
// lines at the end, which are kept and given back in order):
//   1 user number         14 ANSI (1/0)               26 kilobytes uploaded
//   2 alias               15 remote (1/0)             27 files uploaded
//   3 real name           16 time left in seconds     28 kilobytes downloaded
//   4 call sign              ("    3540.00")          29 files downloaded
//   5 age                 17 text files directory     30 "8N1"
//   6 gender              18 data directory           31 port speed
//   7 gold                19 the node's log file      32 network node number
//   8 last date on        20 connect speed, or "KB"   33-35 "N"
//   9 screen columns         for a local logon        36 AR flags
//  10 screen lines        21 COM port                 37 DAR flags
//  11 security level      22 BBS name
//  12 co-sysop (1/0)      23 sysop's name
//  13 sysop (1/0)         24 logon time, seconds after midnight
//                         25 seconds on so far
// The file names no node: the node is the one --node gives, else 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/numbers.h"
#include "dropfiles/drop_files.h"
#include "dropfiles/line_format.h"

namespace galeview::dropfiles {

namespace {

using S = Session;

bool isOne(std::string_view v) { return base::ReadNumber(v) == 1; }

// The caller is known on the BBS by the alias (line 2); the real name (line
// 3) stands when the alias is empty.
void realName(std::string_view v, Session& s) {
    if (s.Alias.empty()) s.CallerName = std::string(v);
}
void aliasIsTheName(std::string_view v, Session& s) { s.CallerName = std::string(v); }

void sysopFlag(std::string_view v, Session& s) { s.IsSysop = isOne(v) ? 1 : 0; }

void ansiFlag(std::string_view v, Session& s) {
    const bool ansi = isOne(v);
    s.DropSaysAnsi = ansi ? -1 : 0;
    s.ColourOn = ansi ? -1 : 0;
}

// Line 16 holds seconds, with decimals: whole minutes are the session's.
void minutesFromSeconds(std::string_view v, Session& s) {
    const std::int32_t seconds = base::ToInt32Clamped(std::floor(base::ReadNumber(v)));
    s.MinutesLeft = base::ToInt16Clamped(seconds < 0 ? 0 : seconds / 60);
}

// The time left goes back in seconds, in the shape of the line as read (its
// leading blanks and its decimals): the seconds it held less 60 for each
// minute the session took off the time left (or plus, for time the sysop
// gave), never below 0. A record built by hand, or a line that holds no
// number, gets the minutes left in seconds.
std::string secondsLeft(const Session& s, const DropKept& k) {
    const std::string& was = KeptLine(k, 16);
    const std::size_t from = was.find_first_not_of(' ');
    const std::size_t dot = was.find('.');
    const std::string whole = from == std::string::npos ? std::string() : was.substr(from, dot == std::string::npos ? dot : dot - from);
    const bool plain = !whole.empty() && whole.size() <= 9 && whole.find_first_not_of("0123456789") == std::string::npos;
    if (!k.asRead || !plain) return std::to_string(static_cast<std::int32_t>(s.TimeLeft < 0 ? 0 : s.TimeLeft) * 60);
    const long long taken = MinutesTakenBySession(s, k);
    const long long left = std::max(0LL, std::stoll(whole) - 60 * taken);
    std::string text = std::to_string(left) + (dot == std::string::npos ? std::string() : was.substr(dot));
    if (from > 0 && text.size() < was.size()) text.insert(0, was.size() - text.size(), ' ');
    return text;
}

void logonFromSeconds(std::string_view v, Session& s) {
    if (v.empty()) return;  // left to the clock
    const std::int32_t x = base::ToInt32Clamped(base::ReadNumber(v));
    if (x < 0 || x >= 86400) return;  // left to the clock
    char hhmm[6];
    std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", static_cast<int>(x / 3600), static_cast<int>(x % 3600 / 60));
    s.LogonTime = hhmm;
}

void chainBegin(Session& s, const DropInputs&) { s.LogonTime.clear(); }

// "KB" (the keyboard) is a local logon.
void keyboardIsLocal(std::string_view v, Session& s) {
    if (Upper(v) == "KB") s.BaudRate = "LOCAL";
}

void chainFinish(Session& s, const DropInputs& in) {
    // A local logon by the remote flag or the speed; otherwise the COM port
    // decides as in the other formats (port 0 is a caller the BBS hands over
    // on a descriptor, taken as such when the sysop names the line).
    if (s.CommType == 0) s.BaudRate = "LOCAL";
    s.ComPortText = "COM" + std::to_string(s.ComPort);
    if (s.BaudRate == "LOCAL") {
        s.ComPort = 0;
        s.LocalMode = 1;
    } else {
        PortNumberRule(s);
    }
    if (s.LogonTime.empty()) LogonNow(s, in.now);
    else LogonMinuteFromTime({}, s);
    s.NodeNumber = 1;
    s.TimesOn = 1;
    s.LocalDisplay = -1;
}

constexpr LineSpec kChain[] = {
    Num(1, &S::UserRecord),
    Txt(2, &S::Alias).then_(aliasIsTheName),
    Kept(3).then_(realName),
    Kept(4),
    Kept(5),
    Kept(6),
    Kept(7),
    Txt(8, &S::LastCallDate).writing(Out::kKept),
    Kept(9),
    Num(10, &S::PageLength),
    Num(11, &S::SecurityLevel),
    Kept(12),
    Kept(13).then_(sysopFlag),
    Kept(14).then_(ansiFlag),
    Num(15, &S::CommType).writing(Out::kKept),
    Kept(16).then_(minutesFromSeconds).writtenBy(secondsLeft),
    Kept(17),
    Txt(18, &S::MainDir).writing(Out::kKept),
    Kept(19),
    Txt(20, &S::BaudRate).then_(keyboardIsLocal).writing(Out::kKept),
    Num(21, &S::ComPort).writing(Out::kKept),
    Txt(22, &S::DropBbsName).writing(Out::kKept),
    Txt(23, &S::BbsSysopName).writing(Out::kKept),
    Kept(24).then_(logonFromSeconds),
    Kept(25),
    Num(26, &S::UploadK),
    Num(27, &S::Uploads),
    Num(28, &S::DownloadK),
    Num(29, &S::Downloads),
    Kept(30),
    Txt(31, &S::LockedRate).writing(Out::kKept),
    Kept(32),
    Kept(33),
    Kept(34),
    Kept(35),
    Kept(36),
    Kept(37),
};

constexpr LineFormat kChainFormat{kDropChain, 37, true, kChain, chainBegin, chainFinish};

}  // namespace

void ReadChain(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in) {
    ReadLineFormat(kChainFormat, bytes, s, kept, in);
}

std::string WriteChain(const Session& s, const DropKept& kept) { return WriteLineFormat(kChainFormat, s, kept); }

}  // namespace galeview::dropfiles
