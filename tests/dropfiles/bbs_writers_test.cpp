// Drop files as two BBS packages' own writers lay them out (the fixtures and
// make_bbs_fixtures.py say which writer each follows): each read with the
// caller's minutes, node and names, and written back in the file's own unit
// after the session took three minutes.
#include <gtest/gtest.h>

#include <string>

#include "drop_test_util.h"
#include "dropfiles/drop_files.h"
#include "dropfiles/record_format.h"

using namespace galeview::dropfiles;
using namespace galeview::dropfiles::test;

namespace {

struct WriterCase {
    const char* fixture;
    DropFormat format;
    int minutes;             // read
    int node;                // as the reader gives it
    const char* caller;
    int timeLine;            // the line holding the time left (0: PCBOARD.SYS's offset 109)
    const char* timeAfter;   // that line after three minutes were taken
    int otherLine;           // a second time line, and what it becomes (0: none)
    const char* otherAfter;
};

const WriterCase kWriters[] = {
    // Seconds on line 9 by line 4's "WWIV": 14820 is 247 minutes, not 14820.
    {"wwiv_door32.sys", kDropDoor32, 247, 1, "annie", 9, "14640", 0, ""},
    // Seconds at 109 and 61, the password "XXX"; node 0 is the one node, 1.
    {"wwiv_pcboard.sys", kDropPcboardSys, 247, 1, "annie", 0, "14640", 0, ""},
    // Line 9 is the logon minute: kept as read, not bumped as minutes used.
    {"wwiv_callinfo.bbs", kDropCallinfo, 247, 1, "Ann Lee", 5, "244", 9, "790"},
    {"wwiv_dorinfo1.def", kDropDorinfo, 247, 1, "annie", 12, " 244", 0, ""},
    // Thirty lines, seconds on line 16.
    {"sbbs_chain.txt", kDropChain, 247, 1, "ANNIE", 16, "14640", 0, ""},
    {"sbbs_door.sys", kDropDoorSys, 247, 1, "annie", 19, "244", 18, "14640"},
    // Another package's DOOR32.SYS: minutes stay minutes.
    {"sbbs_door32.sys", kDropDoor32, 247, 1, "annie", 9, "244", 0, ""},
};

TEST(BbsWriters, ReadInTheirUnitsAndWrittenBackInThem) {
    for (const WriterCase& c : kWriters) {
        SCOPED_TRACE(c.fixture);
        const std::string bytes = Fixture(c.fixture);
        Session s;
        DropKept kept;
        if (c.format == kDropPcboardSys) {
            ASSERT_EQ(ReadPcboardSys(bytes, s, kept), DropReadResult::kReadOk);
        } else {
            s.DropType = static_cast<std::int16_t>(c.format);
            ASSERT_TRUE(ReadLineDropFile(c.format, bytes, s, kept, Inputs("/bbs/temp/" + std::string(c.fixture))));
        }
        EXPECT_EQ(s.MinutesLeft, c.minutes);
        EXPECT_EQ(s.NodeNumber, c.node);
        EXPECT_EQ(Trim(s.CallerName), c.caller);
        EndUnchanged(s);
        s.TimeLeft = static_cast<std::int16_t>(s.TimeLeft - 3);
        if (c.format == kDropPcboardSys) {
            const std::string out = WritePcboardSys(s, kept);
            ASSERT_EQ(out.size(), bytes.size());
            EXPECT_EQ(LittleEndian(std::string_view(out).substr(109, 2)), std::stoi(c.timeAfter));
            EXPECT_EQ(out.substr(61, 2), bytes.substr(61, 2));  // the time limit as the BBS wrote it
            continue;
        }
        const auto out = WriteLineDropFile(s, kept);
        ASSERT_TRUE(out);
        const auto lines = SplitLines(*out, 99);
        ASSERT_EQ(lines.size(), SplitLines(bytes, 99).size());  // no line added or dropped
        EXPECT_EQ(lines[c.timeLine - 1], c.timeAfter);
        if (c.otherLine) {
            EXPECT_EQ(lines[c.otherLine - 1], c.otherAfter);
        }
    }
}

// Synchronet's CHAIN.TXT is told by its content under the name it is given.
TEST(BbsWriters, ThirtyLineChainTxtIsToldByItsContent) {
    EXPECT_EQ(RecogniseDropContent(Fixture("sbbs_chain.txt")), kDropChain);
    EXPECT_EQ(RecogniseDropContent(Fixture("wwiv_door32.sys")), kDropDoor32);
}

}  // namespace

namespace {

// USERS.SYS at the end: the time last on stays the BBS's (the door's end is
// not the caller's last logon), and the minutes used today never go below
// none when the sysop gave more time than the caller had used.
TEST(BbsWriters, UsersSysKeepsTheTimeLastOnAndNoNegativeMinutesUsed) {
    const std::string users = Fixture("users_1500.sys");
    struct Case {
        int timeAdjust;
        int usedToday;  // what offset 220 must hold
    } cases[] = {{-10, 0}, {-5, 0}, {0, 5}, {10, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeAdjust);
        Session s;
        DropKept kept;
        ASSERT_EQ(ReadUsersSys(users, Fixture("pcboard.sys"), s, kept), DropReadResult::kReadOk);
        ASSERT_EQ(s.TimeUsedToday, 5);
        EndUnchanged(s);
        s.TimeAdjust = static_cast<std::int16_t>(c.timeAdjust);
        const std::string out = WriteUsersSys(s, kept, galeview::platform::LocalTime{2027, 1, 3, 23, 59, 0, 0});
        EXPECT_EQ(out.substr(134, 6), users.substr(134, 6));
        EXPECT_EQ(LittleEndian(std::string_view(out).substr(220, 2)), c.usedToday);
    }
}

}  // namespace

namespace {

// A first caller's last call, as WWIV writes it on DOOR.SYS line 17, stays
// "Never." (not cut into "Ne-er-r."), and a date still takes dashes.
TEST(BbsWriters, LastCallThatIsNoDateStaysAsWritten) {
    const std::string file = Fixture("doorsys_full.sys");
    for (const auto& [line17, shown] : {std::pair{"Never.", "Never."}, std::pair{"12/30/26", "12-30-26"}}) {
        const std::string bytes = WithLineText(file, 17, line17);
        Session s;
        DropKept kept;
        ReadDoorSys(bytes, s, kept, Inputs());
        EXPECT_EQ(s.LastCallDate, shown);
        EndUnchanged(s);
        EXPECT_EQ(SplitLines(WriteDoorSys(s, kept), 99).at(16), line17);
    }
}

}  // namespace
