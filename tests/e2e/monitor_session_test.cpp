// The sysop's monitor: a caller on a socket, a door with no terminal of its
// own, and the sysop watching and steering it with `galeview --monitor NODE`
// from another terminal (tmux here).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/caller_steps.h"
#include "support/door_dir.h"
#include "support/tmux_session.h"

using namespace galeview::testing;
using namespace std::chrono_literals;

namespace {


// Line n (1-based) of a drop file, without its line break.
std::string dropLine(const std::string& file, int n) {
    std::size_t at = 0;
    for (int i = 1; i < n; ++i) at = file.find('\n', at) + 1;
    return file.substr(at, file.find_first_of("\r\n", at) - at);
}

// The minutes left shown at the right of the pane's last status row.
int minutesShown(const std::string& pane) {
    const auto help = pane.rfind("HOME=Help");
    if (help == std::string::npos) return -1;
    const std::string rest = pane.substr(help + 9, 14);
    return std::atoi(rest.c_str());
}

// The door with its caller on a socket and no terminal of its own, at the
// main menu, offering node 3 in mon/.
RunOptions doorOnASocket(const DoorDir& dir) {
    RunOptions o;
    o.args = {"--line", "fd:3", "--sysop-terminal", "off", "--monitor-dir", dir.str() + "/mon", "door.cfg"};
    o.workDir = dir.str();
    o.line = RunOptions::Line::Socket;
    return o;
}

void reachMenu(BinaryRunner& door) {
    ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << door.terminal().dump();
    door.write("\r");
    ASSERT_TRUE(door.waitForScreen("DISCLAIMER -  PLEASE READ!")) << door.terminal().dump();
    door.write("\r");
    ASSERT_TRUE(door.waitForScreen(kMenuPrompt)) << door.terminal().dump();
}

// The folder of the one door directory whose sessions offer sockets in monDir.
std::string doorFolder(const std::string& monDir) {
    std::string found;
    for (const auto& e : std::filesystem::directory_iterator(monDir))
        if (e.is_directory()) found = e.path().string();
    return found;
}

std::string monitorCommand(const DoorDir& dir) {
    return "TERM=screen-256color " + std::string(GALEVIEW_BINARY) + " --monitor 3 --monitor-dir " + dir.str() +
           "/mon; sleep 60";
}

}  // namespace

