// The main menu on the fake platform: the lightbar, the letters, Enter on the
// bar, the information screens and the return to the BBS; and the one-colour
// print helpers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>
#include <utility>

#include "app/gale.h"
#include "app/main_menu.h"
#include "app/text_helpers.h"
#include "support/caller_terminal.h"
#include "support/door_dir_test.h"
#include "support/fake_platform.h"
#include "support/text_util.h"

using namespace galeview;
using galeview::testing::Escaped;
using galeview::testing::FakePlatform;
namespace fs = std::filesystem;

namespace {

// The menu reads its screens from the door's directory: a fresh one with the
// screen fixtures in it.
class MenuTest : public galeview::testing::DoorDirTest {
protected:
    void SetUp() override {
        DoorDirTest::SetUp();
        copyFixtures("screens");
    }
};

// The colours the caller's terminal shows at the start of menu item index.
std::pair<int, int> itemColours(const galeview::testing::CallerTerminal& term, int index) {
    const auto c = term.cell(6 + index, 26);
    return {c.fg, c.bg};
}

// The item the caller sees under the bar (background red), or 0.
int barItem(const galeview::testing::CallerTerminal& term) {
    int at = 0;
    for (int i = 1; i <= 9; ++i) {
        if (itemColours(term, i).second == 4) {
            if (at != 0) return -1;  // two bars
            at = i;
        }
    }
    return at;
}

// Runs the menu until the caller hangs up at hangUpMs; what the caller got
// (nothing more reaches the caller after the hang-up, so the terminal shows
// the screen as it was then).
std::string runUntilHangUp(FakePlatform& fp, std::int64_t hangUpMs, galeview::testing::CallerTerminal* term = nullptr) {
    fp.line.dropCarrier(hangUpMs);
    app::Gale g{fp.door};
    EXPECT_THROW(app::RunMainMenu(g), doorkit::SessionEnd);
    if (term != nullptr) term->feed(fp.line.sent());
    return fp.line.sent();
}

const std::string kClear = "\x1b[2J\x1b[H";

}  // namespace

TEST_F(MenuTest, BarMovesWithBracketsAndTheCallersCursorKeys) {
    const std::string nul(1, '\0');
    struct Case {
        const char* name;
        std::string keys;
        std::string sysopKey;
        int barAt;
        std::pair<int, int> barColours;  // 8 on 4 as drawn, 0 on 4 after a move
    } cases[] = {
        {"as drawn", "", "", 1, {8, 4}},
        {"[ from item 1 goes to item 9", "[", "", 9, {0, 4}},
        {"] goes to item 2", "]", "", 2, {0, 4}},
        {"] nine times wraps to item 1", "]]]]]]]]]", "", 1, {0, 4}},
        {"[ then ] comes back to item 1", "[]", "", 1, {0, 4}},
        {"caller's ESC [ B goes to item 2", "\x1b[B", "", 2, {0, 4}},
        {"caller's ESC O A goes to item 9", "\x1bOA", "", 9, {0, 4}},
        {"caller's NUL 80 and NUL 80", nul + "P" + nul + "P", "", 3, {0, 4}},
        {"caller's NUL 72", nul + "H", "", 9, {0, 4}},
        {"caller's left and right do nothing", "\x1b[C\x1b[D", "", 1, {8, 4}},
        {"sysop's Down is no bar key", "", nul + "P", 1, {8, 4}},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        if (!c.keys.empty()) fp.line.type(c.keys, 1000);
        if (!c.sysopKey.empty()) fp.console.press(c.sysopKey, 1000);
        galeview::testing::CallerTerminal term;
        const std::string sent = runUntilHangUp(fp, 5000, &term);
        EXPECT_EQ(barItem(term), c.barAt) << c.name << "\n" << term.dump();
        EXPECT_EQ(itemColours(term, c.barAt), c.barColours) << c.name;
        EXPECT_EQ(itemColours(term, c.barAt == 1 ? 2 : 1), (std::pair<int, int>{12, 0})) << c.name;
        EXPECT_EQ(galeview::testing::CountOf(sent, kClear), 1u) << c.name << ": moving the bar draws no new menu";
    }
}

TEST_F(MenuTest, EnterRunsTheItemUnderTheBarAndTheMenuComesBack) {
    FakePlatform fp;
    fp.line.type("]", 1000);
    // Item B: the sysop map, here without a sysop.cfg. A move of the bar is
    // no answer, so an Enter right after it is not dropped as its own.
    fp.line.type("\r", 2000);
    fp.line.type("\r", 3000);  // its introduction's pause
    fp.line.type("\r", 4000);  // the missing file's pause; the menu is drawn again
    galeview::testing::CallerTerminal term;
    const std::string sent = runUntilHangUp(fp, 6000, &term);
    EXPECT_NE(sent.find("Sorry, no SysOp configuration file has been found."), std::string::npos);
    EXPECT_EQ(galeview::testing::CountOf(sent, kClear), 3u);  // menu, the red introduction, menu
    // The new menu has its bar on item 1 again, in 8 on 4.
    EXPECT_EQ(barItem(term), 1) << term.dump();
    EXPECT_EQ(itemColours(term, 1), (std::pair<int, int>{8, 4}));
}

