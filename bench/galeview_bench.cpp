// The door's figures in one table, beside the reference door kit's figures
// measured earlier with the same kind of harness (fixed numbers, printed for
// comparison; lower is better for every figure, so a ratio below 1 is ahead).
//
// Usage: galeview_bench [--idle SECONDS] [--sessions N,N,...] [--quick] [--tour-only]
//                       [--starts-only] [--exits-only]
//   --idle      seconds of each idle measurement (default 30)
//   --sessions  concurrent-session counts (default 100,500,2000)
//   --quick     5-second idle spells and 100 sessions only
//   --tour-only one session on each line (socket with the sysop's terminal,
//               pty without): the menu, the tour A-H and its peak memory,
//               the end.
//   --starts-only the start-up figures only (exec to first byte and to menu)
//   --exits-only  the end of a session only (last key to process end)
//               With GALEVIEW_BENCH_WRAP set, each door runs under that
//               program (scripts/order-hot-code.py records the code a
//               session runs this way). With GALEVIEW_BENCH_DOOR set, that
//               build of the door runs in place of this one (but not in the
//               many-session spells), so that two builds can be set side by
//               side in the same harness.
//
// Figures are read from /proc: CPU time from /proc/PID/schedstat (ns),
// wake-ups from voluntary_ctxt_switches, memory from VmHWM/VmRSS and the
// proportional set size from smaps_rollup, write calls from /proc/PID/io.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/binary_runner.h"
#include "support/door_dir.h"

using namespace galeview::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kMenuPrompt = "Use [ or ]";
constexpr const char* kContinue = "Press (ENTER) to Continue";
constexpr double kLineBitsPerSecond = 115'200.0;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// ---- what /proc tells about a process -------------------------------------

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The number after "key" in a "key: value" file, or -1.
long long field(const std::string& text, const std::string& key) {
    const auto at = text.find(key);
    if (at == std::string::npos) return -1;
    return std::strtoll(text.c_str() + at + key.size(), nullptr, 10);
}

struct Sample {
    double cpuMs = 0;       // run time so far
    long long wakeups = 0;  // voluntary context switches: each is a sleep that ended
    long long hwmKiB = 0, rssKiB = 0, pssKiB = 0, anonKiB = 0;
    long long writeCalls = 0;
    long long minorFaults = 0;  // page faults served from memory (a page of the program mapped, heap)
};

