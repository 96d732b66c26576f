// What a sysop's monitor costs a waiting session: the door's CPU time and
// wake-ups while it waits at the menu, first with no monitor, then with one
// `galeview --monitor NODE` attached (on a pseudo-terminal), and what the
// monitor itself costs meanwhile. Also the bytes a monitor is sent to attach.
//
// Usage: monitor_idle_bench [idle-seconds]   (default 30, at most 45)
//
// Each spell starts with a key of the caller's that the menu ignores, so both
// spells sit at the same idle times: the door's line reset after 50 seconds
// without a key (a few short pauses) falls in neither.
//
// CPU time comes from /proc/PID/schedstat (nanoseconds), wake-ups from
// voluntary_ctxt_switches in /proc/PID/status.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "monitor/monitor_protocol.h"
#include "platform/posix/monitor_socket.h"
#include "support/binary_runner.h"
#include "support/door_dir.h"

using namespace galeview;
using namespace galeview::testing;
using Clock = std::chrono::steady_clock;

namespace {

struct Sample {
    double cpuMs = 0;
    long long wakeups = 0;
};

Sample sample(pid_t pid) {
    Sample s;
    std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = 0;
    sched >> ns;
    s.cpuMs = static_cast<double>(ns) / 1e6;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.wakeups = std::atoll(line.c_str() + 24);
    return s;
}

struct Idle {
    double cpuMsPer30s;
    double wakeupsPerSecond;
};

// Waits `seconds` while the door (and the monitor, when there is one) sits
// idle, reading whatever they send, and returns each one's figures.
void idle(BinaryRunner& door, BinaryRunner* monitor, int seconds, Idle& doorIdle, Idle* monitorIdle) {
    door.write("1");  // the menu asks again; the caller's idle time starts over
    door.readFor(std::chrono::seconds(1));
    if (monitor) monitor->readFor(std::chrono::milliseconds(200));
    const Sample d0 = sample(door.pid());
    const Sample m0 = monitor ? sample(monitor->pid()) : Sample{};
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        door.readFor(std::chrono::milliseconds(500));
        if (monitor) monitor->readFor(std::chrono::milliseconds(0));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const Sample d1 = sample(door.pid());
    doorIdle = {(d1.cpuMs - d0.cpuMs) * 30.0 / wall, static_cast<double>(d1.wakeups - d0.wakeups) / wall};
    if (monitor && monitorIdle) {
        const Sample m1 = sample(monitor->pid());
        *monitorIdle = {(m1.cpuMs - m0.cpuMs) * 30.0 / wall, static_cast<double>(m1.wakeups - m0.wakeups) / wall};
    }
}

// The bytes a monitor is sent on attaching: the whole screen and the cursor.
std::size_t attachBytes(const std::string& dir, int node) {
    std::string error;
    const int fd = platform::Connect(dir, node, error);
    if (fd < 0) return 0;
    const std::string attach = monitor::Encode(monitor::Type::kAttach);
    (void)!::send(fd, attach.data(), attach.size(), MSG_NOSIGNAL);
    std::size_t total = 0;
    const auto end = Clock::now() + std::chrono::seconds(2);
    timeval tv{0, 200'000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    while (Clock::now() < end) {
        char buf[8192];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = std::clamp(argc > 1 ? std::atoi(argv[1]) : 30, 1, 45);
    DoorDir dir("monitor-bench");
    dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");  // node 3
    dir.configure("DOOR.SYS");
    const std::string monDir = dir.str() + "/mon";

    RunOptions o;
    o.args = {"--line", "fd:3", "--sysop-terminal", "off", "--monitor-dir", monDir, "door.cfg", "/QEMM"};
    o.workDir = dir.str();
    o.line = RunOptions::Line::Socket;
    BinaryRunner door(o);
    door.waitForScreen("Press (ENTER) to Continue");
    door.write("\r");
    door.waitForScreen("DISCLAIMER");
    door.waitForScreen("Press (ENTER) to Continue");
    door.write("\r");
    if (!door.waitForScreen("Use [ or ]")) {
        std::fprintf(stderr, "the door did not reach its menu\n");
        return 1;
    }

    Idle alone{}, watched{}, monitorItself{};
    idle(door, nullptr, seconds, alone, nullptr);

    RunOptions m;
    m.args = {"--monitor", "3", "--monitor-dir", monDir};
    m.env = {{"TERM", "xterm-256color"}};
    m.answerCursorQuery = false;
    BinaryRunner monitor(m);
    if (!monitor.waitForScreen("Main Menu")) {
        std::fprintf(stderr, "the monitor did not show the menu\n");
        return 1;
    }
    idle(door, &monitor, seconds, watched, &monitorItself);
    const std::size_t bytes = attachBytes(monDir, 3);

    std::printf("idle at the menu, %d s each\n", seconds);
    std::printf("%-50s %14s %14s\n", "figure", "CPU per 30 s", "wake-ups");
    std::printf("%-50s %11.3f ms %11.3f /s\n", "door, no monitor attached", alone.cpuMsPer30s, alone.wakeupsPerSecond);
    std::printf("%-50s %11.3f ms %11.3f /s\n", "door, one monitor attached", watched.cpuMsPer30s,
                watched.wakeupsPerSecond);
    std::printf("%-50s %11.3f ms %11.3f /s\n", "the monitor itself (galeview --monitor)", monitorItself.cpuMsPer30s,
                monitorItself.wakeupsPerSecond);
    std::printf("%-50s %11zu bytes\n", "sent to a monitor on attaching (screen + cursor)", bytes);

    door.write("i");
    door.waitExit(std::chrono::seconds(10));
    return 0;
}
