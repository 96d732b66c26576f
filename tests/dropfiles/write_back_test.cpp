// Lossless write-back: every drop-file fixture read and written back by a
// session that changed nothing gives its own bytes; time used and a level
// change touch only those fields' bytes. And the files that cannot be read.
#include <gtest/gtest.h>

#include "drop_test_util.h"
#include "dropfiles/drop_files.h"
#include "dropfiles/line_format.h"

using namespace galeview::dropfiles;
using galeview::dropfiles::test::EndUnchanged;
using galeview::dropfiles::test::Fixture;
using galeview::dropfiles::test::Inputs;
using galeview::dropfiles::test::SameBytes;
using galeview::dropfiles::test::WithLineText;

namespace {

struct LineCase {
    const char* fixture;
    const char* path;
    int levelLine;  // 0: the format has none
    int timeLine;
    bool blankNumbers;   // written with a leading blank
    int secondsLine = 0;  // the line that holds the seconds left; 0: none
    std::size_t cutAfter = 0;  // the file cut after this many lines; 0: whole
};

// Every fixture, and the shapes real packages give them: short variants,
// padding, files cut short.
const LineCase kLineCases[] = {
    {"doorsys_full.sys", "/bbs/DOOR.SYS", 15, 19, false, 18},
    {"doorsys_full_lf.sys", "/bbs/DOOR.SYS", 15, 19, false, 18},
    {"doorsys_nomain.sys", "/bbs/DOOR.SYS", 15, 19, false, 18},
    {"doorsys_31.sys", "/bbs/DOOR.SYS", 15, 19, false, 18},
    {"doorsys_31_padded52.sys", "/bbs/DOOR.SYS", 15, 19, false, 18},
    {"doorsys_cut20.sys", "/bbs/DOOR.SYS", 15, 19, false, 18},
    {"doorsys_full.sys", "/bbs/DOOR.SYS", 15, 19, false, 18, 12},
    {"doorsys_full.sys", "/bbs/DOOR.SYS", 15, 19, false, 18, 18},
    {"doorsys_full.sys", "/bbs/DOOR.SYS", 15, 19, false, 18, 33},
    {"doorsys_full.sys", "/bbs/DOOR.SYS", 15, 19, false, 18, 45},
    {"callinfo.bbs", "/bbs/CALLINFO.BBS", 4, 5, false},
    {"callinfo_30.bbs", "/bbs/CALLINFO.BBS", 4, 5, false},
    {"callinfo_31.bbs", "/bbs/CALLINFO.BBS", 4, 5, false},
    {"callinfo_seconds.bbs", "/bbs/CALLINFO.BBS", 4, 5, false, 9},
    {"dorinfo1.def", "/bbs/DORINFO1.DEF", 11, 12, true},
    {"dorinfo_local.def", "/bbs/DORINFO1.DEF", 11, 12, true},
    {"sfdoors.dat", "/bbs/SFDOORS.DAT", 11, 7, false},
    {"sfdoors19.dat", "/bbs/SFDOORS.DAT", 10, 6, false},
    {"tribbs.sys", "/bbs/TRIBBS.SYS", 4, 7, false},
    {"tribbs_lf.sys", "/bbs/TRIBBS.SYS", 4, 7, false},
    {"tribbs_onename.sys", "/bbs/TRIBBS.SYS", 4, 7, false},
    {"userinfo.dat", "/bbs/USERINFO.DAT", 0, 8, false},
    {"door32.sys", "/bbs/DOOR32.SYS", 8, 9, false},
};

std::string CaseBytes(const LineCase& c) {
    const std::string bytes = Fixture(c.fixture);
    if (c.cutAfter == 0) return bytes;
    SplitFile f = SplitLinesKept(bytes, c.cutAfter);
    std::string out;
    for (std::size_t i = 0; i < f.lines.size(); ++i) out += f.lines[i] + f.breaks[i];
    return out;
}

std::string CaseName(const LineCase& c) {
    return std::string(c.fixture) + (c.cutAfter ? " cut after line " + std::to_string(c.cutAfter) : "");
}

// Reads a fixture as the door does (USERINFO.DAT after its DOOR.SYS).
Session ReadFixture(const LineCase& c, const std::string& bytes, DropKept& kept) {
    Session s;
    const DropFormat format = RecogniseDropFormat(c.path);
    if (format == kDropUserinfo) ReadDoorSys(Fixture("doorsys_full.sys"), s, kept, Inputs(c.path));
    EXPECT_TRUE(ReadLineDropFile(format, bytes, s, kept, Inputs(c.path)));
    return s;
}

}  // namespace

