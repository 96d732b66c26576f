// The sysop's terminal on a real terminal: the demo program draws a known
// screen through CursesConsole inside a detached tmux session; the test reads
// the pane back (text and colours), types keys and reads the demo's key log.
#include "platform/posix/curses_console.h"
#include "support/tmux_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace galeview::platform {
namespace {

using galeview::testing::TmuxSession;
std::string Quote(const std::string& s) { return TmuxSession::Quote(s); }

// Waits for a condition in short steps, up to a generous bound.
bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// One cell of the pane as tmux reports it: the glyph (UTF-8) and its
// colours as terminal colour numbers (-1 default; bold folds into bright).
struct PaneCell {
    std::string glyph;
    int fg = -1, bg = -1;
    bool blink = false;
    bool reverse = false;
};

struct SgrState {
    int fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false;
};

// Applies one SGR sequence's parameters (ECMA-48 8.3.117) as tmux writes them.
void ApplySgr(SgrState& st, const std::string& params) {
    std::vector<int> p;
    std::stringstream ss(params);
    for (std::string part; std::getline(ss, part, ';');) p.push_back(part.empty() ? 0 : std::stoi(part));
    if (p.empty()) p.push_back(0);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int n = p[i];
        if (n == 0) st = SgrState{};
        else if (n == 1) st.bold = true;
        else if (n == 22) st.bold = false;
        else if (n == 5) st.blink = true;
        else if (n == 25) st.blink = false;
        else if (n == 7) st.reverse = true;
        else if (n == 27) st.reverse = false;
        else if (n >= 30 && n <= 37) st.fg = n - 30;
        else if (n >= 90 && n <= 97) st.fg = n - 90 + 8;
        else if (n == 39) st.fg = -1;
        else if (n >= 40 && n <= 47) st.bg = n - 40;
        else if (n >= 100 && n <= 107) st.bg = n - 100 + 8;
        else if (n == 49) st.bg = -1;
        else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5) {
            (n == 38 ? st.fg : st.bg) = p[i + 2];
            i += 2;
        }
    }
}

// The rows of `tmux capture-pane -p -e -N`, cell by cell.
std::vector<std::vector<PaneCell>> ParsePane(const std::string& text) {
    std::vector<std::vector<PaneCell>> rows(1);
    SgrState st;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '\n') {
            rows.emplace_back();
            ++i;
        } else if (ch == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
            if (end < text.size() && text[end] == 'm') ApplySgr(st, text.substr(i + 2, end - i - 2));
            i = end + 1;
        } else {
            std::size_t len = ch < 0x80 ? 1 : ch < 0xE0 ? 2 : ch < 0xF0 ? 3 : 4;
            PaneCell c{text.substr(i, len), st.fg, st.bg, st.blink, st.reverse};
            if (st.bold && c.fg >= 0 && c.fg < 8) c.fg += 8;
            rows.back().push_back(c);
            i += len;
        }
    }
    return rows;
}

bool HaveTmux() { return TmuxSession::Available(); }

// The pane with its colours.
std::vector<std::vector<PaneCell>> Capture(const TmuxSession& t) { return ParsePane(t.run("capture-pane -p -e -N -t demo")); }

// The text of columns from..to (1-based) of a row of the pane.
std::string Span(const std::vector<std::vector<PaneCell>>& pane, int row, int from, int to) {
    std::string s;
    if (row > static_cast<int>(pane.size())) return s;
    const auto& r = pane[static_cast<std::size_t>(row - 1)];
    for (int c = from; c <= to && c <= static_cast<int>(r.size()); ++c) s += r[static_cast<std::size_t>(c - 1)].glyph;
    return s;
}

