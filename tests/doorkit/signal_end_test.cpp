// The ends a signal asks for, in each state a session can be in: waiting for
// an answer, in a timed delay, before any drop file was read, and during an
// end already under way. The signal arrives as an event of the virtual
// waiter, where the real waiter serves the signal pipe.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "doorkit/door_exit.h"
#include "doorkit/door_init.h"
#include "doorkit/error_trap.h"
#include "doorkit/input.h"
#include "doorkit/signal_end.h"
#include "doorkit/sysinfo.h"
#include "support/door_dir_test.h"
#include "support/fake_platform.h"

using namespace galeview;
namespace fs = std::filesystem;
using galeview::testing::FakePlatform;

namespace {

struct SignalCase {
    int signo;
    int status;            // exit status the BBS sees
    const char* logged;    // the PORTICO.ERR line's start, or "" for none
    const char* ended;     // how the session-end line says it ended
};
const SignalCase kSignals[] = {
    {SIGHUP, 0, "", "hung up (SIGHUP)"},
    {SIGTERM, 143, "Portico: ERROR #  143  AT LINE  0  ON ", "was ended by signal 15"},
    {SIGINT, 130, "Portico: ERROR #  130  AT LINE  0  ON ", "was ended by signal 2"},
    {SIGQUIT, 131, "Portico: ERROR #  131  AT LINE  0  ON ", "was ended by signal 3"},
};

// What a session is doing when the signal comes, given the door.
struct State {
    const char* name;
    void (*run)(doorkit::Door&);
};
const State kStates[] = {
    {"waiting for an answer", [](doorkit::Door& d) { doorkit::InputField(d, {.maxLen = 10, .prompt = "Which? "}); }},
    {"in a delay", [](doorkit::Door& d) { doorkit::DelaySeconds(d, 100); }},
};

class SignalEnd : public galeview::testing::DoorDirTest {
protected:
    // A caller session from DOOR.SYS, 20 minutes taken by the sysop so that
    // the write-back shows.
    void startSession(FakePlatform& fp) {
        fixture("dropfiles/doorsys_full.sys", "door.sys");
        std::ofstream(dir() / "door.cfg") << (dir() / "door.sys").string() << "\r\nHarbor Lights\r\nAnn\r\nOakes\r\n";
        fp.door.session = {};
        doorkit::DoorInit(fp.door, doorkit::ParseCommandLine({"door.cfg"}),
                          [](std::string_view) { return std::optional<std::string>{}; });
        fp.door.session.TimeAdjust = 20;
    }
    // Runs f until the session ends; the exit status, or -1 when f returned.
    static int run(const std::function<void()>& f) {
        try {
            f();
        } catch (const doorkit::SessionEnd& e) {
            return e.exitCode;
        }
        return -1;
    }
    std::string errorLog() const { return fs::exists(dir() / "PORTICO.ERR") ? slurp(dir() / "PORTICO.ERR") : ""; }
};

}  // namespace

TEST_F(SignalEnd, EverySignalInEveryStateEndsInOrderWithTheDropFileWrittenBack) {
    for (const auto& state : kStates) {
        for (const auto& sig : kSignals) {
            SCOPED_TRACE(std::string(state.name) + ", signal " + std::to_string(sig.signo));
            fs::remove(dir() / "door.sys");
            fs::remove(dir() / "PORTICO.ERR");
            FakePlatform fp;
            startSession(fp);
            const std::int64_t at = fp.clock.monotonicMs() + 5000;
            fp.waiter.at(at, [&] { doorkit::EndForSignal(fp.door, sig.signo); });
            EXPECT_EQ(run([&] { state.run(fp.door); }), sig.status);
            EXPECT_EQ(fp.clock.monotonicMs(), at);  // noticed when it came
            EXPECT_NE(slurp(dir() / "door.sys").find("\r\n70\r\n"), std::string::npos);  // 90 minutes less 20
            EXPECT_FALSE(fp.line.isOpen());
            EXPECT_EQ(fp.line.sent().find("Thank you"), std::string::npos);
            const std::string log = errorLog();
            if (*sig.logged != '\0') {
                EXPECT_EQ(log.rfind(sig.logged, 0), 0u) << log;
            }
            // The session's end, last: who, where, how.
            const std::string end = std::string("Galeview: SESSION END, JOHN Q CALLER on node 3 ") + sig.ended + ", ";
            const auto endAt = log.find("Galeview: SESSION END");
            ASSERT_NE(endAt, std::string::npos) << log;
            EXPECT_EQ(log.compare(endAt, end.size(), end), 0) << log;
            EXPECT_EQ(log.find("\r\n", endAt), log.size() - 2) << log;
            EXPECT_EQ(*sig.logged == '\0', endAt == 0) << log;
            const bool carrierShown = fp.door.screen.rowText(10).find("Carrier lost") != std::string::npos;
            EXPECT_EQ(carrierShown, sig.signo == SIGHUP);
        }
    }
}

