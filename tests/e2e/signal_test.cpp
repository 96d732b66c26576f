// Signals to the real binary, as a BBS or the kernel sends them: the caller
// on a pseudo-terminal at the main menu, then a hang-up or a request to stop.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <csignal>
#include <string>
#include <thread>

#include "support/binary_runner.h"
#include "support/door_dir.h"
#include "support/tmux_session.h"

using namespace galeview::testing;
using namespace std::chrono_literals;

namespace {

bool reachMenu(BinaryRunner& door) {
    for (int i = 0; i < 2; ++i) {
        if (!door.waitForScreen("Press (ENTER) to Continue")) return false;
        door.write("\r");
        door.readFor(200ms);
    }
    return door.waitForScreen("Use [ or ]  Keys or Press Highlighted Letters");
}

time_t modified(const DoorDir& dir, const char* name) {
    struct stat st {};
    return ::stat((dir.path() / name).c_str(), &st) == 0 ? st.st_mtime : 0;
}

}  // namespace

TEST(Signals, EachSignalAtTheMenuOrDuringOutputEndsTheSessionInOrder) {
    struct Case {
        int signo;
        int status;
        bool logged;
        const char* typed;  // what the caller types just before the signal
    } cases[] = {{SIGHUP, 0, false, ""},   {SIGTERM, 143, true, ""},   {SIGINT, 130, true, ""},
                 {SIGQUIT, 131, true, ""}, {SIGTERM, 143, true, "h"}, {SIGHUP, 0, false, "h"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signo) + " after '" + c.typed + "'");
        DoorDir dir("signal-" + std::to_string(c.signo) + c.typed);
        dir.copyFixture("dropfiles/doorsys_full.sys", "door.sys");
        dir.configure("door.sys");
        // An old modification time shows whether the door wrote the file back.
        const utimbuf old{1000000000, 1000000000};
        ASSERT_EQ(::utime((dir.path() / "door.sys").c_str(), &old), 0);

        RunOptions o;
        o.args = {"--line", "stdio", "door.cfg"};
        o.workDir = dir.str();
        BinaryRunner door(o);
        ASSERT_TRUE(reachMenu(door)) << door.terminal().dump();
        // "h" starts a screen of several pages: the signal comes while it is sent.
        if (*c.typed) door.write(c.typed);
        door.kill(c.signo);
        const auto status = door.waitExit(10s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
        EXPECT_EQ(status->code, c.status);
        EXPECT_NE(modified(dir, "door.sys"), old.modtime);
        const std::string log = dir.read("PORTICO.ERR");
        EXPECT_EQ(log.find("Portico: ERROR #  " + std::to_string(c.status) + "  AT LINE  0  ON ") == 0, c.logged) << log;
    }
}

// A local session and the city editor on the sysop's own terminal (tmux
// here): a signal ends them with its status, and the terminal is given
// back as it was, with echo and line editing.
TEST(Signals, TheSysopsTerminalIsGivenBackAfterASignal) {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* words;
        const char* shown;
        int signo;
        const char* status;
    } cases[] = {
        {"LOCAL", "Press (ENTER) to Continue", SIGTERM, "143\n"},
        {"EDITOR", "[5] Quit", SIGINT, "130\n"},
        {"EDITOR", "[5] Quit", SIGHUP, "0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.words) + " " + std::to_string(c.signo));
        DoorDir dir(std::string("tmux-signal-") + c.words + std::to_string(c.signo));
        const std::string d = dir.str();
        // The door runs as the pane's process, with its id written first; after
        // it the pane's terminal settings are written down.
        TmuxSession t(80, 25, "cd " + d + " && sh -c 'echo $$ > " + d + "/pid; TERM=screen-256color exec " + GALEVIEW_BINARY +
                                  " " + c.words + "'; echo $? > " + d + "/exit-code; stty -a > " + d + "/stty; sleep 60");
        ASSERT_TRUE(t.waitFor(c.shown)) << t.text();
        const pid_t pid = std::stoi(dir.read("pid"));
        ASSERT_EQ(::kill(pid, c.signo), 0);
        for (int i = 0; i < 100 && dir.read("stty").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(dir.read("exit-code"), c.status);
        const std::string stty = dir.read("stty");
        EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
        EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;
        EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;
    }
}
