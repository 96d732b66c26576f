// The PCBoard family: PCBOARD.SYS, USERS.SYS and the caller's record of the
// PCBoard user file, one byte table each; PCBOARD.DAT's users path.
#include <algorithm>

#include "base/numbers.h"
#include "base/runtime_error.h"
#include "dropfiles/drop_files.h"
#include "dropfiles/line_format.h"
#include "dropfiles/record_format.h"

namespace galeview::dropfiles {

namespace {

using S = Session;

constexpr std::size_t kPcboardSysSize = 128;
constexpr std::size_t kUsersSysSize = 258;
constexpr std::size_t kUsersSysAliasSize = 285;  // version 1500 and later

// ---- PCBOARD.SYS ---------------------------------------------------------------

void graphicsYOrN(std::string_view v, Session& s) {
    const bool yes = v == "Y";
    s.GraphicsText = yes ? "Y" : "N";
    s.ColourOn = yes ? -1 : 0;
    s.DropSaysAnsi = s.ColourOn;
}

void kilobytesToBytes(std::string_view, Session& s) { s.ByteLimit = s.ByteLimit * 1024; }
std::string kilobytesAllowed(const Session& s, const platform::LocalTime&) {
    return LittleEndianBytes(s.ByteLimit / 1024, 2);
}

// Password, minutes used, language and full name are PCBOARD.SYS's own:
// beside USERS.SYS they are not read.
constexpr ByteSpec kPcboardSys[] = {
    At(0, 2, &S::LocalDisplay, BIn::kFlag).writing(BOut::kFlagText),
    At(2, 2, &S::PrinterOn, BIn::kFlag).writing(BOut::kFlagText),
    At(4, 2, &S::PageBell, BIn::kFlag).writing(BOut::kFlagText),
    At(6, 2, &S::CallerAlarm, BIn::kFlag).writing(BOut::kFlagText),
    At(8, 1, &S::SysopNext, BIn::kText).writing(BOut::kText),
    At(9, 2, &S::ErrorCorrecting, BIn::kFlag1),
    At(11, 1, &S::GraphicsText, BIn::kNone).then_(graphicsYOrN).writing(BOut::kText),
    KeptBytes(12, 1),
    At(13, 5, &S::LockedRate, BIn::kText),
    At(18, 5, &S::BaudRate, BIn::kUpper),
    At(23, 2, &S::UserRecord, BIn::kInt16).then_(SysopWhenRecordOne),
    At(25, 15, &S::FirstName, BIn::kText),
    At(40, 12, &S::Password, BIn::kText).readOnlyFor(kDropPcboardSys),
    At(52, 2, &S::LogonMinute, BIn::kInt16),
    At(54, 2, &S::MinutesUsed, BIn::kInt16).readOnlyFor(kDropPcboardSys).writing(BOut::kInt16),
    At(56, 5, &S::LogonTime, BIn::kText),
    At(61, 2, &S::TimeAllowed, BIn::kInt16),
    At(63, 2, &S::ByteLimit, BIn::kInt16).then_(kilobytesToBytes).writtenBy(kilobytesAllowed),
    At(65, 1, &S::Conference, BIn::kAsStored),
    At(80, 4, &S::Language, BIn::kText).readOnlyFor(kDropPcboardSys).writing(BOut::kTrim).writtenOnlyFor(kDropPcboardSys),
    At(84, 25, &S::CallerName, BIn::kText).readOnlyFor(kDropPcboardSys),
    At(109, 2, &S::MinutesLeft, BIn::kInt16).writes(&S::TimeLeft, BOut::kInt16),
    At(111, 1, &S::NodeNumber, BIn::kByteCode),
    At(125, 1, &S::ComPort, BIn::kDigit),
};

// ---- USERS.SYS ------------------------------------------------------------------

void expertFromCode(std::string_view v, Session& s) { s.ExpertMode = v[0] == '\x01' ? "Y" : "N"; }

// Byte 258 says whether the alias that follows is there ("0": none).
void aliasWhenFlagged(std::string_view v, Session& s) {
    if (v[0] == '0') {
        s.Alias.clear();
        return;
    }
    std::string a(v.substr(1));
    for (char& c : a) {
        if (c == '\0') c = ' ';
    }
    s.Alias = Trim(a);
}

std::string codeOne(const Session&, const platform::LocalTime&) { return "\x01"; }
// The minutes used today with those the sysop's keys took; time the sysop
// gave takes used minutes away, but never below none.
std::string minutesUsedToday(const Session& s, const platform::LocalTime&) {
    return LittleEndianBytes(std::max(0, s.TimeAdjust + s.TimeUsedToday), 2);
}
std::string expirationDay(const Session& s, const platform::LocalTime&) {
    return LittleEndianBytes(DayNumber(s.ExpirationDate), 2);
}

constexpr ByteSpec kUsersSys[] = {
    At(0, 2, &S::UsersSysVersion, BIn::kInt16),
    At(39, 1, {}, BIn::kNone).writtenBy(codeOne).everyCall(),
    At(40, 26, &S::CallerName, BIn::kNulCleaned),
    At(66, 25, &S::City, BIn::kNulCleaned),
    At(91, 13, &S::Password, BIn::kNulCleaned),
    At(104, 14, &S::WorkPhone, BIn::kText),
    At(118, 14, &S::HomePhone, BIn::kText),
    KeptBytes(132, 2),  // date last on: the BBS's own, never changed
    KeptBytes(134, 6),  // time last on: the BBS's, as the date before it
    At(140, 1, &S::ExpertMode, BIn::kNone).then_(expertFromCode),
    At(141, 1, &S::Protocol, BIn::kText).writing(BOut::kText),
    At(145, 2, &S::SecurityLevel, BIn::kInt16).writing(BOut::kInt16),
    At(147, 2, &S::TimesOn, BIn::kInt16),
    At(149, 1, &S::PageLength, BIn::kByteCode).writing(BOut::kByteCode),
    At(150, 2, &S::Uploads, BIn::kInt16).writing(BOut::kInt16),
    At(152, 2, &S::Downloads, BIn::kInt16).writing(BOut::kInt16),
    KeptBytes(154, 4),
    At(158, 31, &S::Comment, BIn::kNulCleaned),
    At(220, 2, &S::TimeUsedToday, BIn::kInt16).writtenBy(minutesUsedToday),
    At(222, 2, {}, BIn::kNone).writtenBy(expirationDay),
    KeptBytes(224, 2),
    KeptBytes(226, 2),
    KeptBytes(228, 4),
    KeptBytes(232, 4),
    KeptBytes(236, 1),
    KeptBytes(250, 4),
    At(254, 4, &S::MessagesLeft, BIn::kInt32).writing(BOut::kInt32),
    At(258, 27, &S::Alias, BIn::kNone).then_(aliasWhenFlagged),
    At(259, 26, &S::Alias, BIn::kNone).writing(BOut::kText),
};

// ---- The user file's caller record -----------------------------------------------

// yymmdd as stored becomes mm-dd-yy, and back.
void lastOnFromYymmdd(std::string_view v, Session& s) {
    s.LastCallDate = Mid(v, 3, 2) + "-" + Mid(v, 5, 2) + "-" + Mid(v, 1, 2);
}
std::string lastOnAsYymmdd(const Session& s, const platform::LocalTime&) {
    const std::string& d = s.LastCallDate;
    return Mid(d, 7, 2) + Mid(d, 1, 2) + Mid(d, 4, 2);
}

// Beside USERS.SYS only the dates are read; the writer sets every field for both.
constexpr ByteSpec kUserRecord[] = {
    At(25, 24, &S::City, BIn::kText).readOnlyFor(kDropPcboardSys).writing(BOut::kText),
    At(61, 13, &S::WorkPhone, BIn::kText).readOnlyFor(kDropPcboardSys).writing(BOut::kText),
    At(74, 13, &S::HomePhone, BIn::kText).readOnlyFor(kDropPcboardSys).writing(BOut::kText),
    At(87, 6, &S::LastCallDate, BIn::kNone).then_(lastOnFromYymmdd).writtenBy(lastOnAsYymmdd),
    At(98, 1, &S::ExpertMode, BIn::kText).readOnlyFor(kDropPcboardSys).writing(BOut::kText),
    At(99, 1, &S::Protocol, BIn::kText).readOnlyFor(kDropPcboardSys).writing(BOut::kText),
    At(101, 6, &S::LastFilesScan, BIn::kAsStored).writing(BOut::kText),
    At(107, 1, &S::SecurityLevel, BIn::kByteCode).readOnlyFor(kDropPcboardSys).writing(BOut::kByteCode),
    At(108, 2, &S::TimesOn, BIn::kInt16).readOnlyFor(kDropPcboardSys).writing(BOut::kInt16),
    At(110, 1, &S::PageLength, BIn::kByteCode).readOnlyFor(kDropPcboardSys).writing(BOut::kByteCode),
    At(111, 2, &S::Uploads, BIn::kInt16).readOnlyFor(kDropPcboardSys).writing(BOut::kInt16),
    At(113, 2, &S::Downloads, BIn::kInt16).readOnlyFor(kDropPcboardSys).writing(BOut::kInt16),
    At(123, 30, &S::Comment, BIn::kText).readOnlyFor(kDropPcboardSys).writing(BOut::kText),
    At(183, 2, &S::TimeUsedToday, BIn::kInt16).readOnlyFor(kDropPcboardSys),
    At(185, 6, &S::ExpirationDate, BIn::kAsStored).writing(BOut::kText),
};

const Session* asReadOf(const DropKept& kept) { return kept.asRead ? &*kept.asRead : nullptr; }

std::int32_t int16At(std::string_view record, std::size_t at) { return LittleEndian(record.substr(at, 2)); }

// One BBS package writes the seconds left into PCBOARD.SYS's minutes left
// (offset 109) and the same number as the time allowed (61), with "XXX" and
// NULs where the password would be. The file is taken to hold seconds when
// both are the same and the password is that stand-in, or the number is more
// than a day's minutes, which no BBS gives a caller.
bool pcboardTimeInSeconds(std::string_view file) {
    const std::string record = RecordOf(file, kPcboardSysSize);
    const std::int32_t left = int16At(record, 109), allowed = int16At(record, 61);
    if (left != allowed || left <= 0) return false;
    const bool standIn = record.compare(40, 12, std::string("XXX") + std::string(9, '\0')) == 0;
    return standIn || left > 24 * 60;
}

// Node 0 is what one BBS package writes on a system of one node: node 1
// (--node, when given, says otherwise). Then the seconds, when the file holds them.
void minutesFromSeconds(std::string_view file, Session& s) {
    if (s.NodeNumber == 0) s.NodeNumber = 1;
    if (!pcboardTimeInSeconds(file)) return;
    s.MinutesLeft = static_cast<std::int16_t>(int16At(RecordOf(file, kPcboardSysSize), 109) / 60);
    s.TimeAllowed = s.MinutesLeft;
}

// A record written back over the first bytes of the file, the rest as read,
// in the file's own length: a file shorter than the record (read with its
// missing bytes as zeros) stays as short.
std::string withTail(std::string record, std::string_view file) {
    if (file.size() > record.size()) record += file.substr(record.size());
    if (!file.empty()) record.resize(file.size());
    return record;
}

}  // namespace

DropReadResult ReadPcboardSys(std::string_view bytes, Session& s, DropKept& kept) {
    s.DropType = kDropPcboardSys;
    kept = DropKept{};
    kept.format = kDropPcboardSys;
    kept.pcboardSys = std::string(bytes);
    ReadRecord(kPcboardSys, RecordOf(bytes, kPcboardSysSize), s);
    minutesFromSeconds(bytes, s);
    KeepRecordAsRead(s, kept);
    return s.BaudRate.empty() ? DropReadResult::kNoConnectSpeed : DropReadResult::kReadOk;
}

DropReadResult ReadUsersSys(std::string_view usersSys, std::string_view pcboardSys, Session& s, DropKept& kept) {
    s.DropType = kDropUsersSys;
    kept = DropKept{};
    kept.format = kDropUsersSys;
    if (pcboardSys.size() < kPcboardSysSize) return DropReadResult::kNoPcboardSys;
    kept.pcboardSys = std::string(pcboardSys);
    ReadRecord(kPcboardSys, RecordOf(pcboardSys, kPcboardSysSize), s);
    minutesFromSeconds(pcboardSys, s);
    if (s.BaudRate.empty()) return DropReadResult::kNoConnectSpeed;

    // The version in the header says whether the alias follows the record,
    // and the file has to hold it: some packages write a recent version with
    // the 258-byte record alone.
    std::string head = RecordOf(usersSys, kUsersSysSize);
    const bool withAlias =
        LittleEndian(std::string_view(head).substr(0, 2)) >= 1500 && usersSys.size() >= kUsersSysAliasSize;
    kept.usersSys = std::string(usersSys);
    kept.usersSysLength = withAlias ? kUsersSysAliasSize : kUsersSysSize;
    ReadRecord(kUsersSys, RecordOf(usersSys, kept.usersSysLength), s);
    KeepRecordAsRead(s, kept);
    return DropReadResult::kReadOk;
}

std::string UsersPathFromPcboardDat(std::string_view pcboardDat) {
    std::vector<std::string> lines = SplitLines(pcboardDat, 29);
    if (lines.size() < 29) throw base::RuntimeError{62, "PCBOARD.DAT has fewer than 29 lines"};
    return Trim(lines[28]);
}

std::int64_t UserRecordIndex(const Session& s) {
    if (s.UserRecord < 1) throw base::RuntimeError{63, "user record number below 1"};
    return s.UserRecord - 1;
}

void ReadPcbUserRecord(std::string_view record, Session& s, DropKept& kept) {
    kept.userRecord = RecordOf(record, kUserRecordSize);
    ReadRecord(kUserRecord, kept.userRecord, s);
    KeepRecordAsRead(s, kept);
}

std::string WritePcbUserRecord(const Session& s, const DropKept& kept) {
    std::string record = RecordOf(kept.userRecord, kUserRecordSize);
    WriteRecord(kUserRecord, record, s, {}, asReadOf(kept));
    return record;
}

std::string WritePcboardSys(const Session& s, const DropKept& kept) {
    std::string record = RecordOf(kept.pcboardSys, kPcboardSysSize);
    // The minutes used go on from what the BBS wrote by the minutes spent in
    // the door, away from 0 (some packages store them negative), rather than
    // being counted again from the logon time.
    Session out = s;
    if (kept.asRead) {
        const int was = kept.pcboardSys.size() >= 56 ? LittleEndian(std::string_view(kept.pcboardSys).substr(54, 2))
                                                      : kept.asRead->MinutesUsed;
        const int spent = s.MinutesInDoor - kept.asRead->MinutesInDoor;
        out.MinutesUsed = base::ToInt16Clamped(was < 0 ? was - spent : was + spent);
    }
    WriteRecord(kPcboardSys, record, out, {}, asReadOf(kept));
    // Seconds read, seconds written: less 60 for each minute the session took.
    if (kept.asRead && pcboardTimeInSeconds(kept.pcboardSys)) {
        const std::string was = RecordOf(kept.pcboardSys, kPcboardSysSize);
        const int taken = MinutesTakenBySession(s, kept);
        const long long left = std::clamp<long long>(int16At(was, 109) - 60LL * taken, 0, 32767);
        record.replace(109, 2, taken == 0 ? was.substr(109, 2) : LittleEndianBytes(left, 2));
    }
    return withTail(std::move(record), kept.pcboardSys);
}

std::string WriteUsersSys(const Session& s, const DropKept& kept, const platform::LocalTime& now) {
    const std::size_t length = kept.usersSysLength ? kept.usersSysLength : kUsersSysSize;
    std::string record = RecordOf(kept.usersSys, length);
    WriteRecord(kUsersSys, record, s, now, asReadOf(kept));
    return withTail(std::move(record), kept.usersSys);
}

// Days of the months before each month in a common year.
constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

std::int32_t DayNumber(std::string_view yymmdd) {
    auto part = [&](std::size_t at) {
        return static_cast<long long>(base::ToInt32Clamped(base::ReadNumber(Mid(yymmdd, at, 2))));
    };
    const long long yy = part(1), mm = part(3), dd = part(5);
    // A month outside 1..12 ("000000": never expires) adds no days.
    const long long before = (mm >= 1 && mm <= 12) ? kDaysBefore[mm - 1] : 0;
    return base::ToInt32Clamped(static_cast<double>(yy * 36525 / 100 + dd + before));
}

}  // namespace galeview::dropfiles
