// The ends of a session: inactivity and time limits, the goodbye, the error
// screen and the error log, on virtual time and in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/numbers.h"
#include "doorkit/door_exit.h"
#include "doorkit/error_trap.h"
#include "doorkit/input.h"
#include "doorkit/status_line.h"
#include "doorkit/sysop_actions.h"
#include "doorkit/time_check.h"
#include "support/door_dir_test.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::Escaped;
using galeview::testing::FakePlatform;

namespace {

// Runs a test in a fresh temporary directory as the door's directory.
class InTempDir : public galeview::testing::DoorDirTest {};

int exitCode(const std::function<void()>& f) {
    try {
        f();
    } catch (const doorkit::SessionEnd& e) {
        return e.exitCode;
    }
    return -1;
}

}  // namespace

TEST(KeyboardTimeoutText, MinutesAndFraction) {
    EXPECT_EQ(doorkit::KeyboardTimeoutText(300), "Keyboard timeout after 5.0 minutes . . .");
    EXPECT_EQ(doorkit::KeyboardTimeoutText(15000), "Keyboard timeout after 250.0 minutes . . .");
    EXPECT_EQ(doorkit::KeyboardTimeoutText(90), "Keyboard timeout after 1.50 minutes . . .");
}

TEST_F(InTempDir, IdleLimitBelowSixtyBecomesThreeHundred) {
    FakePlatform fp;
    auto& d = fp.door;
    d.IdleLimit = 30;
    d.session.TimeLeft = 50;
    std::int32_t last = d.ClockSeconds() - 299;
    doorkit::CheckTime(d, last);  // 299 seconds idle: goes on
    EXPECT_EQ(d.IdleLimit, 300);
    last = d.ClockSeconds() - 301;
    EXPECT_EQ(exitCode([&] { doorkit::CheckTime(d, last); }), 0);
    EXPECT_NE(fp.line.sent().find("Keyboard timeout after 5.0 minutes . . ."), std::string::npos);
    EXPECT_NE(fp.line.sent().find('\x07'), std::string::npos);
}

TEST_F(InTempDir, TimeLeftOneEndsTwoDoesNot) {
    FakePlatform fp;
    auto& d = fp.door;
    d.IdleLimit = 15000;
    std::int32_t last = d.ClockSeconds();
    d.session.TimeLeft = 2;
    doorkit::CheckTime(d, last);
    d.session.TimeLeft = 1;
    EXPECT_EQ(exitCode([&] { doorkit::CheckTime(d, last); }), 0);
    EXPECT_NE(fp.line.sent().find("Sorry, but your time has expired!"), std::string::npos);
}

// Only a serial device is reset; a line without one (a socket, standard
// input and output) is never closed, so the next key costs no wait.
TEST_F(InTempDir, IdleResetOfTheLineAt52NotAt56) {
    for (bool device : {true, false}) {
        FakePlatform fp;
        fp.line.device = device;
        auto& d = fp.door;
        d.IdleLimit = 15000;
        d.session.TimeLeft = 50;
        const int opensBefore = fp.line.opens();
        const std::int64_t msBefore = fp.clock.monotonicMs();
        std::int32_t last = d.ClockSeconds() - 52;
        doorkit::CheckTime(d, last);
        EXPECT_EQ(fp.line.opens() - opensBefore, device ? 1 : 0) << device;
        EXPECT_EQ(fp.clock.monotonicMs() > msBefore, device) << device;  // the reset waits
    }
    for (int idle : {52, 56, 112}) {
        FakePlatform fp;
        auto& d = fp.door;
        d.IdleLimit = 15000;
        d.session.TimeLeft = 50;
        const int opensBefore = fp.line.opens();
        std::int32_t last = d.ClockSeconds() - idle;
        doorkit::CheckTime(d, last);
        EXPECT_EQ(fp.line.opens() - opensBefore, idle == 56 ? 0 : 1) << idle;
        EXPECT_TRUE(fp.line.isOpen());
        EXPECT_EQ(d.session.LocalMode, 0);
    }
}

