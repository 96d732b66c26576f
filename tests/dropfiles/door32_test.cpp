// DOOR32.SYS in the forms BBS packages write it: read to the record start-up
// chooses the line from, and written back with only the changed lines new.
#include <gtest/gtest.h>

#include "drop_test_util.h"
#include "dropfiles/drop_files.h"
#include "dropfiles/line_format.h"

using namespace galeview::dropfiles;
using galeview::dropfiles::test::EndUnchanged;
using galeview::dropfiles::test::Inputs;
using galeview::dropfiles::test::SameBytes;
using galeview::dropfiles::test::WithLineText;

namespace {

struct Door32Case {
    const char* name;
    std::string bytes;
    std::int16_t commType;
    std::int32_t handle;
    const char* baud;  // after the record is completed
    std::int16_t localMode;
    const char* callerName;
    std::int32_t level;
    std::int16_t minutes;
    std::int16_t dropSaysAnsi;
    std::int16_t node;
};

const Door32Case kCases[] = {
    {"telnet socket, CR LF", "2\r\n7\r\n115200\r\nGale BBS v1.2\r\n42\r\nAnn Lee\r\nStormy\r\n50\r\n45\r\n1\r\n3\r\n",
     2, 7, "115200", 0, "Stormy", 50, 45, -1, 3},
    {"LF, no final break", "2\n5\n38400\nGale BBS\n9\nBo Diaz\nBO\n20\n30\n1\n2", 2, 5, "38400", 0, "BO", 20, 30, -1, 2},
    {"serial handle", "1\r\n4\r\n9600\r\nGale BBS\r\n9\r\nBo Diaz\r\nBO\r\n20\r\n30\r\n0\r\n1\r\n",
     1, 4, "9600", 0, "BO", 20, 30, 0, 1},
    {"local logon", "0\r\n0\r\n0\r\nGale BBS\r\n1\r\nSam Sysop\r\nSYSOP\r\n255\r\n999\r\n1\r\n1\r\n",
     0, 0, "LOCAL", 1, "SYSOP", 255, 999, -1, 1},
    {"stdio door, handle -1", "2\r\n-1\r\n0\r\nGale BBS\r\n9\r\nBo Diaz\r\nBO\r\n20\r\n30\r\n1\r\n4\r\n",
     2, -1, "0", 0, "BO", 20, 30, -1, 4},
    {"stdio door, handle 0", "2\r\n0\r\n19200\r\nGale BBS\r\n9\r\nBo Diaz\r\nBO\r\n20\r\n30\r\n1\r\n4\r\n",
     2, 0, "19200", 0, "BO", 20, 30, -1, 4},
    {"stdio door, empty handle", "2\r\n\r\n19200\r\nGale BBS\r\n9\r\nBo Diaz\r\nBO\r\n20\r\n30\r\n1\r\n4\r\n",
     2, -1, "19200", 0, "BO", 20, 30, -1, 4},
    {"trailing blanks", "2 \r\n7  \r\n115200 \r\nGale BBS  \r\n42 \r\nAnn Lee  \r\nStormy  \r\n50 \r\n45 \r\n2 \r\n3 \r\n",
     2, 7, "115200", 0, "Stormy", 50, 45, -1, 3},
    {"empty alias: the real name", "2\r\n7\r\n115200\r\nGale BBS\r\n42\r\nAnn Lee\r\n\r\n50\r\n45\r\n0\r\n3\r\n",
     2, 7, "115200", 0, "Ann Lee", 50, 45, 0, 3},
    {"empty real name", "2\r\n7\r\n115200\r\nGale BBS\r\n42\r\n\r\nStormy\r\n50\r\n45\r\n4\r\n3\r\n",
     2, 7, "115200", 0, "Stormy", 50, 45, -1, 3},
    {"lines past the eleventh", "2\r\n7\r\n115200\r\nGale BBS\r\n42\r\nAnn Lee\r\nStormy\r\n50\r\n45\r\n3\r\n3\r\nEXTRA 1\r\n\r\n",
     2, 7, "115200", 0, "Stormy", 50, 45, -1, 3},
};

}  // namespace

TEST(Door32, EveryFormReadsAndWritesBack) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Session s;
        DropKept kept;
        ASSERT_EQ(CheckDropBytes(kDropDoor32, c.bytes), DropFileCheck::kUsable);
        ASSERT_TRUE(ReadLineDropFile(kDropDoor32, c.bytes, s, kept, Inputs()));
        CompleteSessionRecord(s);
        EXPECT_EQ(s.DropType, kDropDoor32);
        EXPECT_EQ(s.CommType, c.commType);
        EXPECT_EQ(s.CommHandle, c.handle);
        EXPECT_EQ(s.BaudRate, c.baud);
        EXPECT_EQ(s.LocalMode, c.localMode);
        EXPECT_EQ(s.ComPort, 0);
        EXPECT_EQ(s.CallerName, c.callerName);
        EXPECT_EQ(s.SecurityLevel, c.level);
        EXPECT_EQ(s.MinutesLeft, c.minutes);
        EXPECT_EQ(s.DropSaysAnsi, c.dropSaysAnsi);
        EXPECT_EQ(s.ColourOn, c.dropSaysAnsi);
        EXPECT_EQ(s.NodeNumber, c.node);
        EXPECT_EQ(s.LocalDisplay, -1);
        EXPECT_EQ(s.DropBbsName.substr(0, 8), "Gale BBS");

        Session unchanged = s;
        EndUnchanged(unchanged);
        EXPECT_TRUE(SameBytes(*WriteLineDropFile(unchanged, kept), c.bytes));

        // Time used and the level raised: lines 8 and 9 alone are new.
        s.TimeLeft = 12;
        s.SecurityLevel += 2;
        const std::string expect = WithLineText(WithLineText(c.bytes, 8, std::to_string(c.level + 2)), 9, "12");
        EXPECT_TRUE(SameBytes(*WriteLineDropFile(s, kept), expect));
    }
}

TEST(Door32, RecognisedAfterTheClassicNames) {
    EXPECT_EQ(RecogniseDropFormat("/bbs/node1/DOOR32.SYS"), kDropDoor32);
    EXPECT_EQ(RecogniseDropFormat("/bbs/node1/door32.sys "), kDropDoor32);
    EXPECT_EQ(RecogniseDropFormat("/bbs/node1/DOOR.SYS"), kDropDoorSys);
    EXPECT_EQ(CheckCodeFor(kDropDoor32), 32);
}

TEST(Door32, SysopRecordAndClampedMinutes) {
    Session s;
    DropKept kept;
    ReadDoor32("2\r\n7\r\n0\r\nB\r\n1\r\nA\r\nB\r\n100\r\n99999\r\n1\r\n1\r\n", s, kept, Inputs());
    EXPECT_EQ(s.IsSysop, 1);
    EXPECT_EQ(s.MinutesLeft, 32767);
}
