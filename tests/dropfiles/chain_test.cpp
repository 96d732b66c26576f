// CHAIN.TXT as WWIV writes it for a chain: read into the record, and written
// back with only the lines the session changed new.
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

struct ChainCase {
    const char* name;
    std::string bytes;
    const char* caller;
    const char* baud;  // after the record is completed
    std::int16_t localMode;
    std::int16_t isSysop;
    std::int16_t ansi;
    std::int16_t minutes;
    const char* logon;
    const char* newSeconds;  // line 16 when 12 minutes are left
};

// The fixture with some lines replaced.
std::string Chain(std::initializer_list<std::pair<int, const char*>> lines, const char* fixture = "chain.txt") {
    std::string bytes = Fixture(fixture);
    for (const auto& [n, text] : lines) bytes = WithLineText(bytes, n, text);
    return bytes;
}

}  // namespace

TEST(Chain, EveryFormReadsAndWritesBack) {
    const ChainCase cases[] = {
        {"a telnet caller on port 0, CR LF", Chain({}), "STORMY", "LOCAL", 1, 0, -1, 90, "14:15", "     720.00"},
        {"the same with LF", Chain({}, "chain_lf.txt"), "STORMY", "LOCAL", 1, 0, -1, 90, "14:15", "     720.00"},
        {"a caller on COM2", Chain({{21, "2"}}), "STORMY", "38400", 0, 0, -1, 90, "14:15", "     720.00"},
        {"a local logon: KB", Chain({{20, "KB"}, {21, "1"}}), "STORMY", "LOCAL", 1, 0, -1, 90, "14:15", "     720.00"},
        {"a local logon: not remote", Chain({{15, "0"}, {21, "1"}}), "STORMY", "LOCAL", 1, 0, -1, 90, "14:15",
         "     720.00"},
        {"the sysop, no ANSI, odd seconds", Chain({{13, "1"}, {14, "0"}, {16, "   86219.50"}}), "STORMY", "LOCAL", 1, 1, 0,
         1436, "14:15", "     779.50"},
        {"no alias: the real name", Chain({{2, ""}}), "Ann Lee", "LOCAL", 1, 0, -1, 90, "14:15", "     720.00"},
        {"seconds without blanks or decimals", Chain({{16, "5400"}}), "STORMY", "LOCAL", 1, 0, -1, 90, "14:15", "720"},
        {"an older writer's gold and seconds", Chain({{16, "   5400.00"}}), "STORMY", "LOCAL", 1, 0, -1, 90, "14:15",
         "    720.00"},
        {"no logon time: the clock's", Chain({{24, ""}}), "STORMY", "LOCAL", 1, 0, -1, 90, "14:30", "     720.00"},
        {"lines past the 37th", Chain({{38, "EXTRA"}, {39, ""}}), "STORMY", "LOCAL", 1, 0, -1, 90, "14:15",
         "     720.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        DropKept kept;
        ASSERT_EQ(CheckDropBytes(kDropChain, c.bytes), DropFileCheck::kUsable);
        ASSERT_TRUE(ReadLineDropFile(kDropChain, c.bytes, s, kept, Inputs()));
        s.DropType = kDropChain;
        CompleteSessionRecord(s);
        EXPECT_EQ(s.CallerName, c.caller);
        EXPECT_EQ(s.BaudRate, c.baud);
        EXPECT_EQ(s.LocalMode, c.localMode);
        EXPECT_EQ(s.IsSysop, c.isSysop);
        EXPECT_EQ(s.DropSaysAnsi, c.ansi);
        EXPECT_EQ(s.ColourOn, c.ansi);
        EXPECT_EQ(s.MinutesLeft, c.minutes);
        EXPECT_EQ(s.LogonTime, c.logon);
        EXPECT_EQ(s.SecurityLevel, 50);
        EXPECT_EQ(s.UserRecord, 27);
        EXPECT_EQ(s.PageLength, 25);
        EXPECT_EQ(s.NodeNumber, 1);
        EXPECT_EQ(s.UploadK, 120);
        EXPECT_EQ(s.Downloads, 17);
        EXPECT_EQ(s.DropBbsName, "Eye Wall BBS");

        Session unchanged = s;
        EndUnchanged(unchanged);
        EXPECT_TRUE(SameBytes(*WriteLineDropFile(unchanged, kept), c.bytes));

        // Twelve minutes left: line 16 alone is new, the seconds it held less
        // the minutes taken, in the shape it had.
        s.TimeLeft = 12;
        EXPECT_TRUE(SameBytes(*WriteLineDropFile(s, kept), WithLineText(c.bytes, 16, c.newSeconds)));
    }
}

TEST(Chain, RecognisedByItsName) {
    EXPECT_EQ(RecogniseDropFormat("/opt/wwiv/e/1/temp/chain.txt"), kDropChain);
    EXPECT_EQ(RecogniseDropFormat("C:\\WWIV\\TEMP1\\CHAIN.TXT "), kDropChain);
    EXPECT_EQ(CheckDropBytes(kDropChain, "27\r\nSTORMY\r\n"), DropFileCheck::kTooShort);
    EXPECT_NE(CheckCodeFor(kDropChain), 0);
}

// A drop file whose name fits no format (XTRN.DAT) is read as the format its
// lines plainly are; a file that fits none, or fits two, is no format.
TEST(DropContent, EachFormatWithALineShapeOfItsOwnIsTold) {
    const struct {
        const char* fixture;
        DropFormat format;
    } cases[] = {
        {"doorsys_full.sys", kDropDoorSys}, {"doorsys_full_lf.sys", kDropDoorSys}, {"doorsys_31.sys", kDropDoorSys},
        {"doorsys_nomain.sys", kDropDoorSys}, {"door32.sys", kDropDoor32},    {"chain.txt", kDropChain},
        {"chain_lf.txt", kDropChain},         {"dorinfo1.def", kDropDorinfo}, {"dorinfo_local.def", kDropDorinfo},
        {"sfdoors.dat", kDropSfdoors},        {"sfdoors19.dat", kDropSfdoors}, {"callinfo.bbs", kDropCallinfo},
        {"tribbs.sys", kDropTribbs},          {"tribbs_lf.sys", kDropTribbs},  {"doorsys_31_padded52.sys", kDropDoorSys},
        {"doorsys_cut20.sys", kDropDoorSys},  {"callinfo_31.bbs", kDropCallinfo}, {"callinfo_seconds.bbs", kDropCallinfo},
        // Known by their names only.
        {"userinfo.dat", kDropNone},          {"gtuser.bbs", kDropNone},      {"pcboard.sys", kDropNone},
        {"users_1500.sys", kDropNone},
    };
    for (const auto& c : cases) EXPECT_EQ(RecogniseDropContent(Fixture(c.fixture)), c.format) << c.fixture;

    const std::string doorSys = Fixture("doorsys_31.sys");
    const struct {
        const char* name;
        std::string bytes;
    } none[] = {
        {"empty", ""},
        {"one word", "x\r\n"},
        {"a DOOR.SYS cut after its name", SplitLinesKept(doorSys, 10).lines[0] + "\r\n38400\r\n8\r\n1\r\n"},
        {"a DOOR.SYS with a word for its node", WithLineText(doorSys, 4, "ONE")},
        {"a DOOR.SYS with a page-bell line of no flag", WithLineText(doorSys, 8, "maybe")},
        {"a CHAIN.TXT with a sysop flag of 2", WithLineText(Fixture("chain.txt"), 13, "2")},
        {"prose", "Dear sysop,\r\nthis is no drop file.\r\n"},
    };
    for (const auto& c : none) EXPECT_EQ(RecogniseDropContent(c.bytes), kDropNone) << c.name;
}

TEST(DropContent, FormatsByTheNamesASysopGives) {
    const struct {
        const char* name;
        std::optional<DropFormat> format;
    } cases[] = {
        {"DOOR.SYS", kDropDoorSys},      {"door.sys", kDropDoorSys},      {" door ", kDropDoorSys},
        {"DOOR32.SYS", kDropDoor32},     {"door32", kDropDoor32},         {"chain.txt", kDropChain},
        {"CHAIN", kDropChain},           {"DORINFO1.DEF", kDropDorinfo},  {"dorinfo12.def", kDropDorinfo},
        {"DORINFOx.DEF", kDropDorinfo},  {"dorinfo", kDropDorinfo},       {"SFDOORS.DAT", kDropSfdoors},
        {"callinfo", kDropCallinfo},     {"USERINFO.DAT", kDropUserinfo}, {"gtuser.bbs", kDropGtuser},
        {"TRIBBS", kDropTribbs},         {"PCBOARD.SYS", kDropPcboardSys}, {"users.sys", kDropUsersSys},
        {"XTRN.DAT", std::nullopt},      {"", std::nullopt},              {"SYS", std::nullopt},
        {"DOOR.SYS.BAK", std::nullopt},  {"door32.sys/", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DropFormatNamed(c.name), c.format) << '"' << c.name << '"';
    EXPECT_EQ(DropFormatList(),
              "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, "
              "TRIBBS.SYS, DOOR32.SYS or CHAIN.TXT");
}

TEST(Chain, TimeTheSysopGaveGoesBackInSeconds) {
    const std::string bytes = Fixture("chain.txt");
    Session s;
    DropKept kept;
    ReadChain(bytes, s, kept, Inputs());
    EndUnchanged(s);
    s.TimeLeft = static_cast<std::int16_t>(s.TimeLeft + 10);
    EXPECT_TRUE(SameBytes(*WriteLineDropFile(s, kept), WithLineText(bytes, 16, "    6000.00")));
}