TEST_F(MenuTest, FrequenciesScreenAndBack) {
    struct Case {
        const char* name;
        const char* callerKeys;
        const char* sysopKey;
    } cases[] = {
        {"caller's h", "h", ""},
        {"caller's capital H is a letter, not a cursor key", "H", ""},
        {"Enter on item 8", "[[\r", ""},
        {"sysop's H", "", "H"},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        if (*c.callerKeys) fp.line.type(c.callerKeys, 1000);
        if (*c.sysopKey) fp.console.press(c.sysopKey, 1000);
        fp.line.type("\r", 3000);  // ends the screen's Enter pause
        galeview::testing::CallerTerminal term;
        const std::string sent = runUntilHangUp(fp, 6000, &term);
        const auto screen = sent.find("HURRICANE FREQUENCIES (ANSI)");
        ASSERT_NE(screen, std::string::npos) << c.name;
        EXPECT_NE(sent.find("Press", screen), std::string::npos) << c.name;
        EXPECT_GT(sent.rfind(kClear), screen) << c.name << ": menu drawn again";
        EXPECT_EQ(barItem(term), 1) << c.name << "\n" << term.dump();
    }
}

TEST_F(MenuTest, CityAndSafetyScreens) {
    struct Case { const char* key; const char* text; } cases[] = {
        {"a", "CITY CO-ORDINATES"},
        {"d", "SAFETY RULES"},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        fp.line.type(c.key, 1000);
        fp.line.type("\r", 3000);  // the pause, once the letter's own Enter is past
        galeview::testing::CallerTerminal term;
        const std::string sent = runUntilHangUp(fp, 5000, &term);
        const auto screen = sent.find(c.text);
        ASSERT_NE(screen, std::string::npos) << c.key;
        EXPECT_GT(sent.rfind(kClear), screen) << c.key << ": menu drawn again";
        EXPECT_EQ(barItem(term), 1) << c.key << "\n" << term.dump();
    }
}

// Item D on a terminal that leaves its cursor in place on ESC [ 2 J: the
// first page still starts on row 1, and the pager's prompt on row 23 covers
// none of its 21 lines.
TEST_F(MenuTest, SafetyPageStartsAtTheTopOfATerminalThatDoesNotHomeOnClear) {
    for (const auto& e : fs::directory_iterator(dir()))
        if (e.path().filename() == "SAFETY.ans") fs::remove(e.path());
    fs::copy_file(fs::path(GALEVIEW_DATA_DIR) / "safety.ans", dir() / "safety.ans");
    std::vector<std::string> lines;
    {
        std::istringstream file(slurp(dir() / "safety.ans"));
        for (std::string line; lines.size() < 21 && std::getline(file, line);)
            lines.push_back(galeview::testing::PlainText(line.substr(0, line.find('\r'))));
    }
    FakePlatform fp;
    fp.line.type("d", 1000);
    galeview::testing::CallerTerminal term;
    term.setHomeOnClear(false);
    runUntilHangUp(fp, 4000, &term);  // hangs up at the first page's prompt
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        EXPECT_EQ(term.rowText(row).substr(0, lines[i].size()), lines[i]) << "row " << row << "\n" << term.dump();
    }
    EXPECT_NE(term.rowText(23).find("Continue"), std::string::npos) << term.dump();
}

TEST_F(MenuTest, OtherKeysAskAgainWithoutRedrawing) {
    FakePlatform fp;
    fp.door.in.ArrowKeys = 0;  // the menu sets it itself
    fp.line.type("5x!\x1b[D\x1b[C", 1000);
    galeview::testing::CallerTerminal term;
    const std::string sent = runUntilHangUp(fp, 5000, &term);
    EXPECT_EQ(galeview::testing::CountOf(sent, kClear), 1u);
    EXPECT_EQ(fp.door.in.ArrowKeys, 1);
    EXPECT_EQ(barItem(term), 1);
    EXPECT_EQ(itemColours(term, 1), (std::pair<int, int>{8, 4}));
}

