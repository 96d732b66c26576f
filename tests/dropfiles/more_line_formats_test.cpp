// DORINFOx.DEF, SFDOORS.DAT, TRIBBS.SYS and GTUSER.BBS; recognition of the
// drop file by its name.
#include <gtest/gtest.h>

#include "drop_test_util.h"
#include "dropfiles/drop_files.h"
#include "dropfiles/line_format.h"

using namespace galeview::dropfiles;
using galeview::dropfiles::test::Fixture;
using galeview::dropfiles::test::Inputs;
using galeview::dropfiles::test::SameBytes;

namespace {

std::string WithLine(const std::string& file, int n, const std::string& text) {
    std::vector<std::string> lines = SplitLines(file, 99);
    lines.resize(std::max<std::size_t>(lines.size(), static_cast<std::size_t>(n)));
    lines[static_cast<std::size_t>(n - 1)] = text;
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// What a session changes before it ends: 12 minutes left, the level raised by 2.
void PlaySession(Session& s) {
    CompleteSessionRecord(s);
    s.TimeLeft = 12;
    s.SecurityLevel += 2;
}

}  // namespace

TEST(Dorinfo, ReadsAndRoundTrips) {
    Session s;
    DropKept kept;
    ReadDorinfo(Fixture("dorinfo1.def"), s, kept, Inputs("C:\\BBS\\DORINFO1.DEF"));
    EXPECT_EQ(s.DropType, kDropDorinfo);
    EXPECT_EQ(s.DropBbsName, "GALE BBS");
    EXPECT_EQ(s.ComPort, 2);
    EXPECT_EQ(s.BaudRate, "2400");
    EXPECT_EQ(s.LockedRate, "2400");
    EXPECT_EQ(s.CallerName, "ANN LEE");
    EXPECT_EQ(s.ColourOn, -1);
    EXPECT_EQ(s.MinutesLeft, 60);
    EXPECT_EQ(s.NodeNumber, 1);
    EXPECT_EQ(s.IsSysop, 0);
    EXPECT_EQ(s.LogonTime, "14:30");
    EXPECT_EQ(s.LastCallDate, "01-01-80");
    PlaySession(s);
    EXPECT_TRUE(SameBytes(WriteDorinfo(s, kept), Fixture("dorinfo1.expect")));
}

TEST(Dorinfo, LocalLogonRoundTrip) {
    Session s;
    DropKept kept;
    ReadDorinfo(Fixture("dorinfo_local.def"), s, kept, Inputs("/bbs/DORINFOA.DEF"));
    EXPECT_EQ(s.ComPort, 0);
    EXPECT_EQ(s.BaudRate, "LOCAL");
    EXPECT_EQ(s.IsSysop, 1);
    EXPECT_EQ(s.ColourOn, 0);
    EXPECT_EQ(s.NodeNumber, 1);  // a letter is no node number
    CompleteSessionRecord(s);
    s.TimeLeft = 12;
    EXPECT_TRUE(SameBytes(WriteDorinfo(s, kept), Fixture("dorinfo_local.expect")));
}

TEST(Dorinfo, EdgeCases) {
    struct Case {
        const char* name;
        int line;
        const char* text;
        const char* path;
        void (*check)(const Session&);
    } cases[] = {
        {"node from the name", 4, "COM1", "DORINFO3.DEF", [](const Session& s) { EXPECT_EQ(s.NodeNumber, 3); }},
        {"two-digit node", 4, "COM1", "/bbs/dorinfo12.def", [](const Session& s) { EXPECT_EQ(s.NodeNumber, 12); }},
        {"short path", 4, "COM1", "X", [](const Session& s) { EXPECT_EQ(s.NodeNumber, 1); }},
        {"speed without a blank", 5, "9600", "DORINFO1.DEF", [](const Session& s) { EXPECT_EQ(s.BaudRate, "PRESET"); }},
        {"graphics 0", 10, "0", "DORINFO1.DEF", [](const Session& s) { EXPECT_EQ(s.ColourOn, 0); }},
        {"graphics 2", 10, "2", "DORINFO1.DEF", [](const Session& s) { EXPECT_EQ(s.ColourOn, -1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.BaudRate = "PRESET";
        DropKept kept;
        ReadDorinfo(WithLine(Fixture("dorinfo1.def"), c.line, c.text), s, kept, Inputs(c.path));
        c.check(s);
    }
}

TEST(Sfdoors, ReadsAndRoundTrips) {
    Session s;
    DropKept kept;
    ReadSfdoors(Fixture("sfdoors.dat"), s, kept, Inputs());
    EXPECT_EQ(s.DropType, kDropSfdoors);
    EXPECT_EQ(s.BaudRate, "9600");
    EXPECT_EQ(s.ComPort, 2);
    EXPECT_EQ(s.AnsiOn, -1);
    EXPECT_EQ(s.ColourOn, -1);
    EXPECT_EQ(s.LogonTime, "9:0");
    EXPECT_EQ(s.LogonMinute, 870);  // the clock's, not line 15's
    EXPECT_EQ(s.LastCallDate, "01-31-95");
    EXPECT_EQ(s.TimeAllowed, 60);
    EXPECT_EQ(s.ErrorCorrecting, 0);
    EXPECT_EQ(s.NodeNumber, 4);
    PlaySession(s);
    EXPECT_TRUE(SameBytes(WriteSfdoors(s, kept), Fixture("sfdoors.expect")));
}

TEST(Sfdoors, EdgeCases) {
    struct Case {
        int line;
        const char* text;
        void (*check)(const Session&);
    } cases[] = {
        {5, "0", [](const Session& s) { EXPECT_EQ(s.BaudRate, "LOCAL"); }},
        {5, "", [](const Session& s) { EXPECT_EQ(s.BaudRate, "LOCAL"); }},
        {15, "33000", [](const Session& s) { EXPECT_EQ(s.LogonTime, "9:10"); }},
        {21, "true", [](const Session& s) { EXPECT_EQ(s.ErrorCorrecting, 1); }},
        {7, "99999", [](const Session& s) { EXPECT_EQ(s.MinutesLeft, 32767); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + " " + c.text);
        Session s;
        DropKept kept;
        ReadSfdoors(WithLine(Fixture("sfdoors.dat"), c.line, c.text), s, kept, Inputs());
        c.check(s);
    }
    // A local session writes "0" as its speed.
    Session s;
    DropKept kept;
    ReadSfdoors(WithLine(Fixture("sfdoors.dat"), 5, "0"), s, kept, Inputs());
    EXPECT_EQ(SplitLines(WriteSfdoors(s, kept), 40)[4], "0");
}

TEST(Sfdoors, ShortFormWithoutSpeedLine) {
    Session s;
    DropKept kept;
    ReadSfdoors(Fixture("sfdoors19.dat"), s, kept, Inputs());
    CompleteSessionRecord(s);
    EXPECT_EQ(kept.variant, kShortSfdoors);
    EXPECT_EQ(s.DropType, kDropSfdoors);
    EXPECT_EQ(s.CallerName, "ANN LEE");
    EXPECT_EQ(s.ComPort, 2);
    EXPECT_EQ(s.MinutesLeft, 45);
    EXPECT_EQ(s.AnsiOn, -1);
    EXPECT_EQ(s.DropSaysAnsi, -1);
    EXPECT_EQ(s.SecurityLevel, 30);
    EXPECT_EQ(s.TimeAllowed, 60);
    EXPECT_EQ(s.LogonTime, "9:0");
    EXPECT_EQ(s.BaudRate, "38400");  // the line's top speed stands for the speed
    EXPECT_EQ(s.LocalMode, 0);

    struct Case {
        const char* name;
        int line;
        const char* text;
        bool shortForm;
        void (*check)(const Session&);
    } cases[] = {
        {"FALSE on line 9", 9, "false", true, [](const Session& r) { EXPECT_EQ(r.DropSaysAnsi, 0); }},
        {"port 0 is local", 5, "0", true, [](const Session& r) { EXPECT_EQ(r.LocalMode, 1); }},
        {"no flag on line 9: the long form", 9, "K9", false,
         [](const Session& r) { EXPECT_EQ(r.MinutesLeft, 7); }},  // line 7 of the long form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session t;
        DropKept k;
        ReadSfdoors(WithLine(Fixture("sfdoors19.dat"), c.line, c.text), t, k, Inputs());
        CompleteSessionRecord(t);
        EXPECT_EQ(k.variant == kShortSfdoors, c.shortForm);
        c.check(t);
    }
    // 20 lines are the long form, whatever line 9 holds.
    DropKept k;
    Session t;
    ReadSfdoors(WithLine(Fixture("sfdoors19.dat"), 20, "X"), t, k, Inputs());
    EXPECT_EQ(k.variant, 0);
}

TEST(Tribbs, ReadsAndRoundTrips) {
    Session s;
    s.SysopFull = "FROM CONFIG";
    DropKept kept;
    ReadTribbs(Fixture("tribbs.sys"), s, kept, Inputs());
    EXPECT_EQ(s.DropType, kDropTribbs);
    EXPECT_EQ(s.FirstName, "ANN");
    EXPECT_EQ(s.ExpertMode, "N");
    EXPECT_EQ(s.AnsiOn, -1);
    EXPECT_EQ(s.BaudRate, "LOCAL");
    EXPECT_EQ(s.LockedRate, "LOCAL");
    EXPECT_EQ(s.ErrorCorrecting, -1);
    EXPECT_EQ(s.SysopFull, "SAM  SYSOP");
    EXPECT_EQ(s.SysopFirst, "SAM");
    EXPECT_EQ(s.SysopLast, " SYSOP");
    EXPECT_EQ(s.LastCallDate, "01-01-80");
    PlaySession(s);
    EXPECT_TRUE(SameBytes(WriteTribbs(s, kept), Fixture("tribbs.expect")));
}

TEST(Tribbs, SpeedsAndUntrimmedText) {
    Session s;
    DropKept kept;
    std::string f = WithLine(WithLine(Fixture("tribbs.sys"), 13, "2400"), 14, "0");
    ReadTribbs(WithLine(f, 9, " MIAMI "), s, kept, Inputs());
    EXPECT_EQ(s.BaudRate, "2400");
    EXPECT_EQ(s.LockedRate, "2400");
    EXPECT_EQ(s.City, " MIAMI ");
    std::vector<std::string> out = SplitLines(WriteTribbs(s, kept), 20);
    EXPECT_EQ(out[8], " MIAMI ");
    EXPECT_EQ(out[12], "2400");
    EXPECT_EQ(out[13], "0");  // unchanged: "same as the connect speed", as the BBS wrote it
}

TEST(Gtuser, ReadsFields) {
    Session s;
    DropKept kept;
    DropInputs in = Inputs();
    in.configComPort = "2";
    ReadGtuser(Fixture("gtuser.bbs"), s, kept, in);
    EXPECT_EQ(s.DropType, kDropGtuser);
    EXPECT_EQ(s.SecurityLevel, 52);
    EXPECT_EQ(s.CallerName, "JOHN DOE");
    EXPECT_EQ(s.BaudRate, "2400");
    EXPECT_EQ(s.ColourOn, -1);
    EXPECT_EQ(s.LastCallDate, "01-30-95");
    EXPECT_EQ(s.LogonTime, "14:20");
    EXPECT_EQ(s.MinutesLeft, 35);  // 60 left, limit 45, on for 10 minutes
    EXPECT_EQ(s.ComPort, 2);
    EXPECT_EQ(s.NodeNumber, 1);  // configuration line 6 missing
    EXPECT_EQ(s.IsSysop, 0);
    EXPECT_EQ(WriteLineDropFile(s, kept), std::nullopt);  // never written back
}

TEST(Gtuser, EdgeCases) {
    struct Case {
        const char* name;
        const char* line;
        void (*check)(const Session&);
    } cases[] = {
        {"security #", "# JOHN DOE XX 2400 ANSI 01-30-95 60 45 14:20",
         [](const Session& s) { EXPECT_EQ(s.SecurityLevel, 63); }},
        {"security 0 and z", "z JOHN DOE XX 2400 ANSI 01-30-95 60 45 14:20",
         [](const Session& s) { EXPECT_EQ(s.SecurityLevel, 1); }},
        {"last name ;", "0 JOHN ; XX 2400 ANSI 01-30-95 60 45 14:20", [](const Session& s) {
             EXPECT_EQ(s.SecurityLevel, 62);
             EXPECT_EQ(s.CallerName, "JOHN  ");
         }},
        {"sysop and local", "A JOHN DOE SY LOCAL MONO 01-30-95 60 90 14:20", [](const Session& s) {
             EXPECT_EQ(s.IsSysop, 1);
             EXPECT_EQ(s.BaudRate, "LOCAL");
             EXPECT_EQ(s.LocalMode, 1);
             EXPECT_EQ(s.ColourOn, 0);
             EXPECT_EQ(s.MinutesLeft, 50);
         }},
        {"locked and connect speeds", "A JOHN DOE XX 19200,2400 ANSI 01-30-95 60 45 14:20", [](const Session& s) {
             EXPECT_EQ(s.LockedRate, "19200");
             EXPECT_EQ(s.BaudRate, "2400");
         }},
        {"logon before midnight", "A JOHN DOE XX 2400 ANSI 01-30-95 60 45 23:50",
         [](const Session& s) { EXPECT_EQ(s.MinutesLeft, 45 - 880); }},
        {"short line", "A JOHN", [](const Session& s) {
             EXPECT_EQ(s.FirstName, "JOHN");
             EXPECT_EQ(s.LastName, "");
             EXPECT_EQ(s.BaudRate, "");
         }},
        {"empty file", "", [](const Session& s) { EXPECT_EQ(s.SecurityLevel, 63); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        DropKept kept;
        DropInputs in = Inputs();
        in.configComPort = "0";
        in.configNode = "5";
        ReadGtuser(std::string(c.line) + "\r\n", s, kept, in);
        EXPECT_EQ(s.ComPort, 1);
        EXPECT_EQ(s.NodeNumber, 5);
        c.check(s);
    }
}

TEST(Recognition, ByTheEndOfThePath) {
    struct Case {
        const char* path;
        DropFormat format;
    } cases[] = {
        {"c:\\pcb\\pcboard.sys", kDropPcboardSys}, {"/bbs/USERS.SYS", kDropUsersSys},
        {"/bbs/DOOR.SYS  ", kDropDoorSys},          {"/bbs/callinfo.bbs", kDropCallinfo},
        {"/bbs/DORINFO1.DEF", kDropDorinfo},        {"/bbs/DORINFO12.DEF", kDropDorinfo},
        {"/bbs/SFDOORS.DAT", kDropSfdoors},         {"/bbs/USERINFO.DAT", kDropUserinfo},
        {"/bbs/GTUSER.BBS", kDropGtuser},           {"/bbs/TRIBBS.SYS", kDropTribbs},
        {"/bbs/node2/door32.sys", kDropDoor32},     {"/bbs/DOOR32.SYS.BAK", kDropNone},
        {"", kDropNone},
    };
    for (const auto& c : cases) EXPECT_EQ(RecogniseDropFormat(c.path), c.format) << c.path;
    EXPECT_EQ(CheckCodeFor(kDropSfdoors), 120);
    EXPECT_EQ(DoorSysBesideUserinfo("/bbs/node1/USERINFO.DAT"), "/bbs/node1/DOOR.SYS");
    EXPECT_EQ(PcboardSysBesideUsersSys("/pcb/USERS.SYS"), "/pcb/PCBOARD.SYS");
    EXPECT_EQ(PcboardDatPath("/pcb/PCBOARD.SYS ", kDropPcboardSys, std::nullopt), "/pcb/PCBOARD.DAT");
    EXPECT_EQ(PcboardDatPath("/pcb/USERS.SYS", kDropUsersSys, std::nullopt), "/pcb/PCBOARD.DAT");
    EXPECT_EQ(PcboardDatPath("/pcb/USERS.SYS", kDropUsersSys, std::string("/etc/pcb.dat")), "/etc/pcb.dat");
}