TEST(WriteBack, EveryLineFixtureComesBackAsRead) {
    for (const auto& c : kLineCases) {
        SCOPED_TRACE(CaseName(c));
        const std::string bytes = CaseBytes(c);
        DropKept kept;
        Session s = ReadFixture(c, bytes, kept);
        Session unchanged = s;
        EndUnchanged(unchanged);
        const std::string written = *WriteLineDropFile(unchanged, kept);
        EXPECT_TRUE(SameBytes(written, bytes));

        // Read again and written again: the same record, the same bytes.
        DropKept again;
        Session t = ReadFixture(c, written, again);
        EndUnchanged(t);
        EXPECT_EQ(t, unchanged);
        EXPECT_TRUE(SameBytes(*WriteLineDropFile(t, again), written));
    }
}

TEST(WriteBack, TimeUsedAndLevelChangeOnlyTheirLines) {
    for (const auto& c : kLineCases) {
        SCOPED_TRACE(CaseName(c));
        const std::string bytes = CaseBytes(c);
        const std::size_t lines = SplitLines(bytes, 999).size();
        DropKept kept;
        Session s = ReadFixture(c, bytes, kept);
        CompleteSessionRecord(s);
        const int taken = s.MinutesLeft - 12;
        s.TimeLeft = 12;
        s.SecurityLevel += 2;
        const std::string blank = c.blankNumbers ? " " : "";
        // Only the lines the file has change; a file cut before them stays as it was.
        auto present = [&](int line) { return line > 0 && static_cast<std::size_t>(line) <= lines; };
        std::string expect = bytes;
        if (present(c.timeLine)) expect = WithLineText(expect, c.timeLine, blank + "12");
        if (present(c.levelLine)) expect = WithLineText(expect, c.levelLine, blank + std::to_string(s.SecurityLevel));
        if (present(c.secondsLine)) {
            const int seconds = std::stoi(SplitLines(bytes, 999)[static_cast<std::size_t>(c.secondsLine - 1)]);
            expect = WithLineText(expect, c.secondsLine, std::to_string(seconds - 60 * taken));
        }
        const std::string written = *WriteLineDropFile(s, kept);
        EXPECT_TRUE(SameBytes(written, expect));
        EXPECT_EQ(SplitLines(written, 999).size(), lines);
    }
}

