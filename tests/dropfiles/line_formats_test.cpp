// The line engine, DOOR.SYS, USERINFO.DAT and CALLINFO.BBS; the record's
// completion after start-up.
#include <gtest/gtest.h>

#include "drop_test_util.h"
#include "dropfiles/drop_files.h"
#include "dropfiles/line_format.h"

using namespace galeview::dropfiles;
using galeview::dropfiles::test::Fixture;
using galeview::dropfiles::test::Inputs;
using galeview::dropfiles::test::SameBytes;

TEST(SplitLines, LineBreaksOfManyPackages) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"bare LF", "a\nb\n", {"a", "b"}},
        {"mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"no final break", "a\r\nb", {"a", "b"}},
        {"empty lines kept", "\r\n\r\nc", {"", "", "c"}},
        {"NUL and high bytes are bytes", std::string("a\0b\r\n\xe9\xff\r\n", 9), {std::string("a\0b", 3), "\xe9\xff"}},
        {"CR only", "a\rb\r", {"a", "b"}},
        {"lone CR inside an LF file stays", "a\rb\nc", {"a\rb", "c"}},
        {"DOS end-of-file mark", "a\r\nb\r\n\x1a", {"a", "b"}},
        {"CR LF cut short at the end", "a\r\nb\r", {"a", "b"}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitLines(c.bytes, 10), c.lines) << c.name;
    EXPECT_EQ(SplitLines("1\n2\n3\n4\n", 2), (std::vector<std::string>{"1", "2"}));
}

namespace {

Session ReadDoor(const std::string& bytes, DropKept& kept) {
    Session s;
    ReadDoorSys(bytes, s, kept, Inputs());
    return s;
}

// Replaces line n (from 1) of a CR LF file.
std::string WithLine(std::string file, int n, const std::string& text) {
    std::size_t b = 0;
    for (int i = 1; i < n; ++i) b = file.find("\r\n", b) + 2;
    std::size_t e = file.find("\r\n", b);
    return file.replace(b, e - b, text);
}

}  // namespace

TEST(DoorSys, ReadsEveryLine) {
    DropKept kept;
    Session s = ReadDoor(Fixture("doorsys_full.sys"), kept);
    EXPECT_EQ(s.DropType, kDropDoorSys);
    EXPECT_EQ(s.ComPortText, "COM2:");
    EXPECT_EQ(s.ComPort, 2);
    EXPECT_EQ(s.BaudRate, "38400");
    EXPECT_EQ(s.DataBits, 8);
    EXPECT_EQ(s.NodeNumber, 3);
    EXPECT_EQ(s.LockedRate, "115200");
    EXPECT_EQ(s.LocalDisplay, -1);
    EXPECT_EQ(s.PrinterOn, 0);
    EXPECT_EQ(s.PageBell, -1);
    EXPECT_EQ(s.CallerName, "JOHN Q CALLER");
    EXPECT_EQ(s.Password, "SECRET1");
    EXPECT_EQ(s.SecurityLevel, 20);
    EXPECT_EQ(s.LastCallDate, "01-31-95");
    EXPECT_EQ(s.SecondsLeft, "5400");
    EXPECT_EQ(s.MinutesLeft, 90);
    EXPECT_EQ(s.GraphicsText, "GR");
    EXPECT_EQ(s.ColourOn, -1);
    EXPECT_EQ(s.Conference, "7");
    EXPECT_EQ(s.UserRecord, 57);
    EXPECT_EQ(s.IsSysop, 0);
    EXPECT_EQ(s.MaxDailyDownloadK, 2048);
    EXPECT_EQ(s.MainDir, "C:\\PCB\\");
    EXPECT_EQ(s.ErrorCorrecting, 1);
    EXPECT_EQ(s.DefaultColour, 15);
    EXPECT_EQ(s.LogonTime, "14:25");
    EXPECT_EQ(s.LogonMinute, 14 * 60 + 25);
    EXPECT_EQ(s.MessagesLeft, 77);
    ASSERT_EQ(kept.lines.size(), 52u);
    EXPECT_EQ(kept.lines[23], "  7");  // kept exactly as read
}