Sample sample(pid_t pid) {
    const std::string p = "/proc/" + std::to_string(pid);
    Sample s;
    s.cpuMs = static_cast<double>(std::strtoll(slurp(p + "/schedstat").c_str(), nullptr, 10)) / 1e6;
    const std::string status = slurp(p + "/status");
    s.wakeups = field(status, "voluntary_ctxt_switches:");
    s.hwmKiB = field(status, "VmHWM:");
    s.rssKiB = field(status, "VmRSS:");
    s.anonKiB = field(status, "RssAnon:");
    s.pssKiB = field(slurp(p + "/smaps_rollup"), "Pss:");
    s.writeCalls = field(slurp(p + "/io"), "syscw:");
    // /proc/PID/stat: the tenth field after the command's closing parenthesis.
    const std::string stat = slurp(p + "/stat");
    const auto close = stat.rfind(')');
    if (close != std::string::npos) {
        std::stringstream rest(stat.substr(close + 2));
        std::string f;
        for (int i = 0; i < 7 && rest >> f; ++i) {
        }
        rest >> s.minorFaults;
    }
    return s;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// ---- the table -----------------------------------------------------------

struct Row {
    std::string figure, ours, target, peer;
    double oursValue = -1, peerValue = -1;
};
std::vector<Row> rows;

std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

void row(std::string figure, std::string ours, std::string target = "", std::string peer = "", double oursValue = -1,
         double peerValue = -1) {
    rows.push_back({std::move(figure), std::move(ours), std::move(target), std::move(peer), oursValue, peerValue});
    std::fprintf(stderr, "  %s: %s\n", rows.back().figure.c_str(), rows.back().ours.c_str());
}

void printTable() {
    std::printf("\n| figure | this door | target | reference door kit | ratio |\n|---|---|---|---|---|\n");
    for (const auto& r : rows) {
        std::string ratio;
        if (r.oursValue >= 0 && r.peerValue > 0) ratio = fmt("%.3g", r.oursValue / r.peerValue);
        std::printf("| %s | %s | %s | %s | %s |\n", r.figure.c_str(), r.ours.c_str(), r.target.c_str(), r.peer.c_str(),
                    ratio.c_str());
    }
}

// ---- one session through the binary runner -------------------------------

struct Door {
    DoorDir& dir;
    RunOptions::Line line;
    bool sysopTerminal;
    bool qemm = true;

    RunOptions options() const {
        RunOptions o;
        o.workDir = dir.str();
        o.line = line;
        o.args = {"--line", line == RunOptions::Line::Socket ? "fd:3" : "stdio"};
        if (!sysopTerminal) o.args.insert(o.args.end(), {"--sysop-terminal", "off"});
        o.args.insert(o.args.end(), {"--monitor-dir", monitorDir()});
        o.args.push_back("door.cfg");
        if (qemm) o.args.push_back("/QEMM");
        o.env = {{"TERM", "xterm"}};
        if (const char* wrap = std::getenv("GALEVIEW_BENCH_WRAP")) o.emulator = wrap;
        // Another build of the door in the same harness, to set two builds side by side.
        if (const char* door = std::getenv("GALEVIEW_BENCH_DOOR")) o.program = door;
        return o;
    }
    std::string monitorDir() const { return dir.str() + "/mon"; }
    std::string name() const {
        return std::string(line == RunOptions::Line::Socket ? "socket" : "pty") +
               (sysopTerminal ? ", sysop's terminal" : ", no sysop's terminal");
    }
};

struct Start {
    double firstByteMs = -1, menuMs = -1;
};

double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

// Starts the door and presses Enter on each opening screen until the menu.
Start reachMenu(std::unique_ptr<BinaryRunner>& door, const Door& how) {
    Start s;
    const auto t0 = Clock::now();
    door = std::make_unique<BinaryRunner>(how.options());
    if (door->readUntil([](std::string_view out) { return !out.empty(); })) s.firstByteMs = msSince(t0);
    // The opening screen, the disclaimer, the menu: each Enter as soon as its prompt shows.
    if (!door->waitForScreen(kContinue)) return s;
    door->write("\r");
    if (!door->waitForScreen("DISCLAIMER") || !door->waitForScreen(kContinue)) return s;
    door->write("\r");
    if (door->waitForScreen(kMenuPrompt)) s.menuMs = msSince(t0);
    return s;
}

// Several starts to the menu, each door ended at the menu: the medians of
// exec to first byte and to menu, and of the process's CPU and page faults
// until the menu (counted from the fork, so the harness's closing of every
// descriptor before exec is in them).
struct Starts {
    Start median;
    double cpuMs = -1;
    double faults = -1;
};

Starts startsToMenu(const Door& how, int runs) {
    std::vector<double> first, menu, cpu, faults;
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<BinaryRunner> door;
        const Start st = reachMenu(door, how);
        if (st.menuMs < 0) return {};
        const Sample at = sample(door->pid());
        first.push_back(st.firstByteMs);
        menu.push_back(st.menuMs);
        cpu.push_back(at.cpuMs);
        faults.push_back(static_cast<double>(at.minorFaults));
        door->kill(SIGTERM);
        door->waitExit(5s);
    }
    return {{median(first), median(menu)}, median(cpu), median(faults)};
}

// The bare program on the same line as the door: /bin/sh writing one byte,
// then reading one and ending. The floor both of a start and of an exit.
RunOptions BareProgram(const Door& how) {
    RunOptions o;
    o.program = "/bin/sh";
    o.emulator = "";
    o.line = how.line;
    o.args = {"-c", how.line == RunOptions::Line::Socket ? "printf x >&3; head -c1 <&3 >/dev/null"
                                                         : "printf x; head -c1 >/dev/null"};
    return o;
}

// The floor of a start on the same line: exec to the bare program's byte,
// timed the same way.
double bareFirstByteMs(const Door& how, int runs) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        BinaryRunner bare(BareProgram(how));
        if (!bare.readUntil([](std::string_view out) { return !out.empty(); })) return -1;
        t.push_back(msSince(t0));
        bare.write("i");
        bare.waitExit(10s);
    }
    return median(t);
}

struct Idle {
    double cpuMsPer30s = 0, wakeupsPerSecond = 0;
};

// The door's CPU time and wake-ups over an idle spell; with a monitor
// attached, what the monitor is sent is read meanwhile.
Idle idleFor(BinaryRunner& door, int seconds, BinaryRunner* monitor = nullptr) {
    door.readFor(500ms);  // let the screen settle
    if (monitor) monitor->readFor(200ms);
    if (std::getenv("GALEVIEW_BENCH_SMAPS")) std::fprintf(stderr, "idle spell of pid %d\n", static_cast<int>(door.pid()));
    const Sample a = sample(door.pid());
    const auto t0 = Clock::now();
    const auto end = t0 + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        door.readFor(std::clamp(left, 0ms, std::chrono::milliseconds(500)));
        if (monitor) monitor->readFor(0ms);
    }
    const Sample b = sample(door.pid());
    const double wall = msSince(t0) / 1000.0;
    return {(b.cpuMs - a.cpuMs) * 30.0 / wall, static_cast<double>(b.wakeups - a.wakeups) / wall};
}

