// Signals to the real binary, as a BBS or the kernel sends them: the caller
// on a pseudo-terminal at the main menu, then a hang-up or a request to stop;
// signals in quick succession; a signal while the sysop is in the shell.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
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

// An old modification time on the drop file shows whether the door wrote it back.
constexpr utimbuf kOld{1000000000, 1000000000};

// After an orderly end the drop file is rewritten exactly when its bytes
// changed (a minute of the clock turned); otherwise it keeps its old time.
bool writtenBackAsNeeded(const DoorDir& dir) {
    const bool changed = dir.read("door.sys") != galeview::platform::ReadWholeFile(std::filesystem::path(GALEVIEW_FIXTURES) / "dropfiles/doorsys_full.sys").value_or("");
    return changed == (modified(dir, "door.sys") != kOld.modtime);
}

// A door directory with DOOR.SYS as door.sys, marked old.
void prepare(const DoorDir& dir) {
    dir.copyFixture("dropfiles/doorsys_full.sys", "door.sys");
    dir.configure("door.sys");
    ASSERT_EQ(::utime((dir.path() / "door.sys").c_str(), &kOld), 0);
}

RunOptions onStdio(const DoorDir& dir) {
    RunOptions o;
    o.args = {"--line", "stdio", "door.cfg"};
    o.workDir = dir.str();
    return o;
}

// Names in the door directory that a replace in progress would leave.
std::vector<std::string> temporaries(const DoorDir& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name.size() > 4 && name[0] == '.' && name.ends_with(".tmp")) out.push_back(name);
    }
    return out;
}

std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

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
        prepare(dir);
        BinaryRunner door(onStdio(dir));
        ASSERT_TRUE(reachMenu(door)) << door.terminal().dump();
        // "h" starts a screen of several pages: the signal comes while it is sent.
        if (*c.typed) door.write(c.typed);
        door.kill(c.signo);
        const auto status = door.waitExit(10s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
        EXPECT_EQ(status->code, c.status);
        EXPECT_TRUE(writtenBackAsNeeded(dir));
        const std::string log = dir.read("PORTICO.ERR");
        EXPECT_EQ(log.find("Portico: ERROR #  " + std::to_string(c.status) + "  AT LINE  0  ON ") == 0, c.logged) << log;
    }
}

// Every other signal whose default action would end the process, sent from
// outside (a BBS's own use of it, a resource limit, a stray kill): the same
// orderly end as SIGTERM, with its own status and log line.
TEST(Signals, EveryOtherSignalThatWouldKillTheDoorEndsItInOrder) {
    std::vector<int> signals = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                                SIGXFSZ, SIGIO,   SIGPWR,  SIGRTMIN,  SIGRTMAX};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    for (int signo : signals) {
        SCOPED_TRACE(std::to_string(signo) + " " + strsignal(signo));
        DoorDir dir("other-signal-" + std::to_string(signo));
        prepare(dir);
        BinaryRunner door(onStdio(dir));
        ASSERT_TRUE(reachMenu(door)) << door.terminal().dump();
        door.kill(signo);
        const auto status = door.waitExit(10s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
        EXPECT_EQ(status->code, 128 + signo);
        EXPECT_TRUE(writtenBackAsNeeded(dir));
        const std::string log = dir.read("PORTICO.ERR");
        EXPECT_EQ(log.find("Portico: ERROR #  " + std::to_string(128 + signo) + "  AT LINE  0  ON "), 0u) << log;
    }
}

