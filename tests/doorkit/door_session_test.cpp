// A session started as a BBS starts it: a configuration file naming a drop
// file in a temporary door directory, read at start-up and written back at
// exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "doorkit/door_exit.h"
#include "doorkit/door_init.h"
#include "doorkit/error_trap.h"
#include "support/door_dir_test.h"
#include "support/fake_platform.h"

using namespace galeview;
namespace fs = std::filesystem;
using galeview::testing::FakePlatform;

namespace {

class DoorSession : public galeview::testing::DoorDirTest {
protected:
    void dropFixture(const std::string& name, const std::string& as) { fixture("dropfiles/" + name, as); }
    void config(const std::string& dropPath) {
        std::ofstream(dir() / "door.cfg") << dropPath << "\r\nHarbor Lights\r\nAnn\r\nOakes\r\n";
    }
    // Runs the door's start-up; returns the exit code when it ended the session, -1 when it returned.
    int start(FakePlatform& fp, std::vector<std::string> words = {"door.cfg"}) {
        fp.door.session = {};
        fp.door.session.DoorTitle = "Thornfield's Galeview ";
        fp.door.session.DoorVersion = "3.6.0";
        opensBefore_ = fp.line.opens();
        try {
            doorkit::DoorInit(fp.door, doorkit::ParseCommandLine(words),
                              [](std::string_view) { return std::optional<std::string>{}; });
        } catch (const doorkit::SessionEnd& e) {
            return e.exitCode;
        }
        return -1;
    }
    static int finish(FakePlatform& fp, const char* mode) {
        try {
            doorkit::DoorExit(fp.door, mode);
        } catch (const doorkit::SessionEnd& e) {
            return e.exitCode;
        }
        return -1;
    }
    int opensBefore_ = 0;
};

}  // namespace

TEST_F(DoorSession, DoorSysNamedInLowerCaseIsReadShownAndWrittenBack) {
    dropFixture("doorsys_full.sys", "door.sys");
    config((dir() / "door.sys").string());
    FakePlatform fp;
    ASSERT_EQ(start(fp), -1);
    const auto& s = fp.door.session;
    EXPECT_EQ(s.DropType, dropfiles::kDropDoorSys);
    EXPECT_EQ(s.CallerName, "JOHN Q CALLER");
    EXPECT_EQ(s.LocalMode, 0);
    EXPECT_EQ(s.BbsName, "Harbor Lights");
    EXPECT_EQ(s.SysopFull, "Ann Oakes");
    EXPECT_EQ(fp.line.opens() - opensBefore_, 1);
    EXPECT_EQ(fp.door.screen.rowText(24).substr(0, 25), "3 (38400E) JOHN Q CALLER ");

    fp.door.session.TimeAdjust = 20;  // the sysop took 20 minutes
    EXPECT_EQ(finish(fp, "N"), 0);
    EXPECT_EQ(fp.line.sent().find("Thank you"), std::string::npos);
    const std::string written = slurp(dir() / "door.sys");
    EXPECT_NE(written, slurp(fs::path(GALEVIEW_FIXTURES) / "dropfiles" / "doorsys_full.sys"));
    EXPECT_NE(written.find("\r\n70\r\n"), std::string::npos);  // 90 minutes left less 20
    EXPECT_FALSE(fp.line.isOpen());
}