// Keystroke to the first byte of its echo, at a prompt that echoes: a letter
// and a backspace in turn, so the answer never grows.
std::vector<double> echoTimes(BinaryRunner& door, int keys) {
    std::vector<double> t;
    for (int i = 0; i < keys; ++i) {
        const std::size_t before = door.output().size();
        const auto t0 = Clock::now();
        door.write(i % 2 == 0 ? "a" : "\b");
        if (!door.readUntil([&](std::string_view out) { return out.size() > before; }, 2s)) break;
        t.push_back(msSince(t0));
        // The rest of the echo (a backspace's three bytes) before the next key.
        door.readFor(0ms);
    }
    return t;
}

// Waits until the door's output has been quiet for a moment.
void settle(BinaryRunner& door) {
    for (;;) {
        const std::size_t before = door.output().size();
        door.readFor(150ms);
        if (door.output().size() == before) return;
    }
}

// Presses Enter through screens until the menu is back (at most `pages`).
bool backToMenu(BinaryRunner& door, int pages = 12) {
    for (int i = 0; i < pages; ++i) {
        settle(door);
        if (door.screenShows(kMenuPrompt)) return true;
        door.write("\r");
    }
    settle(door);
    return door.screenShows(kMenuPrompt);
}

// One item of the tour: the keys that run it and answer its questions.
struct Item {
    char letter;
    const char* name;
    // Keys, then a text to wait for ("" = settle); no keys: a pause of 1.6 s.
    std::vector<std::pair<const char*, const char*>> steps;
};

const std::vector<Item> kTour = {
    {'A', "city co-ordinates", {{"a", ""}}},
    {'B', "sysop's map", {{"b", ""}}},
    {'C',
     "track a hurricane",
     {{"c", "Use MIAMI, FL"},
      {"n", "What is YOUR Longitude"},
      {"85.60\r", "What is YOUR Latitude"},
      {"34.54\r", "What is the STORM Longitude"},
      {"80.00\r", "What is the STORM Latitude"},
      {"25.00\r", "What is the NAME"},
      {"Andrew\r", "What is the Wind Speed"},
      {"75\r", "Select the direction"},
      {"12", "South Of East"},
      {"2", kContinue},
      {"", ""},  // an Enter straight after the self-completing choice would be taken as part of it
      {"\r", "South Of East"},
      {"3", ""}}},
    {'D', "safety rules", {{"d", ""}}},
    {'E', "previous storm", {{"e", ""}, {"KATRINA.05\r", ""}}},
    {'F', "city search (a match)", {{"f", "Search Word"}, {"MIAMI\r", ""}, {"N", ""}}},
    {'G', "wave height", {{"g", ""}, {"KMK50\r960\r2030\r", "SECONDS"}}},
    {'H', "hurricane frequencies", {{"h", ""}}},
};

struct Screen {
    std::string name;
    std::size_t bytes = 0;
    double cpuMs = 0;
    long long hwmKiB = 0;  // peak resident memory once the item is over
};

// Runs items A to H from the menu; false when one did not come back.
bool tour(BinaryRunner& door, std::vector<Screen>* screens) {
    for (const auto& item : kTour) {
        const std::size_t before = door.output().size();
        const Sample a = sample(door.pid());
        for (const auto& [keys, waitFor] : item.steps) {
            if (*keys == '\0') door.readFor(1600ms);
            door.write(keys);
            if (*waitFor != '\0') door.waitForScreen(waitFor, 5s);
            settle(door);
        }
        if (!backToMenu(door)) {
            std::fprintf(stderr, "bench: item %c did not come back to the menu:\n%s\n", item.letter,
                         door.terminal().dump().c_str());
            return false;
        }
        const Sample b = sample(door.pid());
        if (screens) screens->push_back({std::string(1, item.letter) + " " + item.name, door.output().size() - before,
                                         b.cpuMs - a.cpuMs, b.hwmKiB});
    }
    return true;
}

// ---- many sessions at once, without a terminal emulator --------------------

struct Light {
    pid_t pid = -1;
    int fd = -1;
    std::string tail;  // the latest output, for the texts the driver looks for
    bool atMenu = false;
};

// Starts the door on one end of a socket pair, pinned to CPUs 0 and 1.
Light spawnLight(const std::string& dir, const std::string& monitorDir) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) throw std::runtime_error("socketpair");
    const char* other = std::getenv("GALEVIEW_BENCH_DOOR");
    const char* door = other != nullptr ? other : GALEVIEW_BINARY;
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(0, &set);
        CPU_SET(1, &set);
        sched_setaffinity(0, sizeof set, &set);
        dup2(sv[1], 3);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir.c_str()) != 0) _exit(127);
        execl(door, "galeview", "--line", "fd:3", "--sysop-terminal", "off", "--monitor-dir",
              monitorDir.c_str(), "door.cfg", "/QEMM",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(sv[1]);
    fcntl(sv[0], F_SETFL, O_NONBLOCK);
    return {pid, sv[0], {}, false};
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
        else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    }
}

