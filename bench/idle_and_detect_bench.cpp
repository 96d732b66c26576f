// Figures for a caller session of the real binary on a pseudo-terminal:
//   - how long the caller waits for the first byte, with no sysop's terminal
//     and no /QEMM (the start-up report is not paused for then);
//   - how long ANSI detection takes against a terminal that answers at once
//     (from the start of the door to its opening screen, and from the
//     cursor query to the next byte the door sends);
//   - how much CPU time the door uses while it waits 30 seconds at the menu;
//   - what --charset auto adds to the start: from the start of the door to
//     its opening screen for a UTF-8 and a CP437 terminal, beside cp437.
// Usage: idle_and_detect_bench [idle-seconds]   (default 30)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/binary_runner.h"
#include "support/door_dir.h"

using namespace galeview::testing;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// From the start of the door to its opening screen, with this charset and terminal.
double startToOpening(const DoorDir& dir, const char* charset, bool utf8Terminal) {
    RunOptions o;
    o.args = {"--line", "stdio", "--charset", charset, "door.cfg"};
    o.workDir = dir.str();
    o.utf8Terminal = utf8Terminal;
    const auto started = Clock::now();
    BinaryRunner door(o);
    door.waitForScreen("Press (ENTER) to Continue");
    return ms(Clock::now() - started);
}

}  // namespace

int main(int argc, char** argv) {
    const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 30;
    DoorDir dir("bench");
    dir.copyFixture("dropfiles/doorsys_full.sys", "door.sys");
    dir.configure("DOOR.SYS");

    RunOptions o;
    o.args = {"--line", "stdio", "door.cfg"};
    o.workDir = dir.str();
    const auto started = Clock::now();
    BinaryRunner door(o);

    door.readUntil([](std::string_view out) { return !out.empty(); });
    std::printf("first byte to the caller: %.1f ms after start\n", ms(Clock::now() - started));

    // The query, then the first byte after the answer.
    door.readUntil([](std::string_view out) { return out.find("\x1b[6n") != std::string_view::npos; });
    const auto asked = Clock::now();
    const std::size_t before = door.output().size();
    door.readUntil([&](std::string_view out) { return out.size() > before; });
    const auto answered = Clock::now();
    door.waitForScreen("Press (ENTER) to Continue");
    const auto opening = Clock::now();
    std::printf("ansi detection: query to next output %.1f ms; start to opening screen %.1f ms\n",
                ms(answered - asked), ms(opening - started));

    door.write("\r");
    door.waitForScreen("DISCLAIMER");
    door.waitForScreen("Press (ENTER) to Continue");
    door.write("\r");
    door.waitForScreen("Use [ or ]");

    const auto cpuBefore = door.cpuTime();
    const auto idleStart = Clock::now();
    door.readFor(std::chrono::seconds(idleSeconds));
    const auto cpuAfter = door.cpuTime();
    const double wall = ms(Clock::now() - idleStart) / 1000.0;
    const double cpu = std::chrono::duration<double, std::milli>(cpuAfter - cpuBefore).count();
    std::printf("idle at the menu: %.1f s wall, %.2f ms CPU (%.4f%% of one core; the count has 10 ms steps)\n", wall, cpu,
                cpu / (wall * 10.0));

    door.write("i");
    door.waitExit(std::chrono::seconds(10));

    std::printf("start to opening screen: cp437 %.1f ms; auto, UTF-8 terminal %.1f ms; auto, CP437 terminal %.1f ms\n",
                startToOpening(dir, "cp437", false), startToOpening(dir, "auto", true), startToOpening(dir, "auto", false));
    return 0;
}