TEST_F(InTempDir, IdleCountsAcrossMidnight) {
    FakePlatform fp;
    fp.clock.set({2026, 12, 22, 0, 0, 30, 0});
    auto& d = fp.door;
    d.IdleLimit = 300;
    d.session.TimeLeft = 50;
    std::int32_t last = 86400 - 100;  // 23:58:20, 130 seconds ago
    doorkit::CheckTime(d, last);
    last = 86400 - 280;  // 310 seconds ago
    EXPECT_EQ(exitCode([&] { doorkit::CheckTime(d, last); }), 0);
}

// The error screen is the sysop's: it waits two seconds only where the
// sysop's terminal shows it. The caller is told at once in one line, which
// stays up three seconds before the door ends; an error at a place that stops
// using the line (10 to 70) sends nothing.
TEST_F(InTempDir, ErrorTrapShowsLogsAndEnds) {
    const std::string told = std::string("\r\n") + doorkit::kRuntimeErrorText + "\r\n";
    struct Case {
        bool terminal;
        int line;
        const char* loggedAt;
        std::string sent;
    } cases[] = {
        {true, 0, "14:05:11", told},
        {false, 0, "14:05:09", told},
        {true, 40, "14:05:11", ""},
        {false, 40, "14:05:09", ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove("PORTICO.ERR");
        FakePlatform fp;
        fp.console.terminal = c.terminal;
        fp.clock.set({2026, 12, 22, 14, 5, 9, 0});
        auto& d = fp.door;
        EXPECT_EQ(exitCode([&] { doorkit::ErrorTrap(d, 53, c.line); }), doorkit::kExitRuntimeError);
        EXPECT_EQ(d.screen.rowText(20).substr(19, 31), "File not found  Aborting.......");
        EXPECT_EQ(d.screen.cell(20, 20).attr, 0x8C);  // blinking light red
        EXPECT_EQ(d.screen.cell(8, 22).ch, '#');      // the E of the block letters
        EXPECT_EQ(d.screen.cell(8, 22).attr, 0xCF);
        EXPECT_EQ(slurp("PORTICO.ERR"), "Portico: ERROR #  53  in Line" + base::IntText(c.line) + "  ON 12-22-2026 AT " +
                                            c.loggedAt + "\r\n")
            << c.terminal << c.line;
        EXPECT_EQ(Escaped(fp.line.sent()), Escaped(c.sent)) << c.terminal << c.line;
        // The door ends once the caller's line has been up three seconds.
        EXPECT_EQ(fp.clock.monotonicMs() >= 3000, !c.sent.empty()) << c.terminal << c.line;
    }
}

// When PORTICO.ERR cannot be written (here a directory stands in its place,
// which even root cannot append to), the entry goes to the system log, and
// to standard error unless that is the caller's line.
TEST_F(InTempDir, ErrorLogThatCannotBeWrittenGoesToTheSystemLog) {
    static std::vector<std::string> logged;
    logged.clear();
    std::filesystem::create_directory("PORTICO.ERR");
    for (bool stderrIsCaller : {false, true}) {
        FakePlatform fp;
        fp.door.systemLog = [](std::string_view line) { logged.emplace_back(line); };
        fp.door.stderrIsCaller = stderrIsCaller;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(exitCode([&] { doorkit::ErrorTrap(fp.door, 61, 40); }), doorkit::kExitRuntimeError);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.back().rfind("Portico: ERROR #  61  in Line 40  ON ", 0), 0u) << logged.back();
        EXPECT_EQ(err.find("ERROR #  61") != std::string::npos, !stderrIsCaller) << err;
    }
    EXPECT_EQ(logged.size(), 2u);
}