TEST(MonitorSession, WatchesAndSteersACallerOnASocket) {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    DoorDir dir("monitor");
    dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");  // node 3, 90 minutes
    dir.configure("DOOR.SYS");
    const std::string monDir = dir.str() + "/mon";
    BinaryRunner door(doorOnASocket(dir));
    reachMenu(door);

    // Only the door's own user may reach the socket.
    struct stat st {};
    const std::string folder = doorFolder(monDir);
    ASSERT_EQ(::stat((folder + "/node3.sock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const std::string& d : {monDir, folder}) {
        ASSERT_EQ(::stat(d.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
    }

    TmuxSession mon(80, 25, monitorCommand(dir));
    // The whole local screen: the menu and the status line with the caller and the time.
    ASSERT_TRUE(mon.waitFor("Main Menu")) << mon.text();
    ASSERT_TRUE(mon.waitFor("JOHN Q CALLER")) << mon.text();
    const int before = minutesShown(mon.text());
    ASSERT_GT(before, 80) << mon.text();

    // A time key (PgUp while the menu takes the cursor keys): five more minutes on the status line.
    mon.keys("PPage");
    ASSERT_TRUE(mon.waitUntil([&](const std::string& t) { return minutesShown(t) >= before + 4; })) << mon.text();

    // Chat both ways; Esc ends it.
    mon.keys("F10");
    ASSERT_TRUE(door.waitForScreen("Sysop CHAT active")) << door.terminal().dump();
    mon.keys("-l 'hello from the sysop'");
    mon.keys("Enter");
    ASSERT_TRUE(door.waitForScreen("hello from the sysop")) << door.terminal().dump();
    door.write("hi from the caller\r");
    ASSERT_TRUE(mon.waitFor("hi from the caller")) << mon.text();
    mon.keys("Escape");
    ASSERT_TRUE(door.waitForScreen("Sysop CHAT ended")) << door.terminal().dump();
    ASSERT_TRUE(mon.waitFor("Sysop CHAT ended")) << mon.text();
    door.write("\r");
    ASSERT_TRUE(door.waitForScreen(kMenuPrompt)) << door.terminal().dump();

    // F5: the shell runs on the monitor's terminal while the caller waits.
    mon.keys("F5");
    ASSERT_TRUE(door.waitForScreen("Sysop has exited to DOS")) << door.terminal().dump();
    mon.keys("-l 'echo shell-$((6*7)) > " + dir.str() + "/shell-ran; exit'");
    mon.keys("Enter");
    ASSERT_TRUE(door.waitForScreen("I'm back. Thanks for waiting!")) << door.terminal().dump();
    EXPECT_EQ(dir.read("shell-ran"), "shell-42\n");
    door.write("\r");
    ASSERT_TRUE(door.waitForScreen(kMenuPrompt)) << door.terminal().dump();
    ASSERT_TRUE(mon.waitFor("Main Menu")) << mon.text();

    // F8: the caller goes back with the goodbye; the monitor says the session ended.
    mon.keys("F8");
    ASSERT_TRUE(door.waitForScreen("Thank you for using")) << door.terminal().dump();
    const auto status = door.waitExit();
    ASSERT_TRUE(status && status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_TRUE(mon.waitFor("The session on node 3 has ended.")) << mon.text();

    // The extra minutes are in the drop file written back (line 19: minutes left).
    const int left = std::atoi(dropLine(dir.read("DOOR.SYS"), 19).c_str());
    EXPECT_GE(left, 93);
    EXPECT_LE(left, 95);
    EXPECT_NE(::stat((folder + "/node3.sock").c_str(), &st), 0);  // the socket went with the session
}

// A BBS stopping the door while the sysop is in the shell of a monitor: the
// session still ends at once, in order, with the drop file written back.
TEST(MonitorSession, ASignalEndsTheSessionDuringTheMonitorsShell) {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    DoorDir dir("monitor-signal");
    dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");
    dir.configure("DOOR.SYS");
    BinaryRunner door(doorOnASocket(dir));
    reachMenu(door);
    TmuxSession mon(80, 25, monitorCommand(dir));
    ASSERT_TRUE(mon.waitFor("Main Menu")) << mon.text();
    mon.keys("F5");
    ASSERT_TRUE(door.waitForScreen("Sysop has exited to DOS")) << door.terminal().dump();

    door.kill(SIGTERM);
    const auto status = door.waitExit();
    ASSERT_TRUE(status && status->exited) << "still waiting for the monitor's shell";
    EXPECT_EQ(status->code, 128 + SIGTERM);
    EXPECT_NE(dir.read("PORTICO.ERR"), "");  // the signal's log line
    mon.keys("-l 'exit'");
    mon.keys("Enter");
    EXPECT_TRUE(mon.waitFor("The session on node 3 has ended.")) << mon.text();
}

// Two BBS packages on one machine, each with its own door directory and a
// node 3 of its own: both sessions offer their monitor in the one monitor
// directory, the list names each door directory above its node, and
// attaching from elsewhere says which door directories run node 3.
TEST(MonitorSession, NodesOfTwoDoorDirectoriesNeverCollide) {
    DoorDir base("monitor-two");
    const std::string monDir = base.str() + "/mon";
    std::vector<std::unique_ptr<DoorDir>> dirs;
    std::vector<std::unique_ptr<BinaryRunner>> doors;
    for (const char* name : {"monitor-two-a", "monitor-two-b"}) {
        dirs.push_back(std::make_unique<DoorDir>(name));
        DoorDir& dir = *dirs.back();
        dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");  // node 3
        dir.configure("DOOR.SYS");
        RunOptions o = doorOnASocket(dir);
        o.args = {"--line", "fd:3", "--sysop-terminal", "off", "--monitor-dir", monDir, "door.cfg"};
        doors.push_back(std::make_unique<BinaryRunner>(o));
        reachMenu(*doors.back());
    }
    for (const auto& door : doors) EXPECT_EQ(door->localOutput().find("no monitor"), std::string::npos) << door->localOutput();

    RunOptions list;
    list.args = {"--monitor", "--monitor-dir", monDir};
    list.line = RunOptions::Line::Pty;
    BinaryRunner lister(list);
    const auto listed = lister.waitExit(10s);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->code, 0);
    const std::string& text = lister.output();
    for (const auto& dir : dirs) {
        const auto at = text.find("Door directory " + std::filesystem::canonical(dir->path()).string() + "\n    3 ");
        EXPECT_NE(at, std::string::npos) << text;
    }
    // The hint works as printed: it keeps the monitor directory it was given.
    EXPECT_NE(text.find("Attach with: galeview --monitor-dir " + monDir + " --monitor NODE, in the node's door directory"),
              std::string::npos)
        << text;

    RunOptions attach = list;
    attach.args = {"--monitor", "3", "--monitor-dir", monDir};
    BinaryRunner attacher(attach);
    const auto attached = attacher.waitExit(10s);
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->code, 1);
    EXPECT_NE(attacher.output().find("node 3 runs in 2 door directories"), std::string::npos) << attacher.output();
    EXPECT_NE(attacher.output().find("Run galeview --monitor-dir " + monDir + " --monitor 3 in the one you mean."),
              std::string::npos)
        << attacher.output();
    for (auto& door : doors) door->hangUp();
    for (auto& door : doors) EXPECT_TRUE(door->waitExit(10s));
}
