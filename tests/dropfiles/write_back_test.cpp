// Lossless write-back: every drop-file fixture read and written back by a
// session that changed nothing gives its own bytes; time used and a level
// change touch only those fields' bytes. And the files that cannot be read.
#include <gtest/gtest.h>

#include "dropfiles/drop_files.h"
#include "dropfiles/line_format.h"
#include "drop_test_util.h"

using namespace galeview::dropfiles;
using galeview::dropfiles::test::EndUnchanged;
using galeview::dropfiles::test::Fixture;
using galeview::dropfiles::test::Inputs;
using galeview::dropfiles::test::SameBytes;
using galeview::dropfiles::test::WithLineText;

namespace {

// What the format's own rules do to a file's shape even when nothing changed.
enum class Shape {
    kSame,
    kGrowTo32,   // DOOR.SYS: lines 1 to 32 are always written
    kGrowTo36,   // CALLINFO.BBS: all 36 lines are written, the node (1) on line 35
    kFirst32,    // DOOR.SYS without a main directory ends after line 32
};

std::string Shaped(const std::string& bytes, Shape shape) {
    switch (shape) {
        case Shape::kSame: return bytes;
        case Shape::kGrowTo32: return WithLineText(bytes, 32, "");
        case Shape::kGrowTo36: return WithLineText(WithLineText(bytes, 36, ""), 35, "1");
        case Shape::kFirst32: {
            SplitFile f = SplitLinesKept(bytes, 32);
            std::string out;
            for (std::size_t i = 0; i < f.lines.size(); ++i) out += f.lines[i] + f.breaks[i];
            return out;
        }
    }
    return bytes;
}

struct LineCase {
    const char* fixture;
    const char* path;
    int levelLine;  // 0: the format has none
    int timeLine;
    bool blankNumbers;  // written with a leading blank
    Shape shape;
};

const LineCase kLineCases[] = {
    {"doorsys_full.sys", "/bbs/DOOR.SYS", 15, 19, false, Shape::kSame},
    {"doorsys_full_lf.sys", "/bbs/DOOR.SYS", 15, 19, false, Shape::kSame},
    {"doorsys_nomain.sys", "/bbs/DOOR.SYS", 15, 19, false, Shape::kFirst32},
    {"doorsys_31.sys", "/bbs/DOOR.SYS", 15, 19, false, Shape::kGrowTo32},
    {"callinfo.bbs", "/bbs/CALLINFO.BBS", 4, 5, false, Shape::kSame},
    {"callinfo_30.bbs", "/bbs/CALLINFO.BBS", 4, 5, false, Shape::kGrowTo36},
    {"dorinfo1.def", "/bbs/DORINFO1.DEF", 11, 12, true, Shape::kSame},
    {"dorinfo_local.def", "/bbs/DORINFO1.DEF", 11, 12, true, Shape::kSame},
    {"sfdoors.dat", "/bbs/SFDOORS.DAT", 11, 7, false, Shape::kSame},
    {"sfdoors19.dat", "/bbs/SFDOORS.DAT", 10, 6, false, Shape::kSame},
    {"tribbs.sys", "/bbs/TRIBBS.SYS", 4, 7, false, Shape::kSame},
    {"userinfo.dat", "/bbs/USERINFO.DAT", 0, 8, false, Shape::kSame},
};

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
        SCOPED_TRACE(c.fixture);
        const std::string bytes = Fixture(c.fixture);
        DropKept kept;
        Session s = ReadFixture(c, bytes, kept);
        Session unchanged = s;
        EndUnchanged(unchanged);
        const std::string written = *WriteLineDropFile(unchanged, kept);
        EXPECT_TRUE(SameBytes(written, Shaped(bytes, c.shape)));

        // Read again and written again: the same record, the same bytes.
        DropKept again;
        Session t = ReadFixture(c, written, again);
        EndUnchanged(t);
        if (c.shape == Shape::kSame) {
            EXPECT_EQ(t, unchanged);
        }
        EXPECT_TRUE(SameBytes(*WriteLineDropFile(t, again), written));
    }
}

TEST(WriteBack, TimeUsedAndLevelChangeOnlyTheirLines) {
    for (const auto& c : kLineCases) {
        SCOPED_TRACE(c.fixture);
        const std::string bytes = Fixture(c.fixture);
        DropKept kept;
        Session s = ReadFixture(c, bytes, kept);
        CompleteSessionRecord(s);
        s.TimeLeft = 12;
        s.SecurityLevel += 2;
        const std::string blank = c.blankNumbers ? " " : "";
        std::string expect = WithLineText(Shaped(bytes, c.shape), c.timeLine, blank + "12");
        if (c.levelLine) expect = WithLineText(expect, c.levelLine, blank + std::to_string(s.SecurityLevel));
        EXPECT_TRUE(SameBytes(*WriteLineDropFile(s, kept), expect));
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
    struct Case {
        const char* name;
        std::string bytes;
        std::string expect;  // after a session that changed nothing
    } cases[] = {
        // The CR of the last CR LF is there, its LF is not: line 32 is added
        // after a whole break, and the file ends with the CR again.
        {"cut inside CR LF", Fixture("doorsys_31.sys").substr(0, Fixture("doorsys_31.sys").size() - 1),
         Fixture("doorsys_31.sys") + "\r"},
        // No break at all after line 31: line 32 is empty, so it keeps one.
        {"no final break", Fixture("doorsys_31.sys").substr(0, Fixture("doorsys_31.sys").size() - 2),
         Fixture("doorsys_31.sys") + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        DropKept kept;
        ReadDoorSys(c.bytes, s, kept, Inputs());
        EXPECT_EQ(kept.lines.back(), "2048");  // the CR is no part of the text
        EndUnchanged(s);
        const std::string written = WriteDoorSys(s, kept);
        EXPECT_TRUE(SameBytes(written, c.expect));
        Session t;
        DropKept again;
        ReadDoorSys(written, t, again, Inputs());
        EndUnchanged(t);
        EXPECT_TRUE(SameBytes(WriteDoorSys(t, again), written));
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

    // USERS.SYS whose user file could not be reached: the expiration day it
    // holds is kept; only the stamps of the call (39, 134) are new.
    std::string users = Fixture("users_1500.sys");
    users.replace(222, 2, std::string("\x8b\x87", 2));
    Session u;
    DropKept ukept;
    ASSERT_EQ(ReadUsersSys(users, Fixture("pcboard.sys"), u, ukept), DropReadResult::kReadOk);
    EndUnchanged(u);
    std::string usersExpect = users;
    usersExpect[39] = '\x01';
    usersExpect.replace(134, 6, "11:45 ");
    EXPECT_TRUE(SameBytes(WriteUsersSys(u, ukept, kExit), usersExpect));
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
