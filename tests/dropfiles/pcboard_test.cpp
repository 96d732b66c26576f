// The PCBoard family: PCBOARD.SYS, USERS.SYS, the caller's user-file record
// and PCBOARD.DAT, read and written back byte for byte.
#include <gtest/gtest.h>

#include "base/runtime_error.h"
#include "drop_test_util.h"
#include "dropfiles/drop_files.h"

using namespace galeview::dropfiles;
using galeview::dropfiles::test::Fixture;
using galeview::dropfiles::test::SameBytes;
using galeview::platform::LocalTime;
using galeview::base::RuntimeError;

namespace {

const LocalTime kExit{1995, 1, 31, 11, 45, 0, 0};

// What the fixtures' session did before it ended.
void PlaySession(Session& s) {
    CompleteSessionRecord(s);
    s.TimeLeft = 12;
    s.MinutesUsed = 20;
    s.MinutesInDoor = 15;  // the 5 minutes used the file gave, and these
    s.SecurityLevel = 21;
    s.TimeAdjust = 10;
    s.PrinterOn = -1;
    s.PageBell = 0;
}

std::string Patched(std::string bytes, std::size_t at, std::string_view with) {
    return bytes.replace(at, with.size(), with);
}

int ErrorNumber(void (*f)()) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number;
    }
    return 0;
}

}  // namespace

TEST(PcboardSys, ReadsWithTheUserRecordAndRoundTrips) {
    Session s;
    DropKept kept;
    ASSERT_EQ(ReadPcboardSys(Fixture("pcboard.sys"), s, kept), DropReadResult::kReadOk);
    EXPECT_EQ(UsersPathFromPcboardDat(Fixture("pcboard.dat")), "/pcb/main/USERS");
    ASSERT_EQ(UserRecordIndex(s), 56);
    ReadPcbUserRecord(Fixture("pcbuser.rec"), s, kept);

    EXPECT_EQ(s.DropType, kDropPcboardSys);
    EXPECT_EQ(s.LocalDisplay, -1);
    EXPECT_EQ(s.PrinterOn, 0);
    EXPECT_EQ(s.PageBell, -1);
    EXPECT_EQ(s.ErrorCorrecting, 1);
    EXPECT_EQ(s.GraphicsText, "Y");
    EXPECT_EQ(s.ColourOn, -1);
    EXPECT_EQ(s.LockedRate, "19200");
    EXPECT_EQ(s.BaudRate, "2400");
    EXPECT_EQ(s.UserRecord, 57);
    EXPECT_EQ(s.FirstName, "JOHN");
    EXPECT_EQ(s.Password, "SECRET");
    EXPECT_EQ(s.LogonMinute, 865);
    EXPECT_EQ(s.LogonTime, "14:25");
    EXPECT_EQ(s.ByteLimit, 2048 * 1024);
    EXPECT_EQ(s.Conference, "\x03");
    EXPECT_EQ(s.Language, "ENG");
    EXPECT_EQ(s.CallerName, "JOHN Q CALLER");
    EXPECT_EQ(s.MinutesLeft, 55);
    EXPECT_EQ(s.NodeNumber, 3);
    EXPECT_EQ(s.ComPort, 2);
    // From the user record.
    EXPECT_EQ(s.City, "MIAMI, FL");
    EXPECT_EQ(s.LastCallDate, "01-31-95");
    EXPECT_EQ(s.SecurityLevel, 20);
    EXPECT_EQ(s.TimesOn, 142);
    EXPECT_EQ(s.PageLength, 24);
    EXPECT_EQ(s.TimeUsedToday, 5);
    EXPECT_EQ(s.ExpirationDate, "950101");

    PlaySession(s);
    EXPECT_TRUE(SameBytes(WritePcboardSys(s, kept), Fixture("pcboard.expect")));
    EXPECT_TRUE(SameBytes(WritePcbUserRecord(s, kept), Fixture("pcbuser.expect")));
}