TEST(WriteBack, LinesPastTheTableAndEmptyKeptLinesKeepTheirPlaces) {
    struct Case {
        const char* name;
        const char* fixture;
        const char* path;
        int emptyLine;  // made empty first; 0: none
    } cases[] = {
        {"TRIBBS.SYS line 19", "tribbs.sys", "/bbs/TRIBBS.SYS", 0},
        {"SFDOORS.DAT lines 34 to 39 after an empty 33", "sfdoors.dat", "/bbs/SFDOORS.DAT", 33},
        {"DORINFO1.DEF line 14 after an empty 13", "dorinfo1.def", "/bbs/DORINFO1.DEF", 13},
        {"padding past DOOR.SYS line 52", "doorsys_full.sys", "/bbs/DOOR.SYS", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = Fixture(c.fixture);
        if (c.emptyLine) bytes = WithLineText(bytes, c.emptyLine, "");
        bytes += "past one\r\n\r\n  past three  \r\n\x1a";
        Session s;
        DropKept kept;
        ASSERT_TRUE(ReadLineDropFile(RecogniseDropFormat(c.path), bytes, s, kept, Inputs(c.path)));
        EndUnchanged(s);
        EXPECT_TRUE(SameBytes(*WriteLineDropFile(s, kept), bytes));
    }
}

TEST(WriteBack, AFileCutShortEndsAsItDid) {
    const std::string l31 = Fixture("doorsys_31.sys");
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        // The CR of the last CR LF is there, its LF is not.
        {"cut inside CR LF", l31.substr(0, l31.size() - 1)},
        // No break at all after line 31.
        {"no final break", l31.substr(0, l31.size() - 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        DropKept kept;
        ReadDoorSys(c.bytes, s, kept, Inputs());
        EXPECT_EQ(kept.lines.back(), "2048");  // the CR is no part of the text
        EndUnchanged(s);
        EXPECT_TRUE(SameBytes(WriteDoorSys(s, kept), c.bytes));
        // A changed last line ends as the file did.
        s.MaxDailyDownloadK = 99;
        EXPECT_TRUE(SameBytes(WriteDoorSys(s, kept), WithLineText(c.bytes, 31, "99")));
    }
}

TEST(WriteBack, TheAnsiFlagOfTribbsSysIsTheBbss) {
    // The goodbye turns ANSI off, and the terminal may answer otherwise than
    // the file says: line 6 goes back as the BBS wrote it.
    struct Case {
        const char* fixture;
        const char* flag;  // made line 6 first
        std::int16_t ansiAtEnd;
    } cases[] = {{"tribbs.sys", "Y", 0}, {"tribbs_lf.sys", "Y", 0}, {"tribbs.sys", "N", -1}, {"tribbs.sys", "y ", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " line 6 '" + c.flag + "'");
        const std::string bytes = WithLineText(Fixture(c.fixture), 6, c.flag);
        Session s;
        DropKept kept;
        ReadTribbs(bytes, s, kept, Inputs());
        EndUnchanged(s);
        s.AnsiOn = c.ansiAtEnd;
        EXPECT_TRUE(SameBytes(WriteTribbs(s, kept), bytes));
    }
}

TEST(WriteBack, CallinfoLine9KeepsTheUnitOfItsFile) {
    struct Case {
        const char* name;
        std::string bytes;
        int timeLeft;      // at the end
        int minutesInDoor;
        const char* line9;  // written
    } cases[] = {
        // Seconds left (line 5's minutes times 60 and some): down with the minutes taken.
        {"seconds, nothing taken", Fixture("callinfo_seconds.bbs"), 45, 0, "2700"},
        {"seconds, one minute", Fixture("callinfo_seconds.bbs"), 44, 1, "2640"},
        {"seconds, the sysop gave ten", Fixture("callinfo_seconds.bbs"), 55, 0, "3300"},
        {"seconds with the odd ones", WithLineText(Fixture("callinfo_seconds.bbs"), 9, "2759"), 40, 5, "2459"},
        {"seconds cut at 32767", WithLineText(WithLineText(Fixture("callinfo_seconds.bbs"), 5, "600"), 9, "32767"),
         590, 10, "32167"},
        {"seconds never below 0", Fixture("callinfo_seconds.bbs"), 0, 50, "0"},
        // The logon minute (line 10 the time the file was made, line 11 "0"): kept as read.
        {"logon minute, nothing spent", Fixture("callinfo_31.bbs"), 45, 0, "3"},
        {"logon minute, two spent", Fixture("callinfo_31.bbs"), 43, 2, "3"},
        // Minutes on: up by the minutes spent in the door.
        {"minutes on, 36 lines", Fixture("callinfo.bbs"), 40, 5, "20"},
        {"not a number", WithLineText(Fixture("callinfo_31.bbs"), 9, "n/a"), 40, 5, "n/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        DropKept kept;
        ReadCallinfo(c.bytes, s, kept, Inputs());
        EndUnchanged(s);
        s.TimeLeft = static_cast<std::int16_t>(c.timeLeft);
        s.MinutesInDoor = static_cast<std::int16_t>(c.minutesInDoor);
        s.MinutesUsed = 856;  // what the clock says since line 11's time: never written
        const std::string written = WriteCallinfo(s, kept);
        EXPECT_EQ(SplitLines(written, 99).at(8), c.line9);
        EXPECT_EQ(SplitLines(written, 99).size(), SplitLines(c.bytes, 99).size());
    }
}

TEST(WriteBack, KeptNumberLinesThatHoldTextKeepIt) {
    struct Case {
        const char* fixture;
        const char* path;
        int line;
        const char* text;
    } cases[] = {
        {"sfdoors.dat", "/bbs/SFDOORS.DAT", 8, "C:\\BBS\\FILES\\"},
        {"sfdoors.dat", "/bbs/SFDOORS.DAT", 16, " 90 minutes"},
        {"userinfo.dat", "/bbs/USERINFO.DAT", 17, "n/a"},
        {"callinfo.bbs", "/bbs/CALLINFO.BBS", 16, "Harbor Lights"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " line " + std::to_string(c.line));
        const std::string bytes = WithLineText(Fixture(c.fixture), c.line, c.text);
        Session s;
        DropKept kept;
        ASSERT_TRUE(ReadLineDropFile(RecogniseDropFormat(c.path), bytes, s, kept, Inputs(c.path)));
        EndUnchanged(s);
        s.TimeLeft = 12;
        const std::string written = *WriteLineDropFile(s, kept);
        EXPECT_EQ(SplitLines(written, 99).at(static_cast<std::size_t>(c.line - 1)), c.text);
    }
}

TEST(WriteBack, PcboardFamilyKeepsEveryByteItDidNotChange) {
    const galeview::platform::LocalTime kExit{1995, 1, 31, 11, 45, 0, 0};
    // PCBOARD.SYS with a NUL where a blank would be written, and its user record.
    std::string pcb = Fixture("pcboard.sys");
    pcb[8] = '\0';
    const std::string rec = Fixture("pcbuser.rec");
    Session s;
    DropKept kept;
    ASSERT_EQ(ReadPcboardSys(pcb, s, kept), DropReadResult::kReadOk);
    ReadPcbUserRecord(rec, s, kept);
    Session unchanged = s;
    EndUnchanged(unchanged);
    unchanged.MinutesUsed = s.MinutesUsed;
    EXPECT_TRUE(SameBytes(WritePcboardSys(unchanged, kept), pcb));
    EXPECT_TRUE(SameBytes(WritePcbUserRecord(unchanged, kept), rec));

    // Time used and the level raised: those bytes alone.
    CompleteSessionRecord(s);
    s.TimeLeft = 12;
    s.SecurityLevel += 1;
    std::string pcbExpect = pcb;
    pcbExpect.replace(109, 2, std::string("\x0c\x00", 2));
    std::string recExpect = rec;
    recExpect[107] = static_cast<char>(s.SecurityLevel);
    EXPECT_TRUE(SameBytes(WritePcboardSys(s, kept), pcbExpect));
    EXPECT_TRUE(SameBytes(WritePcbUserRecord(s, kept), recExpect));

    // Minutes used go on from the file's value by the minutes in the door,
    // whatever the clock says since the logon time; stored negative, they
    // go further below 0.
    for (const char* used : {"\x05\x00", "\xfb\xff"}) {
        std::string file = Fixture("pcboard.sys");
        file.replace(54, 2, std::string(used, 2));
        Session m;
        DropKept mkept;
        ASSERT_EQ(ReadPcboardSys(file, m, mkept), DropReadResult::kReadOk);
        EndUnchanged(m);
        m.MinutesUsed = 700;
        EXPECT_TRUE(SameBytes(WritePcboardSys(m, mkept), file));
        m.MinutesInDoor = 2;
        std::string expect = file;
        expect.replace(54, 2, used[0] == '\x05' ? std::string("\x07\x00", 2) : std::string("\xf9\xff", 2));
        EXPECT_TRUE(SameBytes(WritePcboardSys(m, mkept), expect));
    }

    // USERS.SYS whose user file could not be reached: the expiration day it
    // holds is kept, and the BBS's time last on; only the stamp of the call (39) is new.
    std::string users = Fixture("users_1500.sys");
    users.replace(222, 2, std::string("\x8b\x87", 2));
    Session u;
    DropKept ukept;
    ASSERT_EQ(ReadUsersSys(users, Fixture("pcboard.sys"), u, ukept), DropReadResult::kReadOk);
    EndUnchanged(u);
    std::string usersExpect = users;
    usersExpect[39] = '\x01';
    EXPECT_TRUE(SameBytes(WriteUsersSys(u, ukept, kExit), usersExpect));

    // A recent version with the 258-byte record alone: no alias is read or
    // added, and the file keeps its length.
    const std::string noAlias = Fixture("users_1530_noalias.sys");
    Session n;
    DropKept nkept;
    ASSERT_EQ(ReadUsersSys(noAlias, Fixture("pcboard.sys"), n, nkept), DropReadResult::kReadOk);
    EXPECT_EQ(nkept.usersSysLength, 258u);
    EXPECT_EQ(n.Alias, "");
    EndUnchanged(n);
    std::string noAliasExpect = noAlias;
    noAliasExpect[39] = '\x01';
    EXPECT_TRUE(SameBytes(WriteUsersSys(n, nkept, kExit), noAliasExpect));
}

TEST(CheckDropBytes, EmptyShortAndUnknownFiles) {
    struct Case {
        const char* name;
        DropFormat format;
        std::string bytes;
        DropFileCheck expect;
    } cases[] = {
        {"empty DOOR.SYS", kDropDoorSys, "", DropFileCheck::kEmptyFile},
        {"only an end-of-file mark", kDropDoorSys, "\x1a\r\n", DropFileCheck::kEmptyFile},
        {"DOOR.SYS ending before the name", kDropDoorSys, "COM1:\r\n2400\r\n8\r\n1\r\n2400\r\nY\r\nN\r\nY\r\nN\r\n",
         DropFileCheck::kTooShort},
        {"DOOR.SYS with the name", kDropDoorSys, "COM1:\r\n2400\r\n8\r\n1\r\n2400\r\nY\r\nN\r\nY\r\nN\r\nANN LEE",
         DropFileCheck::kUsable},
        {"DOOR32.SYS ending before the real name", kDropDoor32, "2\r\n7\r\n0\r\nB\r\n1\r\n", DropFileCheck::kTooShort},
        {"DORINFO1.DEF with the first name", kDropDorinfo, "B\nS\nS\nCOM1\n2400 BAUD\n0\nANN\n", DropFileCheck::kUsable},
        {"10-byte PCBOARD.SYS", kDropPcboardSys, std::string(10, ' '), DropFileCheck::kTooShort},
        {"PCBOARD.SYS", kDropPcboardSys, Fixture("pcboard.sys"), DropFileCheck::kUsable},
        {"empty USERS.SYS", kDropUsersSys, "", DropFileCheck::kEmptyFile},
        {"no format", kDropNone, "anything", DropFileCheck::kUnknownFormat},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckDropBytes(c.format, c.bytes), c.expect) << c.name;
}