TEST_F(SignalEnd, BeforeAnyDropFileNothingIsWrittenButTheSignalIsLogged) {
    // As in the city editor, which runs before the drop file is read.
    FakePlatform fp;
    fp.door.session = {};
    fp.door.session.LocalMode = 1;
    fp.waiter.at(3000, [&] { doorkit::EndForSignal(fp.door, SIGTERM); });
    EXPECT_EQ(run([&] { doorkit::DelaySeconds(fp.door, 50); }), 143);
    EXPECT_EQ(fp.clock.monotonicMs(), 3000);
    EXPECT_EQ(errorLog().rfind("Portico: ERROR #  143  AT LINE  0  ON ", 0), 0u);
    // Nothing else appeared in the directory: no drop file was invented.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator{}), 1);
}

TEST_F(SignalEnd, DuringAnEndUnderWayAStopEndsAtOnceAndAHangUpChangesNothing) {
    // The error screen waits two seconds for a key on the sysop's terminal;
    // a signal one second in. A request to stop ends the program there, with
    // the signal's status and nothing more; a hang-up (the caller gone, which
    // the end copes with) lets the error's own end finish: its log line, the
    // caller's one line kept up three seconds, its status.
    struct Case {
        int signo;
        int status;
        std::int64_t endsAfterMs;
        const char* logged;
    } cases[] = {{SIGTERM, 143, 1000, ""}, {SIGHUP, doorkit::kExitRuntimeError, 3000, "Portico: ERROR #  53  in Line "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signo);
        fs::remove(dir() / "door.sys");
        fs::remove(dir() / "PORTICO.ERR");
        FakePlatform fp;
        fp.console.terminal = true;
        startSession(fp);
        const std::string before = slurp(dir() / "door.sys");
        const std::int64_t t0 = fp.clock.monotonicMs();
        fp.waiter.at(t0 + 1000, [&] { doorkit::EndForSignal(fp.door, c.signo); });
        EXPECT_EQ(run([&] { doorkit::ErrorTrap(fp.door, 53, doorkit::kLineApplication); }), c.status);
        EXPECT_EQ(fp.clock.monotonicMs(), t0 + c.endsAfterMs);
        EXPECT_EQ(slurp(dir() / "door.sys"), before);
        if (*c.logged == '\0') {
            EXPECT_EQ(errorLog(), "");
        } else {
            EXPECT_EQ(errorLog().rfind(c.logged, 0), 0u) << errorLog();
        }
    }
}

TEST_F(SignalEnd, ALocalSessionEndsInOrderToo) {
    FakePlatform fp;
    fp.door.session = {};
    fp.door.commandLineLocal = true;
    doorkit::SetLocalStart(fp.door);
    fp.door.session.TimeLeft = 999;  // as the status line computes it from the 999 minutes
    fp.door.IdleLimit = 15000;
    fp.waiter.at(fp.clock.monotonicMs() + 4000, [&] { doorkit::EndForSignal(fp.door, SIGINT); });
    EXPECT_EQ(run([&] { doorkit::InputField(fp.door, {.prompt = "Which? "}); }), 130);
    EXPECT_EQ(errorLog().rfind("Portico: ERROR #  130  AT LINE  0  ON ", 0), 0u);
    EXPECT_NE(fp.door.screen.dump().find("Returning you to DOS"), std::string::npos);
    EXPECT_EQ(fp.line.sent(), "");
}