TEST(DoorSys, LineEdgeCases) {
    struct Case {
        const char* name;
        int line;
        const char* text;
        void (*check)(const Session&);
    } cases[] = {
        {"LOCAL port", 1, "local", [](const Session& s) {
             EXPECT_EQ(s.ComPortText, "COM0:");
             EXPECT_EQ(s.ComPort, 0);
             EXPECT_EQ(s.BaudRate, "LOCAL");
             EXPECT_EQ(s.LocalMode, 1);
         }},
        {"COM16: is no port", 1, "COM16:", [](const Session& s) {
             EXPECT_EQ(s.ComPort, 0);
             EXPECT_EQ(s.BaudRate, "LOCAL");
         }},
        {"COM15: is a port", 1, "COM15:", [](const Session& s) {
             EXPECT_EQ(s.ComPort, 15);
             EXPECT_EQ(s.BaudRate, "38400");
         }},
        {"lower-case y is no", 6, "y", [](const Session& s) { EXPECT_EQ(s.LocalDisplay, 0); }},
        {"ng", 20, "ng", [](const Session& s) {
             EXPECT_EQ(s.GraphicsText, "NG");
             EXPECT_EQ(s.ColourOn, 0);
         }},
        {"rip", 20, "rip", [](const Session& s) { EXPECT_EQ(s.ColourOn, -1); }},
        {"unlimited minutes clamp", 19, "99999", [](const Session& s) { EXPECT_EQ(s.MinutesLeft, 32767); }},
        {"32-bit level does not clamp", 15, "99999", [](const Session& s) { EXPECT_EQ(s.SecurityLevel, 99999); }},
        {"half to even", 16, "2.5", [](const Session& s) { EXPECT_EQ(s.TimesOn, 2); }},
        {"malformed number", 16, "many", [](const Session& s) { EXPECT_EQ(s.TimesOn, 0); }},
        {"sysop record", 26, "1", [](const Session& s) { EXPECT_EQ(s.IsSysop, 1); }},
        {"empty logon time takes now", 44, "", [](const Session& s) {
             EXPECT_EQ(s.LogonTime, "14:30");
             EXPECT_EQ(s.LogonMinute, 870);
         }},
    };
    const std::string base = Fixture("doorsys_full.sys");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DropKept kept;
        c.check(ReadDoor(WithLine(base, c.line, c.text), kept));
    }
}

TEST(DoorSys, LineBreaksDoNotMatterAndComeBackAsRead) {
    DropKept a, b;
    Session sa = ReadDoor(Fixture("doorsys_full.sys"), a);
    Session sb = ReadDoor(Fixture("doorsys_full_lf.sys"), b);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(sa, sb);
    // The LF file, without a final break, keeps both when a field changes
    // (the seconds left on line 18 go down with the minutes on line 19).
    CompleteSessionRecord(sb);
    sb.TimeLeft = 12;
    std::string expect = Fixture("doorsys_full_lf.sys");
    expect.replace(expect.find("\n5400\n90\n"), 9, "\n720\n12\n");
    EXPECT_TRUE(SameBytes(WriteDoorSys(sb, b), expect));
}

TEST(DoorSys, ShortFileReadsEmpty) {
    DropKept kept;
    Session s = ReadDoor(Fixture("doorsys_31.sys"), kept);
    EXPECT_EQ(s.MaxDailyDownloadK, 2048);
    EXPECT_EQ(s.BirthDate, "");
    EXPECT_EQ(s.MainDir, "");
    EXPECT_EQ(s.ErrorCorrecting, 0);
    EXPECT_EQ(s.MessagesLeft, 0);
    EXPECT_EQ(s.LogonTime, "14:30");
    // Written back with the 31 lines it had.
    CompleteSessionRecord(s);
    s.TimeLeft = s.MinutesLeft;
    EXPECT_TRUE(SameBytes(WriteDoorSys(s, kept), Fixture("doorsys_31.sys")));
}