TEST(PcboardSys, EdgeCases) {
    struct Case {
        const char* name;
        std::size_t at;
        std::string bytes;
        void (*check)(const Session&);
    } cases[] = {
        {"speed Local", 18, "Local", [](const Session& s) {
             EXPECT_EQ(s.BaudRate, "LOCAL");
             Session t = s;
             CompleteSessionRecord(t);
             EXPECT_EQ(t.LocalMode, 1);
         }},
        {"graphics 7", 11, "7", [](const Session& s) {
             EXPECT_EQ(s.GraphicsText, "N");
             EXPECT_EQ(s.ColourOn, 0);
         }},
        {"port digit 0", 125, "0", [](const Session& s) { EXPECT_EQ(s.ComPort, 0); }},
        {"node byte 200", 111, "\xc8", [](const Session& s) { EXPECT_EQ(s.NodeNumber, 200); }},
        {"sysop record", 23, std::string("\x01\x00", 2), [](const Session& s) { EXPECT_EQ(s.IsSysop, 1); }},
        {"negative minutes", 109, "\xff\xff", [](const Session& s) { EXPECT_EQ(s.MinutesLeft, -1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        DropKept kept;
        EXPECT_EQ(ReadPcboardSys(Patched(Fixture("pcboard.sys"), c.at, c.bytes), s, kept), DropReadResult::kReadOk);
        c.check(s);
    }
    Session s;
    DropKept kept;
    EXPECT_EQ(ReadPcboardSys(Patched(Fixture("pcboard.sys"), 18, "     "), s, kept), DropReadResult::kNoConnectSpeed);
}

TEST(PcboardSys, ShortAndLongFiles) {
    const std::string full = Fixture("pcboard.sys");
    // A file cut inside the connect speed: the rest reads as zeros.
    Session s;
    DropKept kept;
    EXPECT_EQ(ReadPcboardSys(full.substr(0, 20), s, kept), DropReadResult::kReadOk);
    EXPECT_EQ(s.BaudRate, "24");
    EXPECT_EQ(s.UserRecord, 0);
    EXPECT_EQ(s.CallerName, "");
    EXPECT_EQ(WritePcboardSys(s, kept).size(), 20u);  // and goes back as short
    EXPECT_EQ(ReadPcboardSys("", s, kept), DropReadResult::kNoConnectSpeed);

    // A longer record from a package that emulates the format: the first 128
    // bytes are read, the rest goes back as it was.
    const std::string tail(40, '\x5a');
    Session l;
    ASSERT_EQ(ReadPcboardSys(full + tail, l, kept), DropReadResult::kReadOk);
    EXPECT_EQ(l.ComPort, 2);
    PlaySession(l);
    EXPECT_TRUE(SameBytes(WritePcboardSys(l, kept), Fixture("pcboard.expect") + tail));
}

TEST(UsersSys, VersionDecidesTheRecordAndAlias) {
    struct Case {
        const char* file;
        const char* expect;
        const char* alias;
        std::size_t length;
    } cases[] = {{"users_1500.sys", "users_1500.expect", "JQC", 285},
                 {"users_1499.sys", "users_1499.expect", "", 258}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Session s;
        DropKept kept;
        ASSERT_EQ(ReadUsersSys(Fixture(c.file), Fixture("pcboard.sys"), s, kept), DropReadResult::kReadOk);
        ReadPcbUserRecord(Fixture("pcbuser.rec"), s, kept);
        EXPECT_EQ(s.DropType, kDropUsersSys);
        EXPECT_EQ(kept.usersSysLength, c.length);
        EXPECT_EQ(s.Alias, c.alias);
        EXPECT_EQ(s.CallerName, "JOHN Q CALLER");
        EXPECT_EQ(s.Password, "SECRET");  // from USERS.SYS, not PCBOARD.SYS
        EXPECT_EQ(s.Language, "");
        EXPECT_EQ(s.FirstName, "JOHN");
        EXPECT_EQ(s.ExpertMode, "Y");
        EXPECT_EQ(s.Comment, "Likes storms");
        EXPECT_EQ(s.MessagesLeft, 77);
        EXPECT_EQ(s.LastCallDate, "01-31-95");  // the user file's dates only
        EXPECT_EQ(s.TimesOn, 142);

        PlaySession(s);
        EXPECT_TRUE(SameBytes(WriteUsersSys(s, kept, kExit), Fixture(c.expect)));
        EXPECT_TRUE(SameBytes(WritePcboardSys(s, kept), Fixture("pcboard.expect")));
        // The user record takes the USERS.SYS session's expert mode.
        EXPECT_TRUE(SameBytes(WritePcbUserRecord(s, kept), Patched(Fixture("pcbuser.expect"), 98, "Y")));
    }
}

TEST(UsersSys, AliasFlagAndMissingPcboardSys) {
    Session s;
    DropKept kept;
    ReadUsersSys(Patched(Fixture("users_1500.sys"), 258, "0"), Fixture("pcboard.sys"), s, kept);
    EXPECT_EQ(s.Alias, "");
    EXPECT_EQ(ReadUsersSys(Fixture("users_1500.sys"), Fixture("pcboard.sys").substr(0, 127), s, kept),
              DropReadResult::kNoPcboardSys);
    // A USERS.SYS cut short reads zeros and goes back in its own length.
    Session t;
    ASSERT_EQ(ReadUsersSys(Fixture("users_1499.sys").substr(0, 100), Fixture("pcboard.sys"), t, kept),
              DropReadResult::kReadOk);
    EXPECT_EQ(t.HomePhone, "");
    EXPECT_EQ(WriteUsersSys(t, kept, kExit).size(), 100u);
}

TEST(UserRecord, DatesAndLimits) {
    EXPECT_EQ(DayNumber("950101"), 34699);
    EXPECT_EQ(DayNumber("950301"), 34758);
    EXPECT_EQ(DayNumber("000000"), 0);
    EXPECT_EQ(DayNumber(""), 0);

    Session s;
    DropKept kept;
    ReadPcboardSys(Fixture("pcboard.sys"), s, kept);
    ReadPcbUserRecord(Fixture("pcbuser.rec"), s, kept);
    s.SecurityLevel = 256;
    EXPECT_THROW(WritePcbUserRecord(s, kept), RuntimeError);
    s.SecurityLevel = 255;
    s.PageLength = -1;
    EXPECT_THROW(WritePcbUserRecord(s, kept), RuntimeError);
    s.PageLength = 0;
    s.LastCallDate = "12-25-94";
    EXPECT_EQ(WritePcbUserRecord(s, kept).substr(87, 6), "941225");

    EXPECT_EQ(ErrorNumber([] { UserRecordIndex(Session{}); }), 63);
    EXPECT_EQ(ErrorNumber([] { UsersPathFromPcboardDat("one\r\ntwo\r\n"); }), 62);
}