// Keys that mean nothing at the menu change nothing on the screen, and a
// stream of them gets no stream of output back: at most a line break, in one
// burst or one key at a time.
TEST_F(MenuTest, KeysThatMeanNothingCostNoOutput) {
    auto menuOnly = [](FakePlatform& fp) {
        galeview::testing::CallerTerminal term;
        runUntilHangUp(fp, 60'000, &term);
        return std::pair{fp.line.sent().size(), term.dump()};
    };
    FakePlatform quiet;
    const auto [quietBytes, quietScreen] = menuOnly(quiet);
    for (bool oneAtATime : {false, true}) {
        FakePlatform fp;
        const std::string keys(2000, 'x');
        if (oneAtATime) {
            for (int i = 0; i < 200; ++i) fp.line.type("x5", 1000 + 100 * i);
        } else {
            fp.line.type(keys, 1000);
        }
        const auto [bytes, screen] = menuOnly(fp);
        EXPECT_LE(bytes, quietBytes + 2) << oneAtATime;
        // The caller's screen is the menu as drawn, but for the cursor's place.
        auto withoutCursor = [](std::string s) { return s.substr(0, s.find("cursor")); };
        EXPECT_EQ(withoutCursor(screen), withoutCursor(quietScreen)) << oneAtATime;
    }
}

TEST_F(MenuTest, ItemIReturnsToTheBbs) {
    for (const char* keys : {"i", "I", "[\r"}) {
        FakePlatform fp;
        fp.door.session.DoorTitle = "Thornfield's Galeview ";
        fp.line.type(keys, 1000);
        app::Gale g{fp.door};
        try {
            app::RunMainMenu(g);
        } catch (const doorkit::SessionEnd& end) {
            EXPECT_EQ(end.exitCode, 0) << keys;
        }
        EXPECT_EQ(fp.door.session.AnsiOn, 0) << keys;
        EXPECT_FALSE(fp.line.isOpen()) << keys;
        // Cleared, and from there on (the farewell) nothing with ANSI.
        const std::string& sent = fp.line.sent();
        const auto clear = sent.rfind(kClear);
        ASSERT_NE(clear, std::string::npos) << keys;
        const std::string after = sent.substr(clear + kClear.size());
        EXPECT_EQ(after.find('\x1b'), std::string::npos) << Escaped(after);
        EXPECT_NE(after.find("reloads."), std::string::npos) << Escaped(after);
    }
}

// Four idle minutes at the menu: the door sleeps from one thing to do to the
// next (the status line's ticks every 30 seconds, the line-reset windows at
// 50 and 110 idle seconds) instead of waking every second, and the status
// line still shows each minute of the clock.
TEST_F(MenuTest, IdleMenuSleepsUntilItsNextDeadline) {
    FakePlatform fp;
    std::vector<std::string> clockShown;
    fp.console.watch = [&](const screen::TextScreen& s) {
        const std::string shown = s.rowText(25).substr(74, 5);
        if (clockShown.empty() || clockShown.back() != shown) clockShown.push_back(shown);
    };
    runUntilHangUp(fp, 240'000);
    EXPECT_GE(fp.waiter.waits(), 8);
    EXPECT_LE(fp.waiter.waits(), 16);  // a wait every second would be 240
    EXPECT_EQ(clockShown, (std::vector<std::string>{"12:00", "12:01", "12:02", "12:03", "12:04"}));
    EXPECT_GE(fp.line.opens(), 2);  // the line was reset in its idle windows
}

TEST(FrequencyScreen, PlainTerminalGetsThePlainFile) {
    FakePlatform fp;
    const auto old = fs::current_path();
    fs::current_path(GALEVIEW_FIXTURES "/screens");
    fp.door.session.AnsiOn = 0;
    fp.line.type("\r", 1000);
    app::Gale g{fp.door};
    app::FrequencyScreen(g);
    fs::current_path(old);
    EXPECT_NE(fp.line.sent().find("(PLAIN)"), std::string::npos);
    EXPECT_EQ(fp.line.sent().find("(ANSI)"), std::string::npos);
}

TEST(ShowMsg, MsgBreakZeroHoldsForOnePrint) {
    FakePlatform fp;
    fp.door.session.AnsiOn = 0;  // plain text, so the line breaks are easy to see
    app::Gale g{fp.door};
    EXPECT_EQ(g.MsgBreak, 0);
    g.MsgText = "one";
    app::ShowMsg(g, 8);
    g.MsgText = " two";
    app::ShowMsg(g, 3);
    g.MsgText = "three";
    app::ShowMsg(g, 14);
    EXPECT_EQ(Escaped(fp.line.sent()), Escaped("one two\r\nthree\r\n"));
    EXPECT_EQ(g.MsgBreak, 1);
}

TEST(AskAnswer, TimesOutAfterThreeMinutesAndTakesEmptyAnswers) {
    FakePlatform fp;
    app::Gale g{fp.door};
    fp.line.type("\r", 1000);
    app::AskAnswer(g);
    EXPECT_EQ(fp.door.in.LastKey, "");
    app::AskAnswer(g);
    EXPECT_EQ(fp.door.in.LastKey, "-1");
    EXPECT_EQ(fp.door.ClockSeconds(), 12 * 3600 + 1 + 181);
}