// The time fields written back after twenty minutes in the door are those of
// twenty minutes, whatever the wall clock did: over New Year, across New
// York's change back to standard time (01:50 EDT, ten minutes later 01:00
// EST), or with the system clock set an hour on.
TEST_F(DoorSession, TimeWrittenBackIsTheSessionsWhateverTheWallClockDid) {
    struct Case {
        const char* name;
        platform::LocalTime start;
        std::int64_t stepMs;  // ten minutes in
    } cases[] = {
        {"over New Year", {2027, 12, 31, 23, 50, 0, 0}, 0},
        {"New York falls back", {2027, 11, 7, 1, 50, 0, 0}, -3'600'000},
        {"clock set on an hour", {2028, 2, 29, 23, 30, 0, 0}, 3'600'000},
    };
    for (const Case& c : cases) {
        dropFixture("doorsys_full.sys", "door.sys");
        config((dir() / "door.sys").string());
        FakePlatform fp;
        fp.clock.set(c.start);
        ASSERT_EQ(start(fp), -1) << c.name;
        fp.clock.advance(10 * 60'000);
        fp.clock.step(c.stepMs);
        fp.clock.advance(10 * 60'000);
        EXPECT_EQ(finish(fp, "N"), 0) << c.name;
        const std::string written = slurp(dir() / "door.sys");
        EXPECT_NE(written.find("\r\n4200\r\n70\r\n"), std::string::npos) << c.name;  // 90 minutes less 20
        EXPECT_NE(written.find("\r\n14:25\r\n"), std::string::npos) << c.name;        // the logon time as the BBS wrote it
        fs::remove(dir() / "door.sys");
    }
}

TEST_F(DoorSession, DosStyleUpperCaseNameFindsTheLowerCaseFile) {
    dropFixture("dorinfo1.def", "dorinfo1.def");
    config("C:DORINFO1.DEF");
    FakePlatform fp;
    ASSERT_EQ(start(fp), -1);
    EXPECT_EQ(fp.door.session.DropType, dropfiles::kDropDorinfo);
    EXPECT_EQ(fp.door.session.CallerName, "ANN LEE");
    EXPECT_NE(fp.door.screen.rowText(24).find("ANN LEE"), std::string::npos);
}

TEST_F(DoorSession, PcboardSysWithoutItsUserFileGoesOn) {
    dropFixture("pcboard.sys", "PCBOARD.SYS");
    dropFixture("pcboard.dat", "PCBOARD.DAT");  // its line 29 names a user file this machine lacks
    config("PCBOARD.SYS");
    FakePlatform fp;
    ASSERT_EQ(start(fp), -1);
    EXPECT_EQ(fp.door.session.DropType, dropfiles::kDropPcboardSys);
    EXPECT_TRUE(fp.door.usersFile.empty());
    const auto& ses = fp.door.session;
    EXPECT_FALSE(ses.CallerName.empty());
    EXPECT_NE(fp.door.screen.rowText(24).find(ses.CallerName), std::string::npos);
    EXPECT_NE(fp.door.screen.rowText(25).find("Sec(0)=" + std::to_string(ses.SecurityLevel)), std::string::npos);
    EXPECT_EQ(finish(fp, "N"), 0);
    EXPECT_TRUE(fs::exists(dir() / "PCBOARD.SYS"));
}

TEST_F(DoorSession, MissingDropFileIsLoggedAndNothingIsWritten) {
    config("DOOR.SYS");
    FakePlatform fp;
    EXPECT_EQ(start(fp), doorkit::kExitDropFile);
    EXPECT_EQ(fp.door.screen.rowText(20).substr(19, 14), "File not found");
    EXPECT_NE(slurp(dir() / "PORTICO.ERR").find("Portico: ERROR #  53  in Line 30  ON "), std::string::npos);
    EXPECT_FALSE(fs::exists(dir() / "DOOR.SYS"));
    EXPECT_EQ(fp.line.sent(), "");
}

// Every start-up failure ends with a non-zero status and leaves its line in
// the error log, even those that show their own message instead of the
// error screen.
TEST_F(DoorSession, ConfigurationFailures) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        const char* dropPath;  // written to door.cfg line 1 when not null
        int exitCode;
        const char* shown;
        const char* logged;
    };
    const Case cases[] = {
        {"no configuration path", {}, nullptr, doorkit::kExitUsage, "No Configuration file has been specified!",
         "ERROR #  53  in Line 20 "},
        // A drop file of no known name that is not there either: missing, not "of no format".
        {"unknown format, not there", {"door.cfg"}, "/bbs/node1/EXITINFO.BBS", doorkit::kExitDropFile,
         "Configuration error!  You must specify the path", "ERROR #  53  in Line 20 "},
        {"missing configuration file", {"missing.cfg"}, nullptr, doorkit::kExitUsage, "File not found",
         "ERROR #  53  in Line 20 "},
    };
    for (const Case& c : cases) {
        fs::remove(dir() / "PORTICO.ERR");
        if (c.dropPath) config(c.dropPath);
        FakePlatform fp;
        EXPECT_EQ(start(fp, c.words), c.exitCode) << c.name;
        EXPECT_NE(fp.door.screen.dump().find(c.shown), std::string::npos) << c.name;
        EXPECT_NE(slurp(dir() / "PORTICO.ERR").find(c.logged), std::string::npos) << c.name;
    }
}