TEST_F(InTempDir, GoodbyeAndTheUnknownFormatScreen) {
    FakePlatform fp;
    auto& d = fp.door;
    d.session.DoorTitle = "Thornfield's Galeview ";
    d.session.BbsName = "  Harbor Lights  ";
    d.session.AnsiOn = 0;
    d.session.DropType = 0;  // no drop file was read
    EXPECT_EQ(exitCode([&] { doorkit::DoorExit(d, "Y"); }), 0);
    const std::string sent = fp.line.sent();
    // Without ANSI the lines are led by blanks that centre their measuring texts.
    EXPECT_NE(sent.find(std::string(19, ' ') + "Thank you for using Thornfield's Galeview \r\n"), std::string::npos)
        << Escaped(sent);
    EXPECT_NE(sent.find(std::string(20, ' ') + "Please wait while Harbor Lights reloads. \r\n"), std::string::npos)
        << Escaped(sent);
    EXPECT_EQ(d.screen.rowText(20).substr(19, 27), "Error writing System File!!");
    EXPECT_FALSE(fp.line.isOpen());
}

// Every session end leaves one line: who, on which node, how it ended and
// the minutes used, whichever way it ends.
TEST_F(InTempDir, EverySessionEndIsLoggedWithHowItEnded) {
    struct Case {
        const char* how;
        void (*end)(doorkit::Door&);
    } cases[] = {
        {"left", [](doorkit::Door& d) { doorkit::DoorExit(d, "Y"); }},
        {"hung up", [](doorkit::Door& d) { doorkit::CarrierLost(d); }},
        {"ran out of time", [](doorkit::Door& d) {
             d.session.TimeLeft = 1;
             std::int32_t last = d.ClockSeconds();
             doorkit::CheckTime(d, last);
         }},
        {"typed nothing for 300 seconds", [](doorkit::Door& d) {
             d.IdleLimit = 300;
             std::int32_t last = d.ClockSeconds() - 301;
             doorkit::CheckTime(d, last);
         }},
        {"was sent back by the sysop (F8)", [](doorkit::Door& d) { doorkit::SysopDump(d); }},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        auto& d = fp.door;
        std::vector<std::string> logged;
        d.dryRun = [&logged](std::string_view l) { logged.emplace_back(l); };
        d.session.CallerName = "ANN LEE";
        d.session.NodeNumber = 2;
        d.session.DropType = dropfiles::kDropDoorSys;
        d.session.TimeLeft = 50;
        d.session.DoorStartMinute = 11 * 60 + 48;  // the fake clock reads 12:00
        EXPECT_EQ(exitCode([&] { c.end(d); }), 0) << c.how;
        ASSERT_FALSE(logged.empty()) << c.how;
        EXPECT_EQ(logged.back().rfind(std::string("Galeview: SESSION END, ANN LEE on node 2 ") + c.how +
                                          ", 12 minutes used ON ", 0),
                  0u)
            << logged.back();
    }
}

TEST_F(InTempDir, LocalExitSaysReturningToDos) {
    FakePlatform fp;
    auto& d = fp.door;
    d.commandLineLocal = true;
    d.session.LocalMode = 1;
    d.pendingErrorNumber = 62;
    d.pendingErrorLine = 20;
    EXPECT_EQ(exitCode([&] { doorkit::DoorExit(d, "Y"); }), 0);
    EXPECT_EQ(fp.line.sent(), "");
    bool found = false;
    for (int r = 1; r <= 23; ++r) found = found || d.screen.rowText(r).rfind("Returning you to DOS", 0) == 0;
    EXPECT_TRUE(found) << d.screen.dump();
    EXPECT_NE(slurp("PORTICO.ERR").find("Portico: ERROR #  62  AT LINE  20  ON "), std::string::npos);
}

// A failed start's sentence goes to the sysop's terminal, standard error and
// PORTICO.ERR: a path or name from a drop file that carries control bytes
// is shown escaped there, as --check shows it.
TEST(ProblemSentence, ControlBytesFromOutsideAreShownEscaped) {
    const doorkit::StartupProblem p{53, 3, "the drop file /bbs/\x1b]0;owned\x07\x1b[2J.SYS is not there", "name it \x9b"};
    EXPECT_EQ(doorkit::ProblemSentence(p),
              "Galeview cannot start: the drop file /bbs/\\x1B]0;owned\\x07\\x1B[2J.SYS is not there. "
              "What to do: name it \\x9B.");
}