// Reads what a session sent and answers it: the cursor query, the Enter of
// each opening screen. Text on the caller's line may carry colour codes
// between words, so only short runs of plain text are looked for.
void pumpLight(Light& s) {
    char buf[8192];
    for (;;) {
        const ssize_t n = read(s.fd, buf, sizeof buf);
        if (n <= 0) break;
        s.tail.append(buf, static_cast<std::size_t>(n));
    }
    for (;;) {
        const auto q = s.tail.find("\x1b[6n");
        const auto c = s.tail.find("to Continue");
        const auto m = s.tail.find("Highlighted Letters");
        const auto first = std::min({q, c, m});
        if (first == std::string::npos) break;
        if (first == q) {
            writeAll(s.fd, "\x1b[1;1R");
            s.tail.erase(0, q + 4);
        } else if (first == c) {
            writeAll(s.fd, "\r");
            s.tail.erase(0, c + 11);
        } else {
            s.atMenu = true;
            s.tail.erase(0, m + 19);
        }
    }
    if (s.tail.size() > 64) s.tail.erase(0, s.tail.size() - 64);
}

// Pumps every session until all are at the menu or the timeout passes.
bool driveToMenu(std::vector<Light>& all, std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::vector<pollfd> fds(all.size());
    while (Clock::now() < deadline) {
        std::size_t waiting = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            fds[i] = {all[i].atMenu ? -1 : all[i].fd, POLLIN, 0};
            if (!all[i].atMenu) ++waiting;
        }
        if (waiting == 0) return true;
        if (poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) return false;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (fds[i].revents != 0) pumpLight(all[i]);
    }
    return false;
}