// --dropfile names the drop file in place of the configuration file's line
// 1, and with it the configuration file may be left out: the BBS and sysop
// names then come from the drop file where it has them. --node is the node
// of a drop file that names none, and never overrides one that does; the
// digit of DORINFO1.DEF is no node (BBS packages write that name on every
// node), so --node beats it.
TEST_F(DoorSession, DropFileAndNodeFromTheCommandLine) {
    struct Case {
        const char* name;
        const char* fixture;
        const char* as;
        std::vector<std::string> words;
        const char* bbs;
        const char* sysop;
        int node;
    };
    const Case cases[] = {
        {"DORINFO without a digit, no configuration", "dorinfo1.def", "node2/dorinfo.def",
         {"--dropfile", "node2/dorinfo.def", "--node", "2"}, "GALE BBS", "SAM SYSOP", 2},
        {"--node beats the digit of DORINFO1.DEF", "dorinfo1.def", "node2/DORINFO1.DEF",
         {"--dropfile", "node2/DORINFO1.DEF", "--node", "2"}, "GALE BBS", "SAM SYSOP", 2},
        {"DORINFO1.DEF without --node", "dorinfo1.def", "node3/DORINFO1.DEF", {"--dropfile", "node3/DORINFO1.DEF"},
         "GALE BBS", "SAM SYSOP", 1},
        {"DOOR.SYS names its node and its sysop", "doorsys_full.sys", "node5/DOOR.SYS",
         {"--node", "5", "--dropfile", "node5/DOOR.SYS"}, "the BBS", "SYSOP SAM", 3},
        {"CALLINFO.BBS without line 35", "callinfo_30.bbs", "node5/CALLINFO.BBS",
         {"--dropfile", "node5/CALLINFO.BBS", "--node", "5"}, "the BBS", "Sysop", 5},
        {"TRIBBS.SYS names both", "tribbs.sys", "n/TRIBBS.SYS", {"--dropfile", "n/TRIBBS.SYS"}, "GALE BBS",
         "SAM  SYSOP", 4},
        {"TRIBBS.SYS with a one-word sysop name", "tribbs_onename.sys", "m/TRIBBS.SYS", {"--dropfile", "m/TRIBBS.SYS"},
         "GALE BBS", "SAMSYSOP", 4},
        {"the configuration file's names stay", "doorsys_full.sys", "node7/door.sys",
         {"--dropfile", "node7/door.sys", "door.cfg"}, "Harbor Lights", "Ann Oakes", 3},
    };
    config("nowhere/DOOR.SYS");  // line 1 is overridden where door.cfg is used
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories((dir() / c.as).parent_path());
        dropFixture(c.fixture, c.as);
        FakePlatform fp;
        fp.console.terminal = true;  // some fixtures are local logons
        ASSERT_EQ(start(fp, c.words), -1);
        const auto& s = fp.door.session;
        EXPECT_EQ(s.BbsName, c.bbs);
        EXPECT_EQ(s.SysopFull, c.sysop);
        EXPECT_EQ(s.NodeNumber, c.node);
        EXPECT_EQ(fp.door.dropFile, (dir() / c.as).lexically_relative(dir()).string());
    }
}

