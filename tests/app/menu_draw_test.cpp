// The drawn main menu as the caller's terminal shows it and as the sysop's
// screen holds it: the frame, its title and shadow, the rules either side of
// it, the nine items and the highlight bar.
#include <gtest/gtest.h>

#include <vector>

#include "app/menu_draw.h"
#include "screen/ansi_device.h"
#include "support/caller_terminal.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::CallerTerminal;
using galeview::testing::FakePlatform;

namespace {

// A cell as it must show: character, foreground, background.
struct Want {
    int row, col;
    int ch, fg, bg;
};

// Items 2-9 print as "[X] text" in light red with the letter in yellow.
std::string plainItem(int i) {
    std::string s = app::kMenuItems[static_cast<std::size_t>(i - 1)];
    s.erase(1, 1);
    s.erase(2, 1);
    return s;
}

std::vector<Want> expectedCells(bool withShadow) {
    std::vector<Want> w;
    // Corners and sides of the double frame, dark grey.
    for (auto [r, c, ch] : {std::tuple{4, 23, 201}, {4, 57, 187}, {19, 23, 200}, {19, 57, 188}, {4, 24, 205},
                            {19, 40, 205}, {5, 23, 186}, {18, 57, 186}})
        w.push_back({r, c, ch, 8, 0});
    // The title between its two pieces, light red, centred in the top border.
    w.push_back({4, 34, 181, 8, 0});
    for (int k = 0; k < 11; ++k) w.push_back({4, 35 + k, static_cast<unsigned char>(" Main Menu "[k]), 12, 0});
    w.push_back({4, 46, 198, 8, 0});
    w.push_back({4, 56, 205, 8, 0});
    // The rules: double lines in light red, left of the frame and right of its shadow.
    for (auto [r, first, last] : {std::tuple{7, 5, 74}, {12, 10, 69}, {17, 15, 64}}) {
        w.push_back({r, first, 205, 12, 0});
        w.push_back({r, 22, 205, 12, 0});
        w.push_back({r, 60, 205, 12, 0});
        w.push_back({r, last, 205, 12, 0});
        w.push_back({r, first - 1, ' ', -1, 0});
        w.push_back({r, last + 1, ' ', -1, 0});
    }
    // Inside the frame the rules are covered by the fill.
    for (auto [r, c] : {std::pair{12, 24}, {12, 56}, {17, 30}, {7, 25}}) w.push_back({r, c, ' ', -1, 0});
    // Items 2-9 in light red with the letter in yellow.
    for (int i = 2; i <= 9; ++i) {
        w.push_back({6 + i, 26, '[', 12, 0});
        w.push_back({6 + i, 27, 'A' + i - 1, 14, 0});
        w.push_back({6 + i, 28, ']', 12, 0});
        w.push_back({6 + i, 30, plainItem(i)[4], 12, 0});
    }
    // The highlight bar on item 1: dark grey on red, the letter yellow on red.
    w.push_back({7, 26, '[', 8, 4});
    w.push_back({7, 27, 'A', 14, 4});
    w.push_back({7, 28, ']', 8, 4});
    w.push_back({7, 51, 's', 8, 4});
    w.push_back({7, 52, ' ', -1, 0});
    if (withShadow) {
        // The shadow keeps what was there, darker: the rules' light red turns
        // red, blanks (bright white on black after the clear) turn light grey.
        for (int r : {7, 12, 17}) {
            w.push_back({r, 58, 205, 4, 0});
            w.push_back({r, 59, 205, 4, 0});
        }
        w.push_back({5, 58, ' ', 7, 0});
        w.push_back({19, 59, ' ', 7, 0});
        w.push_back({20, 25, ' ', 7, 0});
        w.push_back({20, 59, ' ', 7, 0});
    }
    return w;
}

// Until the local ANSI device interprets sequences, the local screen (and so
// the shadow, which is read back from it) cannot be checked.
bool localDeviceRendersAnsi() {
    screen::TextScreen s;
    screen::AnsiDevice dev(s);
    dev.write("\x1b[2;3fX");
    return s.cell(2, 3).ch == 'X';
}

}  // namespace

TEST(MainMenu, SetsArrowKeysAndHighlightsItemOne) {
    FakePlatform fp;
    int index = 7;
    app::DrawMainMenu(fp.door, index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(fp.door.in.ArrowKeys, 1);
    // The cursor state ends below the highlighted item.
    EXPECT_EQ(fp.door.con.CursorRow, 8);
    EXPECT_EQ(fp.door.con.CursorCol, 1);
}

TEST(MainMenu, AsTheCallerSeesIt) {
    FakePlatform fp;
    int index = 0;
    app::DrawMainMenu(fp.door, index);
    CallerTerminal t;
    t.feed(fp.line.sent());
    for (const auto& w : expectedCells(localDeviceRendersAnsi())) {
        const auto c = t.cell(w.row, w.col);
        EXPECT_EQ(c.ch, w.ch) << w.row << "," << w.col << "\n" << t.dump();
        if (w.fg >= 0) {
            EXPECT_EQ(c.fg, w.fg) << w.row << "," << w.col;
        }
        EXPECT_EQ(c.bg, w.bg) << w.row << "," << w.col;
    }
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(t.rowText(6 + i).substr(25, plainItem(i).size()), plainItem(i)) << i;
}

TEST(MainMenu, OnTheSysopsScreen) {
    if (!localDeviceRendersAnsi()) GTEST_SKIP() << "the local ANSI device does not interpret sequences yet";
    FakePlatform fp;
    int index = 0;
    app::DrawMainMenu(fp.door, index);
    const auto& s = fp.door.screen;
    for (const auto& w : expectedCells(true)) {
        const auto c = s.cell(w.row, w.col);
        EXPECT_EQ(c.ch, w.ch) << w.row << "," << w.col << "\n" << s.dump();
        if (w.fg >= 0) {
            EXPECT_EQ(c.attr & 15, w.fg) << w.row << "," << w.col;
        }
        EXPECT_EQ(c.attr >> 4 & 7, w.bg) << w.row << "," << w.col;
    }
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(s.rowText(6 + i).substr(25, plainItem(i).size()), plainItem(i)) << i;
}
