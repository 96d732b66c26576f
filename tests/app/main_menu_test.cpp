// The main menu on the fake platform: the lightbar, the letters, Enter on the
// bar, the information screens and the return to the BBS; and the one-colour
// print helpers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/gale.h"
#include "app/main_menu.h"
#include "app/menu_draw.h"
#include "app/text_helpers.h"
#include "doorkit/markup.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::Escaped;
using galeview::testing::FakePlatform;
namespace fs = std::filesystem;

namespace {

// The menu reads its screens from the door's directory: a fresh one with the
// screen fixtures in it.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("galeview-menu-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto& e : fs::directory_iterator(GALEVIEW_FIXTURES "/screens")) fs::copy(e.path(), dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }

private:
    fs::path old_, dir_;
};

// The bytes that print menu item index in fg on bg: items are printed at
// their own row and column, so these bytes are the same wherever they occur.
std::string itemBytes(int index, int fg, int bg) {
    FakePlatform twin;
    app::DrawMenuItem(twin.door, index, fg, bg);
    return twin.line.sent();
}

std::size_t count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

// Runs the menu until the caller hangs up at hangUpMs; what the caller got.
std::string runUntilHangUp(FakePlatform& fp, std::int64_t hangUpMs) {
    fp.line.dropCarrier(hangUpMs);
    app::Gale g{fp.door};
    EXPECT_THROW(app::RunMainMenu(g), doorkit::SessionEnd);
    return fp.line.sent();
}

const std::string kClear = "\x1b[2J";

}  // namespace

TEST_F(MenuTest, BarMovesWithBracketsAndWraps) {
    struct Case {
        const char* name;
        const char* keys;
        int barAt;  // the item the bar was last drawn on (0/4) after the moves
    } cases[] = {
        {"[ from item 1 goes to item 9", "[", 9},
        {"] goes to item 2", "]", 2},
        {"] nine times wraps to item 1", "]]]]]]]]]", 1},
        {"[ then ] comes back to item 1", "[]", 1},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        fp.line.type(c.keys, 1000);
        const std::string sent = runUntilHangUp(fp, 5000);
        const std::string bar = itemBytes(c.barAt, 0, 4);
        EXPECT_NE(sent.rfind(bar), std::string::npos) << c.name;
        // The last bar drawn is the one on barAt: no other item is drawn in 0 on 4 after it.
        for (int i = 1; i <= 9; ++i) {
            if (i == c.barAt) continue;
            const auto other = sent.rfind(itemBytes(i, 0, 4));
            EXPECT_TRUE(other == std::string::npos || other < sent.rfind(bar)) << c.name << " item " << i;
        }
        EXPECT_EQ(count(sent, kClear), 1u) << c.name << ": moving the bar draws no new menu";
    }
}

TEST_F(MenuTest, EnterRunsTheItemUnderTheBarAndTheMenuComesBack) {
    FakePlatform fp;
    fp.line.type("]", 1000);
    fp.line.type("\r", 2000);  // item B: the sysop map, here without a sysop.cfg
    fp.line.type("\r", 3000);  // its introduction's pause
    fp.line.type("\r", 4000);  // the missing file's pause; the menu is drawn again
    const std::string sent = runUntilHangUp(fp, 6000);
    EXPECT_NE(sent.find("Sorry, no SysOp configuration file has been found."), std::string::npos);
    EXPECT_EQ(count(sent, kClear), 3u);  // menu, the red introduction, menu
    // The new menu has its bar on item 1 again, in 8 on 4.
    EXPECT_GT(sent.rfind(itemBytes(1, 8, 4)), sent.rfind(itemBytes(2, 0, 4)));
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
        const std::string sent = runUntilHangUp(fp, 6000);
        const auto screen = sent.find("HURRICANE FREQUENCIES (ANSI)");
        ASSERT_NE(screen, std::string::npos) << c.name;
        EXPECT_NE(sent.find("Press", screen), std::string::npos) << c.name;
        EXPECT_NE(sent.find(itemBytes(1, 8, 4), screen), std::string::npos) << c.name << ": menu drawn again";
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
        fp.line.type("\r", 2000);
        const std::string sent = runUntilHangUp(fp, 5000);
        const auto screen = sent.find(c.text);
        ASSERT_NE(screen, std::string::npos) << c.key;
        EXPECT_NE(sent.find(itemBytes(1, 8, 4), screen), std::string::npos) << c.key;
    }
}

TEST_F(MenuTest, OtherKeysAskAgainWithoutRedrawing) {
    FakePlatform fp;
    fp.door.in.ArrowKeys = 0;  // the menu sets it itself
    fp.line.type("5x!\x1b[A\x1b[D", 1000);
    const std::string sent = runUntilHangUp(fp, 5000);
    EXPECT_EQ(count(sent, kClear), 1u);
    EXPECT_EQ(fp.door.in.ArrowKeys, 1);
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(sent.find(itemBytes(i, 0, 4)), std::string::npos) << "bar on item " << i;
}

TEST_F(MenuTest, ItemIReturnsToTheBbs) {
    for (const char* keys : {"i", "I", "[\r"}) {
        FakePlatform fp;
        fp.line.type(keys, 1000);
        app::Gale g{fp.door};
        try {
            app::RunMainMenu(g);
        } catch (const doorkit::SessionEnd& end) {
            EXPECT_EQ(end.exitCode, 0) << keys;
        }
        EXPECT_EQ(fp.door.session.AnsiOn, 0) << keys;
        EXPECT_FALSE(fp.line.isOpen()) << keys;
        EXPECT_TRUE(fp.line.sent().ends_with(kClear)) << Escaped(fp.line.sent().substr(fp.line.sent().size() - 20));
    }
}

TEST_F(MenuTest, IdleMenuWaitsInsteadOfPolling) {
    FakePlatform fp;
    runUntilHangUp(fp, 30'000);
    EXPECT_GE(fp.waiter.waits(), 25);
    EXPECT_LE(fp.waiter.waits(), 70);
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