// DOOR32.SYS chooses the caller's line from its comm type and handle, unless
// the command line names one: a telnet socket by its handle, a serial
// descriptor, standard input and output for no handle, none for a local
// logon.
TEST_F(DoorSession, Door32ChoosesTheLine) {
    using line::LineKind;
    struct Case {
        const char* name;
        const char* commType;
        const char* handle;
        std::vector<std::string> options;
        bool sysopTerminal;
        int exitCode;                    // -1: the session starts
        std::optional<LineKind> chosen;  // nullopt: the line is left as it was
        int fd;
        bool telnet;
    };
    const Case cases[] = {
        {"telnet socket", "2", "5", {}, false, -1, LineKind::Fd, 5, true},
        {"serial descriptor", "1", "7", {}, false, -1, LineKind::Fd, 7, false},
        {"no handle: standard input and output", "2", "-1", {}, false, -1, LineKind::Stdio, -1, false},
        {"empty handle", "2", "", {}, false, -1, LineKind::Stdio, -1, false},
        {"no handle beside the sysop's terminal", "2", "-1", {}, true, doorkit::kExitNoLine, std::nullopt, 0, false},
        {"handle 0: no line a BBS hands over", "2", "0", {}, false, doorkit::kExitNoLine, std::nullopt, 0, false},
        {"a handle that is no number", "2", "abc", {}, false, doorkit::kExitNoLine, std::nullopt, 0, false},
        {"a handle with more after it", "2", "5x", {}, false, doorkit::kExitNoLine, std::nullopt, 0, false},
        {"the command line's line wins", "2", "5", {"--line", "fd:9"}, false, -1, std::nullopt, 0, false},
        {"a local logon", "0", "0", {}, true, -1, std::nullopt, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream("DOOR32.SYS", std::ios::binary)
            << c.commType << "\r\n" << c.handle << "\r\n38400\r\nHarbor Lights BBS\r\n12\r\nAnn Lee\r\nannie\r\n"
            << "30\r\n45\r\n1\r\n2\r\n";
        FakePlatform fp;
        fp.console.terminal = c.sysopTerminal;
        std::optional<line::LineChoice> chosen;
        fp.door.sys.chooseLine = [&](const line::LineChoice& lc) { chosen = lc; };
        std::vector<std::string> words = c.options;
        words.insert(words.end(), {"--dropfile", "DOOR32.SYS"});
        EXPECT_EQ(start(fp, words), c.exitCode);
        EXPECT_EQ(chosen.has_value(), c.chosen.has_value());
        if (chosen && c.chosen) {
            EXPECT_EQ(chosen->kind, *c.chosen);
            EXPECT_EQ(chosen->fd, c.fd);
            EXPECT_EQ(chosen->telnet, c.telnet);
            EXPECT_FALSE(chosen->telnetOffer);  // the BBS has negotiated already
            EXPECT_EQ(fp.line.opens() - opensBefore_, 1);
        }
        if (c.exitCode == -1) {
            EXPECT_EQ(fp.door.session.BbsName, "Harbor Lights BBS");
            EXPECT_EQ(fp.door.session.NodeNumber, 2);
        }
    }
}

// A failed start tells a caller on a known line at once, with nothing of the
// sysop's pauses first, and keeps that line up three seconds before the door
// ends; with a sysop's terminal the local message then has its pause too.
TEST_F(DoorSession, AFailedStartTellsTheCallerAtOnceAndHoldsTheLine) {
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal);
        FakePlatform fp;
        fp.console.terminal = terminal;
        std::string sentAt10;
        fp.waiter.at(10, [&] { sentAt10 = fp.line.sent(); });
        EXPECT_EQ(start(fp, {"--line", "stdio", "--dropfile", "DOOR.SYS"}), doorkit::kExitDropFile);
        EXPECT_EQ(sentAt10, std::string("\r\n") + doorkit::kCannotStartText + "\r\n");
        if (terminal) EXPECT_GT(fp.clock.monotonicMs(), 3000);
        else EXPECT_EQ(fp.clock.monotonicMs(), doorkit::kFailureHoldMs);
    }
}

// A line that cannot be had ends the start with its own status and a log
// line: opened directly, at once; through the FOSSIL-style driver (/FD),
// after its message, by the orderly end.
TEST_F(DoorSession, LineThatCannotBeOpened) {
    for (bool fossil : {false, true}) {
        SCOPED_TRACE(fossil ? "/FD" : "direct");
        fs::remove(dir() / "PORTICO.ERR");
        dropFixture("doorsys_full.sys", "DOOR.SYS");
        const std::string before = slurp(dir() / "DOOR.SYS");
        config("DOOR.SYS");
        FakePlatform fp;
        fp.line.refuseOpen = true;
        std::vector<std::string> words{"door.cfg"};
        if (fossil) words.push_back("/FD");
        EXPECT_EQ(start(fp, words), doorkit::kExitNoLine);
        const std::string log = slurp(dir() / "PORTICO.ERR");
        EXPECT_NE(log.find(fossil ? "ERROR #  68  AT LINE  10 " : "ERROR #  68  in Line 20 "), std::string::npos) << log;
        EXPECT_EQ(slurp(dir() / "DOOR.SYS"), before);  // the session changed nothing
        if (fossil) {
            EXPECT_NE(fp.door.screen.dump().find("Fossil driver not initialized!"), std::string::npos);
        }
        fs::remove(dir() / "DOOR.SYS");
    }
}