struct Colours {
    int fg, bg;
    bool blink;
    bool operator==(const Colours&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Colours& c) {
    return os << "fg " << c.fg << " bg " << c.bg << (c.blink ? " blink" : "");
}
Colours At(const std::vector<std::vector<PaneCell>>& pane, int row, int col) {
    if (row > static_cast<int>(pane.size()) || col > static_cast<int>(pane[static_cast<std::size_t>(row - 1)].size()))
        return {-2, -2, false};
    const PaneCell& c = pane[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
    return {c.fg, c.bg, c.blink};
}

// PC colours of the demo's screen as terminal colours (blue and red swap
// places; bright = +8, whether the terminal has 16 colours or uses bold).
void ExpectDemoColours(const std::vector<std::vector<PaneCell>>& pane) {
    EXPECT_EQ(At(pane, 1, 1), (Colours{15, 4, false}));   // white on blue
    EXPECT_EQ(At(pane, 2, 1), (Colours{7, 0, false}));    // a blank: grey on black, not the default
    EXPECT_EQ(At(pane, 3, 5), (Colours{11, 0, false}));   // yellow frame
    EXPECT_EQ(At(pane, 5, 7), (Colours{10, 0, false}));   // light green
    EXPECT_EQ(At(pane, 5, 20), (Colours{9, 0, true}));    // blinking light red
    EXPECT_EQ(At(pane, 5, 30), (Colours{2, 1, false}));   // green on red
    EXPECT_EQ(At(pane, 24, 80), (Colours{0, 7, false}));  // black on grey
}

int LinesOf(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

class CursesConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
        char dir[] = "/tmp/galeview-console-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
        log_ = dir_ + "/keys.log";
    }
    void TearDown() override {
        if (!dir_.empty()) {
            std::remove(log_.c_str());
            ::rmdir(dir_.c_str());
        }
    }
    // The demo under a terminal description and no locale of its own (and
    // under the emulator of a cross build).
    std::string demo(const std::string& term, const std::string& tty = "") const {
        const std::string emulator = GALEVIEW_EMULATOR;
        const std::string program = (emulator.empty() ? "" : Quote(emulator) + " ") + Quote(CURSES_CONSOLE_DEMO);
        return "env -u LC_ALL -u LANG -u LC_CTYPE TERM=" + term + " " + program + " " + Quote(log_) +
               (tty.empty() ? "" : " " + Quote(tty)) + "; echo exit=$? >>" + Quote(log_);
    }
    std::string log() const { return ReadFile(log_); }
    bool logged(const std::string& line) const { return log().find(line + "\n") != std::string::npos; }

    std::string dir_, log_;
};

TEST_F(CursesConsoleTest, ShowsTheScreenReadsPcKeysAndRestoresTheTerminal) {
    TmuxSession tmux(80, 25, demo("tmux-256color"));
    ASSERT_TRUE(Eventually([&] { return logged("ready") && tmux.text().find("Status row") != std::string::npos; }))
        << log() << tmux.text();

    auto pane = Capture(tmux);
    EXPECT_EQ(Span(pane, 1, 1, 21), "Galeview console demo");
    EXPECT_EQ(Span(pane, 3, 5, 7), "╔══");
    EXPECT_EQ(Span(pane, 3, 39, 40), "═╗");
    EXPECT_EQ(Span(pane, 5, 5, 11), "║ Café ");
    EXPECT_EQ(Span(pane, 7, 5, 5), "╚");
    EXPECT_EQ(Span(pane, 24, 1, 10), "Status row");
    EXPECT_EQ(Span(pane, 25, 80, 80), "Z");  // the bottom-right cell, without a scroll
    ExpectDemoColours(pane);

    // Each key is sent alone and logged before the next, so Esc stays alone.
    struct KeyCase {
        const char* send;
        const char* logged;
    };
    const KeyCase cases[] = {
        {"Up", "00 48"},   {"F10", "00 44"},  {"M-x", "00 2d"}, {"M-n", "00 31"},  {"Home", "00 47"},
        {"DC", "00 53"},   {"NPage", "00 51"}, {"BSpace", "08"}, {"Enter", "0d"},   {"-l é", "82"},
        {"Escape", "1b"},
    };
    int expected = LinesOf(log());
    for (const auto& k : cases) {
        tmux.keys(k.send);
        ++expected;
        ASSERT_TRUE(Eventually([&] { return LinesOf(log()) >= expected; })) << k.send << "\n" << log();
        const std::string all = log();
        const std::size_t last = all.rfind('\n', all.size() - 2);
        EXPECT_EQ(all.substr(last + 1, all.size() - last - 2), k.logged) << k.send;
    }
    // The demo shows the last key on row 10: only that row changed.
    EXPECT_TRUE(Eventually([&] { return Span(Capture(tmux), 10, 1, 7) == "Key: 1b"; })) << tmux.text();

    // A shell: the terminal is handed back, then everything is redrawn.
    tmux.keys("s");
    ASSERT_TRUE(Eventually([&] { return logged("suspended"); })) << log();
    ASSERT_TRUE(Eventually([&] { return tmux.text().find("SHELL") != std::string::npos; })) << tmux.text();
    EXPECT_EQ(tmux.text().find("╔"), std::string::npos) << tmux.text();
    tmux.keys("exit Enter");
    ASSERT_TRUE(Eventually([&] { return logged("resumed"); })) << log();
    ASSERT_TRUE(Eventually([&] { return Span(Capture(tmux), 3, 5, 5) == "╔"; })) << tmux.text();
    pane = Capture(tmux);
    EXPECT_EQ(Span(pane, 10, 1, 7), "Key: 73");
    EXPECT_EQ(At(pane, 5, 20), (Colours{9, 0, true}));

    tmux.keys("q");
    ASSERT_TRUE(Eventually([&] { return logged("bye\nexit=0"); })) << log();
    EXPECT_EQ(tmux.text().find("╔"), std::string::npos) << "the terminal's own screen is back\n" << tmux.text();
}

TEST_F(CursesConsoleTest, SmallTerminalShowsWhatFitsAndGrowsOnResize) {
    TmuxSession tmux(40, 10, demo("screen-256color", "/dev/tty"));
    ASSERT_TRUE(Eventually([&] { return logged("ready") && tmux.text().find("Caf") != std::string::npos; }))
        << log() << tmux.text();
    auto pane = Capture(tmux);
    EXPECT_EQ(Span(pane, 1, 1, 21), "Galeview console demo");
    EXPECT_EQ(Span(pane, 3, 40, 40), "╗");
    EXPECT_EQ(Span(pane, 5, 5, 11), "║ Café ");
    EXPECT_EQ(tmux.text().find("Status row"), std::string::npos);

    tmux.run("resize-window -t demo -x 80 -y 25");
    ASSERT_TRUE(Eventually([&] { return Span(Capture(tmux), 24, 1, 10) == "Status row"; })) << tmux.text();
    EXPECT_EQ(Span(Capture(tmux), 25, 80, 80), "Z");

    tmux.keys("q");
    EXPECT_TRUE(Eventually([&] { return logged("bye\nexit=0"); })) << log();
}

// Fewer colours: 8 colours and 64 pairs (bright by bold), or none at all
// (bright by bold, coloured backgrounds reversed).
TEST_F(CursesConsoleTest, FallsBackOnTerminalsWithFewerColours) {
    for (const std::string term : {"screen", "vt100"}) {
        SCOPED_TRACE(term);
        std::remove(log_.c_str());
        TmuxSession tmux(80, 25, demo(term));
        ASSERT_TRUE(Eventually([&] { return logged("ready") && tmux.text().find("Status row") != std::string::npos; }))
            << log() << tmux.text();
        const auto pane = Capture(tmux);
        EXPECT_EQ(Span(pane, 5, 5, 11), "║ Café ");
        if (term == "screen") {
            ExpectDemoColours(pane);
        } else {
            ASSERT_GE(pane.size(), 25u);
            ASSERT_GE(pane[23].size(), 80u);
            const auto cell = [&](int row, int col) { return pane[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)]; };
            EXPECT_TRUE(cell(1, 1).reverse);
            EXPECT_TRUE(cell(5, 20).blink);
            EXPECT_EQ(cell(5, 20).fg, -1);  // no colours at all
            EXPECT_FALSE(cell(5, 7).reverse);
            EXPECT_TRUE(cell(24, 1).reverse);
        }
        tmux.keys("q");
        EXPECT_TRUE(Eventually([&] { return logged("bye\nexit=0"); })) << log();
    }
}

TEST(CursesConsole, UnknownTerminalIsAnError) {
    std::FILE* in = std::fopen("/dev/null", "r");
    std::FILE* out = std::fopen("/dev/null", "w");
    ASSERT_TRUE(in && out);
    EXPECT_THROW(CursesConsole(in, out, "no-such-terminal-type"), std::runtime_error);
    EXPECT_THROW(CursesConsole("/nonexistent/tty"), std::runtime_error);
    std::fclose(in);
    std::fclose(out);
}

}  // namespace
}  // namespace galeview::platform
