// Pictures of what a caller sees: drives the real door through a session,
// takes the caller's screen (as an independent terminal shows it) at chosen
// moments and writes each as a plain ANSI file, which ansilove turns into a
// PNG (tools/make_screenshots.sh). A second, short session shows what a
// terminal without ANSI is told.
// Usage: galeview_screenshots OUTDIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/binary_runner.h"
#include "support/door_dir.h"

using namespace galeview::testing;
namespace fs = std::filesystem;

namespace {

bool waitFor(BinaryRunner& door, std::string_view text) {
    if (door.waitForScreen(text)) return true;
    std::fprintf(stderr, "screenshots: \"%.*s\" never appeared; the screen was:\n%s\n", static_cast<int>(text.size()),
                 text.data(), door.terminal().dump().c_str());
    return false;
}

// The screen as an ANSI file: every cell with its own colours, rows ended by
// CR LF, rows 1 to 23 (the caller's text area).
std::string ansiOf(const CallerTerminal& t) {
    static const int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour number to ANSI colour
    std::string out = "\x1b[0m";
    for (int r = 1; r <= 23; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const TermCell cell = t.cell(r, c);
            out += "\x1b[0;" + std::string(cell.fg >= 8 ? "1;" : "") + (cell.blink ? "5;" : "") + "3" +
                   std::to_string(kAnsiOf[cell.fg & 7]) + ";4" + std::to_string(kAnsiOf[cell.bg & 7]) + "m";
            out += static_cast<char>(cell.ch == 0 ? ' ' : cell.ch);
        }
        out += "\x1b[0m\r\n";
    }
    return out;
}

void save(const CallerTerminal& screen, const fs::path& dir, const std::string& name) {
    std::ofstream(dir / (name + ".ans"), std::ios::binary) << ansiOf(screen);
    std::printf("%s\n", (dir / (name + ".ans")).c_str());
}

void save(const BinaryRunner& door, const fs::path& dir, const std::string& name) { save(door.terminal(), dir, name); }

// A terminal that never answers the cursor-position request, with a drop file
// that says the caller has no ANSI: the refusal as it stands on the caller's
// screen, taken from what was sent up to its last line (the door clears the
// screen right after it to say goodbye).
bool noAnsiScene(const fs::path& out) {
    DoorDir dir("screenshots-no-ansi");
    dir.copyFixture("dropfiles/doorsys_full.sys", "door.sys");
    std::string drop = dir.read("door.sys");
    const auto graphics = drop.find("\nGR");  // line 20, the graphics mode
    if (graphics == std::string::npos) return false;
    drop.replace(graphics + 1, 2, "NG");
    dir.write("door.sys", drop);
    dir.configure("DOOR.SYS");

    RunOptions o;
    o.args = {"--line", "stdio", "door.cfg"};
    o.workDir = dir.str();
    o.answerCursorQuery = false;
    BinaryRunner door(o);
    const std::string last = "Please call again";
    if (!door.readUntilContains(last, std::chrono::seconds(20))) {
        std::fprintf(stderr, "screenshots: the refusal never came\n");
        return false;
    }
    door.waitExit(std::chrono::seconds(10));
    const std::string& sent = door.output();
    const auto lineEnd = sent.find('\n', sent.find(last));
    CallerTerminal screen;
    screen.feed(sent.substr(0, lineEnd == std::string::npos ? sent.size() : lineEnd + 1));
    save(screen, out, "no-ansi");
    return true;
}

// One step of a scene: type keys, then wait until the screen shows a text.
struct Step {
    std::string keys;
    std::string waitFor;
    std::string picture;  // saved after the wait when not empty
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const fs::path out = fs::absolute(argv[1]);
    fs::create_directories(out);
    DoorDir dir("screenshots");
    dir.copyFixture("dropfiles/doorsys_full.sys", "door.sys");
    dir.configure("DOOR.SYS");

    RunOptions o;
    o.args = {"--line", "stdio", "door.cfg"};
    o.workDir = dir.str();
    BinaryRunner door(o);

    // A step with nothing to wait for gives the door a moment instead.
    const std::vector<Step> steps = {
        {"", "Press (ENTER) to Continue", "opening"},
        {"\r", "DISCLAIMER", ""},
        {"\r", "Use [ or ]", "main-menu"},
        // Track a storm: the caller near Atlanta, a hurricane off Key West moving north-north-west.
        {"c", "(Y/N)", ""},
        {"n", "", ""},
        {"85.60\r", "", ""},
        {"34.54\r", "", ""},
        {"80.00\r", "", ""},
        {"25.00\r", "", ""},
        {"Andrew\r", "", ""},
        {"75\r", "", ""},
        {"12", "South Of East", "alert-screen"},
        {"2", "", "map-with-track"},
        {"\r", "South Of East", ""},
        {"3", "Use [ or ]", ""},
        // A previous storm.
        {"e", "", ""},
        {"KATRINA.05\r", "Press (ENTER) to Continue", "previous-storm"},
        {"\r", "Use [ or ]", ""},
        // Wave heights in kilometres, millibars and km/h.
        {"g", "", ""},
        {"KMK50\r960\r2030\r", "SECONDS", "wave-report"},
        {"\r", "Use [ or ]", ""},
    };
    for (const auto& s : steps) {
        if (!s.keys.empty()) door.write(s.keys);
        if (s.waitFor.empty()) {
            door.readFor(std::chrono::milliseconds(1500));
        } else if (!waitFor(door, s.waitFor)) {
            return 1;
        }
        door.readFor(std::chrono::milliseconds(500));
        if (!s.picture.empty()) save(door, out, s.picture);
    }
    door.write("i");
    door.waitExit(std::chrono::seconds(10));
    return noAnsiScene(out) ? 0 : 1;
}