TEST_F(DoorSession, LocalSpeedInTheDropFileNeverTouchesTheLine) {
    dropFixture("dorinfo_local.def", "DORINFO1.DEF");
    config("DORINFO1.DEF");
    FakePlatform fp;
    fp.console.terminal = true;  // the sysop at the keyboard
    ASSERT_EQ(start(fp), -1);
    EXPECT_EQ(fp.door.session.LocalMode, 1);
    EXPECT_EQ(fp.line.opens() - opensBefore_, 0);
    EXPECT_EQ(fp.line.sent(), "");
}

// A local logon needs the sysop's keyboard. Without one (a damaged drop file
// that lost its port line, read by a door run for a caller) the session
// would hold the node until its time ran out: it is refused at start-up,
// logged, and the drop file is left as it was, whatever line is named.
TEST_F(DoorSession, LocalLogonWithoutTheSysopsKeyboardIsAStartupError) {
    dropFixture("dorinfo_local.def", "DORINFO1.DEF");
    const std::string before = slurp(dir() / "DORINFO1.DEF");
    config("DORINFO1.DEF");
    for (const std::vector<std::string>& words : {std::vector<std::string>{"door.cfg"}, {"--line", "stdio", "door.cfg"}}) {
        fs::remove(dir() / "PORTICO.ERR");
        FakePlatform fp;
        EXPECT_EQ(start(fp, words), doorkit::kExitDropFile);
        EXPECT_NE(slurp(dir() / "PORTICO.ERR").find("ERROR #  68  in Line 20 "), std::string::npos);
        EXPECT_EQ(fp.line.opens() - opensBefore_, 0);
        EXPECT_EQ(fp.line.sent(), "");
        EXPECT_EQ(slurp(dir() / "DORINFO1.DEF"), before);
    }
}

TEST_F(DoorSession, LocalWordStartsALocalSession) {
    FakePlatform fp;
    ASSERT_EQ(start(fp, {"LOCAL"}), -1);
    EXPECT_EQ(fp.door.session.CallerName, "SysOp");
    EXPECT_EQ(fp.line.opens() - opensBefore_, 0);
    EXPECT_EQ(fp.door.screen.rowText(24).substr(0, 13), "1 (LOCAL) Sys");
}

// BBS packages that hand the caller over on a descriptor often write COM0
// into DOOR.SYS. Without a line named on the command line that is a local
// session; with one, the caller is on that line.
TEST_F(DoorSession, Com0WithANamedLineIsACaller) {
    std::string doorSys = slurp(fs::path(GALEVIEW_FIXTURES) / "dropfiles" / "doorsys_full.sys");
    doorSys.replace(0, doorSys.find('\r'), "COM0:");
    std::ofstream(dir() / "door.sys", std::ios::binary) << doorSys;
    config("door.sys");
    {
        FakePlatform fp;
        fp.console.terminal = true;
        ASSERT_EQ(start(fp), -1);
        EXPECT_EQ(fp.door.session.LocalMode, 1);
        EXPECT_EQ(fp.line.opens() - opensBefore_, 0);
    }
    {
        FakePlatform fp;
        ASSERT_EQ(start(fp, {"--line", "stdio", "door.cfg"}), -1);
        EXPECT_EQ(fp.door.session.LocalMode, 0);
        EXPECT_EQ(fp.door.session.BaudRate, "38400");
        EXPECT_EQ(fp.line.opens() - opensBefore_, 1);
        fp.door.sendRemote("x");
        EXPECT_EQ(fp.line.sent().back(), 'x');  // the line is active
    }
}

// A BBS that names one drop file (node1/XTRN.DAT) and writes another in the
// same folder: the session starts with the one drop file there, reads it
// and writes it back, and the error log says which file it took.
TEST_F(DoorSession, OneDropFileBesideAMissingOneOfNoFormatsName) {
    fs::create_directories(dir() / "node1");
    dropFixture("doorsys_full.sys", "node1/DOOR.SYS");
    FakePlatform fp;
    ASSERT_EQ(start(fp, {"--dropfile", "node1/XTRN.DAT"}), -1);
    EXPECT_EQ(fp.door.dropFile, "node1/DOOR.SYS");
    EXPECT_EQ(fp.door.session.DropType, dropfiles::kDropDoorSys);
    EXPECT_NE(slurp(dir() / "PORTICO.ERR")
                  .find("The drop file node1/XTRN.DAT is not there; the door started with node1/DOOR.SYS, the one "
                        "drop file in its folder."),
              std::string::npos);
}