// Moves the bar on the menu and times the first byte back.
double probeEcho(Light& s) {
    char buf[4096];
    while (read(s.fd, buf, sizeof buf) > 0) {
    }
    const auto t0 = Clock::now();
    writeAll(s.fd, "]");
    pollfd p{s.fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return -1;
    const double ms = msSince(t0);
    std::this_thread::sleep_for(20ms);
    while (read(s.fd, buf, sizeof buf) > 0) {
    }
    return ms;
}

void concurrent(const std::string& dir, int count, int idleSeconds) {
    std::vector<Light> all;
    all.reserve(static_cast<std::size_t>(count));
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i) {
        all.push_back(spawnLight(dir, dir + "/mon-many"));
        if (i % 50 == 49) driveToMenu(all, 0s);  // answer the queries of the first ones meanwhile
    }
    const bool ok = driveToMenu(all, 120s);
    const double startSeconds = msSince(t0) / 1000.0;
    std::size_t atMenu = 0;
    for (const auto& s : all) atMenu += s.atMenu ? 1 : 0;

    std::this_thread::sleep_for(2s);
    double cpuA = 0, cpuB = 0;
    for (const auto& s : all) cpuA += sample(s.pid).cpuMs;
    const auto idle0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    long long rss = 0, pss = 0;
    for (const auto& s : all) {
        const Sample x = sample(s.pid);
        cpuB += x.cpuMs;
        rss += x.rssKiB;
        pss += x.pssKiB;
    }
    const double wall = msSince(idle0);
    double worst = 0;
    for (int i = 0; i < 5 && i < count; ++i) {
        Light& s = all[static_cast<std::size_t>(i) * all.size() / 5];
        for (int k = 0; k < 10; ++k) worst = std::max(worst, probeEcho(s));
    }
    const double cpuPercent = (cpuB - cpuA) / wall * 100.0;
    const double n = static_cast<double>(count);
    const std::string label = std::to_string(count) + " idle sessions on 2 cores";
    row(label + ": CPU (% of one core)", fmt("%.3f %%", cpuPercent), "", count == 500 ? "15.6 %" : "", cpuPercent,
        count == 500 ? 15.6 : -1);
    row(label + ": RSS / PSS per session", fmt("%.2f", static_cast<double>(rss) / n / 1024.0) + " / " +
                                               fmt("%.2f MiB", static_cast<double>(pss) / n / 1024.0),
        count == 500 ? "PSS <= 0.5 MiB" : "");
    row(label + ": worst echo of 5 probed", fmt("%.2f ms", worst));
    if (!ok || atMenu != all.size())
        row(label + ": reached the menu", std::to_string(atMenu) + " of " + std::to_string(count) +
                                              fmt(" in %.0f s", startSeconds));

    // Every caller hangs up at once: the time until the last door has ended.
    const auto drop = Clock::now();
    for (auto& s : all) close(s.fd);
    const auto deadline = drop + 30s;
    bool allEnded = true;
    for (auto& s : all) {
        while (waitpid(s.pid, nullptr, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(s.pid, SIGKILL);
                waitpid(s.pid, nullptr, 0);
                allEnded = false;
                break;
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    const double goneMs = msSince(drop);
    row(std::to_string(count) + " callers hanging up at once, on 2 cores: the last door ended after",
        allEnded ? fmt("%.0f ms", goneMs) : "some did not end within 30 s", "", count == 500 ? "36 ms" : "",
        allEnded ? goneMs : -1, count == 500 ? 36 : -1);
}


// ---- the end of a session, the live list, a silent terminal -----------------

// The reference door kit's figures this table compares with: the last key to
// the process's end (0.5 to 0.6 ms), the peak after the tour (1,868 KiB was
// 0.96 of it), exec to the menu.
constexpr double kPeerExitMs = 0.55;
constexpr double kPeerPeakKiB = 1946;
constexpr double kPeerMenuMs = 4.5;


// The last key (I, return to the BBS) to the process's end, over several
// sessions, each from a fresh copy of the drop file; and the bare loop, a
// program that reads one byte from the same kind of line and ends, timed the
// same way. The two take turns, so both meet the same load of the machine.
struct Exits {
    double doorMs = -1, bareMs = -1;
};

double bareExitOnceMs(const Door& how) {
    BinaryRunner bare(BareProgram(how));
    bare.readUntil([](std::string_view out) { return !out.empty(); });
    bare.readFor(50ms);
    const auto t0 = Clock::now();
    bare.write("i");
    if (!bare.waitExit(10s)) return -1;
    return msSince(t0);
}

Exits exitMs(DoorDir& dir, const Door& how, int runs) {
    std::vector<double> door, bare;
    for (int i = 0; i < runs; ++i) {
        dir.copyFixture("dropfiles/doorsys_full.sys", "door.sys");
        std::unique_ptr<BinaryRunner> runner;
        if (reachMenu(runner, how).menuMs < 0) return {};
        settle(*runner);
        const auto t0 = Clock::now();
        runner->write("i");
        if (!runner->waitExit(10s)) return {};
        door.push_back(msSince(t0));
        bare.push_back(bareExitOnceMs(how));
    }
    return {median(door), median(bare)};
}

// The end of a session on each line: the last key to the process's end,
// against the bare loop.
void exitRows(DoorDir& dir, std::initializer_list<Door> doors) {
    for (const Door& how : doors) {
        std::fprintf(stderr, "exit (%s):\n", how.name().c_str());
        const Exits e = exitMs(dir, how, 15);
        row("exit, last key to process end, median of 15 (" + how.name() + ")",
            fmt("%.2f ms", e.doorMs) + fmt(" (bare loop %.2f ms", e.bareMs) +
                fmt(", door over bare %.2f)", e.bareMs > 0 ? e.doorMs / e.bareMs : -1),
            "<= 1.0x the reference", fmt("%.2f ms", kPeerExitMs), e.doorMs, kPeerExitMs);
    }
}

// A LIVE.GVW at the session's bound: 40 storms of 400 fixes each, with
// forecast points up to just under 1 MiB, all fresh and on the map.
std::string liveAtBound() {
    const long long now = static_cast<long long>(std::time(nullptr));
    std::string out = "GALEVIEW LIVE 1\r\nUPDATED " + std::to_string(now) + "\r\n";
    const long long first = now - 400LL * 3600;
    std::vector<std::string> storms;
    for (int s = 1; s <= 40; ++s) {
        std::string st = "STORM " + std::to_string(s) + " 2026 STORM" + std::to_string(s) + "\r\n";
        for (int i = 0; i < 400; ++i)
            st += "FIX " + std::to_string(first + i * 3600LL) + " " + std::to_string(200 + i % 100) + " " +
                  std::to_string(-800 + i % 100) + " 100 HU\r\n";
        storms.push_back(st);
    }
    // Forecast points, one storm at a time, while the file stays under the bound.
    std::vector<std::string> forecasts(storms.size());
    const std::size_t bound = (1u << 20) - 64;
    std::size_t size = out.size() + 5;
    for (const auto& st : storms) size += st.size();
    for (int i = 0; i < 400; ++i) {
        bool added = false;
        for (std::size_t s = 0; s < storms.size(); ++s) {
            std::string line = "POINT " + std::to_string(now + (i + 1) * 3600LL) + " 250 -700 90 HU\r\n";
            const std::size_t head = forecasts[s].empty() ? 30 : 0;
            if (size + line.size() + head > bound) continue;
            if (forecasts[s].empty()) forecasts[s] = "FORECAST " + std::to_string(now) + "\r\n", size += forecasts[s].size();
            forecasts[s] += line;
            size += line.size();
            added = true;
        }
        if (!added) break;
    }
    for (std::size_t s = 0; s < storms.size(); ++s) out += storms[s] + forecasts[s];
    return out + "END\r\n";
}

// The door's CPU for one menu draw: item A's screen and the way back to
// the menu, with and without LIVE.GVW; the difference is what the live list
// costs a draw.
double cpuPerMenuRound(BinaryRunner& door, int rounds) {
    const Sample a = sample(door.pid());
    for (int i = 0; i < rounds; ++i) {
        door.write("a");
        settle(door);
        backToMenu(door);
    }
    const Sample b = sample(door.pid());
    return (b.cpuMs - a.cpuMs) / rounds;
}

// Exec to the opening screen with a caller's terminal that never answers
// the cursor query (the drop file says ANSI).
double silentStartMs(const Door& how, std::vector<std::string> extra) {
    RunOptions o = how.options();
    o.answerCursorQuery = false;
    o.args.insert(o.args.begin(), extra.begin(), extra.end());
    const auto t0 = Clock::now();
    BinaryRunner door(o);
    if (!door.waitForScreen(kContinue, 15s)) return -1;
    const double ms = msSince(t0);
    door.kill(SIGTERM);
    door.waitExit(5s);
    return ms;
}

// One session on each line: the menu, the tour, the item I that ends it.
int tourSessions(std::initializer_list<Door> doors) {
    for (const Door& how : doors) {
        std::fprintf(stderr, "%s:\n", how.name().c_str());
        std::unique_ptr<BinaryRunner> door;
        if (reachMenu(door, how).menuMs < 0 || !tour(*door, nullptr)) return 1;
        std::fprintf(stderr, "  peak resident memory after the tour: %lld KiB\n", sample(door->pid()).hwmKiB);
        if (std::getenv("GALEVIEW_BENCH_SMAPS"))
            std::fprintf(stderr, "%s\n", slurp("/proc/" + std::to_string(door->pid()) + "/smaps").c_str());
        door->write("i");
        if (!door->waitExit(60s)) return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int idleSeconds = 30;
    std::vector<int> counts = {100, 500, 2000};
    bool tourOnly = false, startsOnly = false, exitsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--idle" && i + 1 < argc) {
            idleSeconds = std::atoi(argv[++i]);
        } else if (a == "--sessions" && i + 1 < argc) {
            counts.clear();
            std::stringstream s(argv[++i]);
            for (std::string n; std::getline(s, n, ',');) counts.push_back(std::atoi(n.c_str()));
        } else if (a == "--quick") {
            idleSeconds = 5;
            counts = {100};
        } else if (a == "--tour-only") {
            tourOnly = true;
        } else if (a == "--starts-only") {
            startsOnly = true;
        } else if (a == "--exits-only") {
            exitsOnly = true;
        } else {
            std::fprintf(stderr, "usage: %s [--idle SECONDS] [--sessions N,N,...] [--quick] [--tour-only] [--starts-only] "
                         "[--exits-only]\n",
                         argv[0]);
            return 2;
        }
    }
    rlimit nofile{};
    getrlimit(RLIMIT_NOFILE, &nofile);
    nofile.rlim_cur = nofile.rlim_max;
    setrlimit(RLIMIT_NOFILE, &nofile);

    DoorDir dir("bench");
    dir.copyFixture("dropfiles/doorsys_full.sys", "door.sys");
    dir.configure("DOOR.SYS");
    const Door socketSysop{dir, RunOptions::Line::Socket, true};
    const Door ptyPlain{dir, RunOptions::Line::Pty, false};
    if (tourOnly) return tourSessions({socketSysop, ptyPlain});

    // Start-up, idle, echo and the city search on each line.
    for (const Door& how : {socketSysop, ptyPlain}) {
        if (exitsOnly) break;
        std::fprintf(stderr, "%s:\n", how.name().c_str());
        const bool socket = how.line == RunOptions::Line::Socket;
        const Starts starts = startsToMenu(how, 9);
        const double bareStart = bareFirstByteMs(how, 9);
        row("exec to first byte, /QEMM, median of 9 (" + how.name() + ")",
            fmt("%.1f ms", starts.median.firstByteMs) + fmt(" (bare start %.1f ms)", bareStart), "", "3.9 ms",
            starts.median.firstByteMs, 3.9);
        row("exec to menu, /QEMM, median of 9 (" + how.name() + ")",
            fmt("%.1f ms", starts.median.menuMs) +
                fmt(" (%.1f ms over the bare start)", starts.median.menuMs - bareStart),
            "<= 0.8x the reference", fmt("%.1f ms", kPeerMenuMs), starts.median.menuMs, kPeerMenuMs);
        row("CPU and page faults of the started process until the menu, the harness's work between fork and "
            "exec included (" + how.name() + ")",
            fmt("%.2f ms", starts.cpuMs) + fmt(", %.0f faults", starts.faults));
        if (startsOnly) continue;
        std::unique_ptr<BinaryRunner> door;
        const Start st = reachMenu(door, how);
        if (st.menuMs < 0) return 1;
        const Sample atMenu = sample(door->pid());
        row("resident memory at the menu, before anything else (" + how.name() + ")",
            fmt("%.2f MiB", static_cast<double>(atMenu.rssKiB) / 1024.0) +
                fmt(" (heap and stack %.0f KiB)", static_cast<double>(atMenu.anonKiB)));

        const Idle menu = idleFor(*door, idleSeconds);
        row("idle at the menu, CPU per 30 s (" + how.name() + ")", fmt("%.3f ms", menu.cpuMsPer30s), "<= 0.5 ms",
            "62.9 ms", menu.cpuMsPer30s, 62.9);
        row("idle at the menu, wake-ups (" + how.name() + ")", fmt("%.3f /s", menu.wakeupsPerSecond), "<= 0.05 /s",
            "78 /s", menu.wakeupsPerSecond, 78);

        if (socket) {
            // The same spell with a sysop's monitor attached (galeview --monitor NODE).
            RunOptions m;
            m.args = {"--monitor", "3", "--monitor-dir", how.monitorDir()};
            m.env = {{"TERM", "xterm-256color"}};
            m.answerCursorQuery = false;
            BinaryRunner monitor(m);
            if (monitor.waitForScreen("Main Menu")) {
                // A key the menu ignores starts the caller's idle time over, so
                // this spell sits at the same idle times as the one above and
                // misses the line's reset after 50 idle seconds too.
                door->write("1");
                settle(*door);
                const Idle watched = idleFor(*door, idleSeconds, &monitor);
                row("idle at the menu with a monitor attached, CPU per 30 s (" + how.name() + ")",
                    fmt("%.3f ms", watched.cpuMsPer30s), "<= 0.5 ms");
                row("idle at the menu with a monitor attached, wake-ups (" + how.name() + ")",
                    fmt("%.3f /s", watched.wakeupsPerSecond), "<= 0.05 /s");
            } else {
                row("idle at the menu with a monitor attached (" + how.name() + ")", "the monitor did not attach");
            }
        }

        door->write("f");
        door->waitForScreen("Search Word");
        settle(*door);
        const Idle prompt = idleFor(*door, idleSeconds);
        row("idle at a prompt, CPU per 30 s (" + how.name() + ")", fmt("%.3f ms", prompt.cpuMsPer30s), "<= 0.5 ms");
        row("idle at a prompt, wake-ups (" + how.name() + ")", fmt("%.3f /s", prompt.wakeupsPerSecond), "<= 0.05 /s");

        const auto echo = echoTimes(*door, 400);
        row("keystroke echo p50 / p99 (" + how.name() + ")",
            fmt("%.3f", percentile(echo, 0.5)) + " / " + fmt("%.3f ms", percentile(echo, 0.99)), "",
            socket ? "0.058 / 0.219 ms" : "0.135 / 3.2 ms", percentile(echo, 0.99), socket ? 0.219 : 3.2);

        // A word no place has: what the caller is sent until the end of the search.
        settle(*door);
        door->write(std::string(8, '\b'));
        settle(*door);
        const std::size_t before = door->output().size();
        door->write("QQZX\r");
        door->waitForScreen(kContinue, 15s);
        settle(*door);
        const double bytes = static_cast<double>(door->output().size() - before);
        row("city search, a word with no match (" + how.name() + ")",
            fmt("%.0f bytes", bytes) + fmt(", %.1f ms at 115,200 bit/s", bytes * 10 / kLineBitsPerSecond * 1000),
            "<= 1 KB", "", bytes);
        backToMenu(*door);

        // The tour of items A to H: peak memory, and with the pty each screen's cost.
        const Sample a = sample(door->pid());
        std::vector<Screen> screens;
        if (!tour(*door, &screens)) return 1;
        const Sample b = sample(door->pid());
        if (std::getenv("GALEVIEW_BENCH_SMAPS"))
            std::fprintf(stderr, "%s\n", slurp("/proc/" + std::to_string(door->pid()) + "/smaps").c_str());
        row("peak resident memory after a tour A-H (" + how.name() + ")",
            fmt("%.2f MiB", static_cast<double>(b.hwmKiB) / 1024.0) + fmt(" (%.0f KiB)", static_cast<double>(b.hwmKiB)),
            how.sysopTerminal ? "<= 3 MiB" : "<= 0.9x the reference", how.sysopTerminal ? "" : fmt("%.0f KiB", kPeerPeakKiB),
            static_cast<double>(b.hwmKiB), how.sysopTerminal ? -1 : kPeerPeakKiB);
        if (!socket) {
            std::size_t total = 0;
            for (const auto& s : screens) total += s.bytes;
            row("write calls in the tour A-H (pty)",
                std::to_string(b.writeCalls - a.writeCalls) + " for " + std::to_string(total) + " bytes",
                "<= 750 (a tenth of 7,500)");
            std::printf("\nBytes and CPU per screen of the tour (pty), against the line time at 115,200 bit/s:\n\n");
            std::printf("| item | bytes | line time | CPU | CPU / line time | peak memory after it |\n"
                        "|---|---|---|---|---|---|\n");
            for (const auto& s : screens) {
                const double line = static_cast<double>(s.bytes) * 10 / kLineBitsPerSecond * 1000;
                std::printf("| %s | %zu | %.1f ms | %.2f ms | %.1f %% | %.2f MiB |\n", s.name.c_str(), s.bytes, line,
                            s.cpuMs, line > 0 ? s.cpuMs / line * 100 : 0.0, static_cast<double>(s.hwmKiB) / 1024.0);
            }
        }

        // Carrier loss: the caller's end closed, to the door's exit.
        const auto t0 = Clock::now();
        door->hangUp();
        const auto status = door->waitExit(10s);
        row("carrier loss to exit (" + how.name() + ")", status ? fmt("%.1f ms", msSince(t0)) : "did not exit");
    }

    if (startsOnly || exitsOnly) {
        if (exitsOnly) exitRows(dir, {socketSysop, ptyPlain});
        printTable();
        return 0;
    }

    exitRows(dir, {socketSysop, ptyPlain});
    dir.copyFixture("dropfiles/doorsys_full.sys", "door.sys");

    // The menu with LIVE.GVW at its bound: what a draw costs over one without it.
    {
        std::fprintf(stderr, "menu draw at LIVE.GVW's bound:\n");
        const std::string live = liveAtBound();
        double cpu[2] = {0, 0};
        for (int withLive : {0, 1}) {
            if (withLive) std::ofstream(dir.path() / "LIVE.GVW", std::ios::binary) << live;
            std::unique_ptr<BinaryRunner> door;
            if (reachMenu(door, ptyPlain).menuMs < 0) return 1;
            settle(*door);
            if (withLive && !door->screenShows("Active now")) std::fprintf(stderr, "bench: no Active now line\n");
            cpuPerMenuRound(*door, 3);  // the file read once, caches warm
            cpu[withLive] = cpuPerMenuRound(*door, 30);
            door->kill(SIGTERM);
            door->waitExit(5s);
        }
        std::filesystem::remove(dir.path() / "LIVE.GVW");
        const double draw = std::max(0.0, cpu[1] - cpu[0]);
        row("menu draw with LIVE.GVW at its bound (" + std::to_string(live.size()) + " bytes, 40 storms), over one without",
            fmt("%.3f ms", draw) + fmt(" (item A and back: %.3f ms", cpu[1]) + fmt(" against %.3f ms)", cpu[0]),
            "<= 0.5 ms", "", draw);
    }

    // A caller's terminal that never answers: exec to the opening screen.
    {
        std::fprintf(stderr, "silent terminal:\n");
        const double plain = silentStartMs(ptyPlain, {});
        const double autoCharset = silentStartMs(ptyPlain, {"--charset", "auto"});
        row("a silent terminal, exec to the opening screen, drop file says ANSI (pty)", fmt("%.0f ms", plain),
            "<= 1.2 s", "", plain);
        row("the same with --charset auto (pty)", fmt("%.0f ms", autoCharset), "<= 1.2 s", "", autoCharset);
    }

    // Start-up without /QEMM and without a sysop's terminal: the report's wait is skipped.
    {
        Door plain = ptyPlain;
        plain.qemm = false;
        std::unique_ptr<BinaryRunner> door;
        const auto t0 = Clock::now();
        door = std::make_unique<BinaryRunner>(plain.options());
        double first = -1;
        if (door->readUntil([](std::string_view out) { return !out.empty(); })) first = msSince(t0);
        row("exec to first byte, no /QEMM (pty, no sysop's terminal)", fmt("%.1f ms", first), "<= 100 ms");
        door->kill(SIGTERM);
        door->waitExit(5s);
    }


    for (int n : counts) {
        std::fprintf(stderr, "%d sessions:\n", n);
        // The whole spell: every session draws its status line at the same
        // two seconds of each minute, so a shorter one may miss them all.
        concurrent(dir.str(), n, idleSeconds);
    }

    printTable();
    return 0;
}