TEST(DoorSys, RoundTrip) {
    struct Case {
        const char* in;
        const char* expect;
    } cases[] = {{"doorsys_full.sys", "doorsys_full.expect"}, {"doorsys_nomain.sys", "doorsys_nomain.expect"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        DropKept kept;
        Session s = ReadDoor(Fixture(c.in), kept);
        s.TimeLeft = 12;
        s.SecurityLevel += 2;
        s.PageBell = 0;
        s.PrinterOn = -1;
        EXPECT_TRUE(SameBytes(WriteDoorSys(s, kept), Fixture(c.expect)));
    }
}

TEST(Userinfo, ReadAfterDoorSysAndRoundTrip) {
    DropKept doorKept, kept;
    Session s = ReadDoor(Fixture("doorsys_full.sys"), doorKept);
    ReadUserinfo(Fixture("userinfo.dat"), s, kept, Inputs());
    EXPECT_EQ(s.DropType, kDropUserinfo);
    EXPECT_EQ(s.LogonTime, "14:25");
    EXPECT_EQ(s.MinutesLeft, 60);
    EXPECT_EQ(s.Alias, "JQC ALIAS");
    EXPECT_EQ(s.ErrorCorrecting, 1);
    EXPECT_EQ(s.City, "MIAMI, FL");  // DOOR.SYS fields it does not replace stay
    s.TimeLeft = 12;
    EXPECT_TRUE(SameBytes(WriteUserinfo(s, kept), Fixture("userinfo.expect")));
}

TEST(Callinfo, SpeedCodes) {
    struct Case {
        const char* code;
        const char* baud;
        std::int16_t localMode;
    } cases[] = {{"0", "2400", 0}, {"1", "300", 0}, {"4", "19200", 0}, {"5", "LOCAL", 1}, {"6", "6", 0}};
    for (const auto& c : cases) {
        Session s;
        DropKept kept;
        ReadCallinfo(WithLine(Fixture("callinfo.bbs"), 2, c.code), s, kept, Inputs());
        EXPECT_EQ(s.BaudRate, c.baud) << c.code;
        EXPECT_EQ(s.LocalMode, c.localMode) << c.code;
        // The code goes back as it came, known or not.
        EXPECT_EQ(SplitLines(WriteCallinfo(s, kept), 36)[1], c.code);
    }
}

TEST(Callinfo, ReadsAndRoundTrips) {
    Session s;
    DropKept kept;
    ReadCallinfo(Fixture("callinfo.bbs"), s, kept, Inputs());
    EXPECT_EQ(s.DropType, kDropCallinfo);
    EXPECT_EQ(s.BaudRate, "9600");
    EXPECT_EQ(s.ColourOn, -1);
    EXPECT_EQ(s.IsSysop, 1);
    EXPECT_EQ(s.LogonTime, "09:30");
    EXPECT_EQ(s.LastCallDate, "01-29-95");
    EXPECT_EQ(s.ComPort, 1);
    EXPECT_EQ(s.LockedRate, "9600");
    EXPECT_EQ(s.ErrorCorrecting, -1);
    EXPECT_EQ(s.NodeNumber, 3);
    EXPECT_EQ(s.LocalDisplay, -1);
    s.TimeLeft = 12;
    s.SecurityLevel += 2;
    s.MinutesInDoor = 5;  // line 9, the minutes on: 15 and the 5 of the door
    EXPECT_TRUE(SameBytes(WriteCallinfo(s, kept), Fixture("callinfo.expect")));
}

TEST(Callinfo, PortZeroAndShortFile) {
    Session s;
    DropKept kept;
    ReadCallinfo(WithLine(Fixture("callinfo.bbs"), 29, "COM0"), s, kept, Inputs());
    EXPECT_EQ(s.ComPort, 0);
    EXPECT_EQ(s.BaudRate, "LOCAL");
    EXPECT_EQ(s.LocalMode, 1);

    Session t;
    ReadCallinfo(Fixture("callinfo_30.bbs"), t, kept, Inputs());
    EXPECT_EQ(t.NodeNumber, 1);
    EXPECT_EQ(t.LockedRate, "");
    // Written back with the 30 lines it had.
    EXPECT_EQ(SplitLines(WriteCallinfo(t, kept), 99).size(), 30u);

    Session u;
    ReadCallinfo(WithLine(Fixture("callinfo.bbs"), 35, "0"), u, kept, Inputs());
    EXPECT_EQ(u.NodeNumber, 1);
}

TEST(CompleteSessionRecord, Invariants) {
    struct Case {
        const char* name;
        Session in;
        const char* first;
        std::int16_t port;
        const char* baud;
        std::int16_t localMode;
    } cases[] = {
        {"first name from caller", [] { Session s; s.CallerName = "ANN LEE"; s.ComPort = 1; s.BaudRate = "2400"; return s; }(),
         "ANN", 1, "2400", 0},
        {"no blank, no first name", [] { Session s; s.CallerName = "ANN"; s.ComPort = 1; s.BaudRate = "2400"; return s; }(),
         "", 1, "2400", 0},
        {"first name kept", [] { Session s; s.CallerName = "ANN LEE"; s.FirstName = "A"; s.ComPort = 2; s.BaudRate = "LOCAL"; s.LocalMode = 0; return s; }(),
         "A", 2, "LOCAL", 1},
        {"no port is local", [] { Session s; s.ComPort = 0; s.BaudRate = "9600"; return s; }(), "", 0, "LOCAL", 1},
        {"port 16 is no port", [] { Session s; s.ComPort = 16; s.BaudRate = "9600"; return s; }(), "", 0, "LOCAL", 1},
        {"reader's local mode overruled", [] { Session s; s.ComPort = 3; s.BaudRate = "9600"; s.LocalMode = 1; return s; }(),
         "", 3, "9600", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompleteSessionRecord(c.in);
        EXPECT_EQ(c.in.FirstName, c.first);
        EXPECT_EQ(c.in.ComPort, c.port);
        EXPECT_EQ(c.in.BaudRate, c.baud);
        EXPECT_EQ(c.in.LocalMode, c.localMode);
    }
}

TEST(DropSaysAnsi, WhatEachFormatClaims) {
    struct Case {
        const char* fixture;
        const char* path;
        int line;
        const char* text;
        std::int16_t expect;
    } cases[] = {
        {"doorsys_full.sys", "/bbs/DOOR.SYS", 20, "GR", -1},   {"doorsys_full.sys", "/bbs/DOOR.SYS", 20, "gr", -1},
        {"doorsys_full.sys", "/bbs/DOOR.SYS", 20, "NG", 0},    {"dorinfo1.def", "/bbs/DORINFO1.DEF", 10, "1", -1},
        {"dorinfo1.def", "/bbs/DORINFO1.DEF", 10, "2", -1},    {"dorinfo1.def", "/bbs/DORINFO1.DEF", 10, "0", 0},
        {"callinfo.bbs", "/bbs/CALLINFO.BBS", 6, "COLOR", -1}, {"callinfo.bbs", "/bbs/CALLINFO.BBS", 6, "MONO", 0},
        {"sfdoors.dat", "/bbs/SFDOORS.DAT", 10, "true", -1},   {"sfdoors.dat", "/bbs/SFDOORS.DAT", 10, "FALSE", 0},
        {"tribbs.sys", "/bbs/TRIBBS.SYS", 6, "Y", -1},         {"tribbs.sys", "/bbs/TRIBBS.SYS", 6, "N", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.text);
        Session s;
        DropKept kept;
        ReadLineDropFile(RecogniseDropFormat(c.path), WithLine(Fixture(c.fixture), c.line, c.text), s, kept, Inputs(c.path));
        EXPECT_EQ(s.DropSaysAnsi, c.expect);
    }
    std::string pcb = Fixture("pcboard.sys");
    for (const char flag : {'Y', 'N'}) {
        Session s;
        DropKept kept;
        pcb[11] = flag;
        ReadPcboardSys(pcb, s, kept);
        EXPECT_EQ(s.DropSaysAnsi, flag == 'Y' ? -1 : 0) << flag;
    }
}