// SIGPIPE sent from outside means nothing to the door (a write to a line
// that is gone reports itself): the session goes on, nothing is logged.
TEST(Signals, SigpipeFromOutsideIsIgnored) {
    DoorDir dir("sigpipe");
    prepare(dir);
    BinaryRunner door(onStdio(dir));
    ASSERT_TRUE(reachMenu(door)) << door.terminal().dump();
    door.kill(SIGPIPE);
    door.takeOutput();
    door.write("a");  // the city co-ordinates screen: the door still answers
    ASSERT_TRUE(door.waitForScreen("Coastal City Co-Ordinates")) << door.terminal().dump();
    EXPECT_TRUE(door.running());
    EXPECT_EQ(dir.read("PORTICO.ERR"), "");
    door.kill(SIGHUP);
    const auto status = door.waitExit(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
    EXPECT_EQ(status->code, 0);
}

// Signals in quick succession, as BBSes send them: a hang-up signalled twice
// (with the line closed, or not), a request to stop sent twice. Each run
// ends in one piece: a hang-up is a hang-up however often it comes (status
// 0, drop file written back), and a second request to stop, which ends the
// door at once, never leaves a half-made drop file or a temporary beside it.
TEST(Signals, RepeatedSignalsEndTheSessionInOnePiece) {
    struct Case {
        const char* name;
        int signo;
        int gapMs;
        bool lineClosed;  // the caller's line is closed before the signals
        int status;
        bool writtenBack;  // always written back (a second SIGTERM may come first)
    } cases[] = {
        {"SIGHUP twice 5 ms apart", SIGHUP, 5, false, 0, true},
        {"SIGHUP twice at once", SIGHUP, 0, false, 0, true},
        {"line closed, then SIGHUP twice", SIGHUP, 5, true, 0, true},
        {"SIGTERM twice 2 ms apart", SIGTERM, 2, false, 143, false},
        {"SIGTERM twice 1 ms apart", SIGTERM, 1, false, 143, false},
        {"SIGTERM twice 4 ms apart", SIGTERM, 4, false, 143, false},
    };
    constexpr int kRuns = 4;
    for (const auto& c : cases) {
        for (int run = 0; run < kRuns; ++run) {
            SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run + 1));
            DoorDir dir("repeat-" + std::to_string(c.signo) + "-" + std::to_string(c.gapMs) + (c.lineClosed ? "-closed" : ""));
            prepare(dir);
            const std::string before = dir.read("door.sys");
            RunOptions o = onStdio(dir);
            if (c.lineClosed) {
                o.line = RunOptions::Line::Socket;
                o.args = {"--line", "fd:3", "--sysop-terminal", "off", "door.cfg"};
            }
            BinaryRunner door(o);
            ASSERT_TRUE(reachMenu(door)) << door.terminal().dump();
            if (c.lineClosed) door.hangUp();
            ::kill(door.pid(), c.signo);
            if (c.gapMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.gapMs));
            ::kill(door.pid(), c.signo);
            const auto status = door.waitExit(10s);
            ASSERT_TRUE(status);
            EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
            EXPECT_EQ(status->code, c.status);
            EXPECT_EQ(temporaries(dir), std::vector<std::string>{});
            const std::string after = dir.read("door.sys");
            EXPECT_EQ(lines(after), lines(before));
            if (c.writtenBack) {
                EXPECT_TRUE(writtenBackAsNeeded(dir));
            } else if (modified(dir, "door.sys") == kOld.modtime) {
                EXPECT_EQ(after, before);
            }
        }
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

// A BBS stopping the door while the sysop is in the F5 shell on the door's
// own terminal: the shell is hung up (and whatever it runs in the
// foreground), and the session ends in order at once rather than whenever
// the sysop leaves the shell.
TEST(Signals, ASignalDuringTheSysopsShellEndsItAndTheSession) {
    struct Case {
        const char* name;
        int signo;
        int status;
        bool foregroundJob;  // the sysop is running a program in the shell
    } cases[] = {
        {"SIGTERM at the prompt", SIGTERM, 143, false},
        {"SIGTERM while a program runs", SIGTERM, 143, true},
        {"SIGHUP at the prompt", SIGHUP, 0, false},
        {"SIGINT from another program at the prompt", SIGINT, 130, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoorDir dir(std::string("shell-signal-") + std::to_string(c.signo) + (c.foregroundJob ? "-job" : ""));
        prepare(dir);
        RunOptions o;
        o.args = {"--line", "fd:3", "door.cfg"};
        o.workDir = dir.str();
        o.line = RunOptions::Line::Socket;
        o.env = {{"TERM", "xterm"}, {"SHELL", "/bin/sh"}, {"PS1", "sysop-shell> "}, {"ENV", ""}};
        BinaryRunner door(o);
        ASSERT_TRUE(reachMenu(door)) << door.terminal().dump();
        door.writeLocal("\x1b[15~");  // F5
        ASSERT_TRUE(door.waitForScreen("Sysop has exited to DOS")) << door.terminal().dump();
        ASSERT_TRUE(door.readUntil([&](std::string_view) {
            return door.localOutput().find("sysop-shell> ") != std::string::npos;
        })) << door.localOutput();
        // The sysop's terminal here is raw: a line ends with a line feed.
        door.writeLocal("echo $$ > shell.pid\n");
        if (c.foregroundJob) door.writeLocal("sh -c 'echo $$ > job.pid; exec sleep 600'\n");
        const char* last = c.foregroundJob ? "job.pid" : "shell.pid";
        for (int i = 0; i < 200 && dir.read(last).empty(); ++i) door.readFor(50ms);
        ASSERT_NE(dir.read(last), "") << door.localOutput();
        const pid_t shell = std::stoi(dir.read("shell.pid"));
        const pid_t job = c.foregroundJob ? std::stoi(dir.read("job.pid")) : 0;

        ::kill(door.pid(), c.signo);
        const auto status = door.waitExit(10s);
        // Gone: no such process, or one that has ended and waits only to be
        // reaped (a hung-up job is reparented, and its new parent may reap
        // it late on a loaded machine).
        const auto gone = [](pid_t pid) {
            for (int i = 0; i < 500; ++i) {
                if (::kill(pid, 0) != 0) return true;
                std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
                std::string line;
                std::getline(stat, line);
                const auto close = line.rfind(')');
                if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
                std::this_thread::sleep_for(20ms);
            }
            return false;
        };
        EXPECT_TRUE(gone(shell));
        if (job) {
            EXPECT_TRUE(gone(job));
        }
        // Whatever was left is not left running after the test.
        ::kill(shell, SIGKILL);
        if (job) ::kill(job, SIGKILL);
        ASSERT_TRUE(status) << "the door still waits for the sysop's shell";
        EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
        EXPECT_EQ(status->code, c.status);
        EXPECT_TRUE(writtenBackAsNeeded(dir));
    }
}
