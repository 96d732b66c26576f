// CHAIN.TXT as WWIV writes it for a chain: read into the record, and written
// back with only the lines the session changed new.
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
         1436, "14:15", "     720.00"},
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

        // Twelve minutes left: line 16 alone is new, in the shape it had.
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
