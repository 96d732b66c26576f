// The text screen's own operations, below the ANSI device: bounds, window,
// scrolling and teletype output.
#include "screen/text_screen.h"

#include <gtest/gtest.h>

namespace galeview::platform {
namespace {

TEST(TextScreen, BoundsAreKept) {
    screen::TextScreen s;
    const auto before = s.dump();
    s.setCell(0, 1, screen::Cell{'x', 0x1F});
    s.setCell(26, 1, screen::Cell{'x', 0x1F});
    s.setCell(1, 81, screen::Cell{'x', 0x1F});
    EXPECT_EQ(s.dump(), before);
    EXPECT_EQ(s.cell(-5, 200), screen::Cell{});
    s.setCursor(-3, 99);
    EXPECT_EQ(s.cursorRow(), 1);
    EXPECT_EQ(s.cursorCol(), 80);
    s.setWindow(30, 2);  // clamped to one row, the last
    EXPECT_EQ(s.windowTop(), 25);
    EXPECT_EQ(s.windowBottom(), 25);
    s.clear(-10, -10, 100, 100, 0x30);  // clipped to the screen
    EXPECT_EQ(s.cell(25, 80), (screen::Cell{' ', 0x30}));
}

TEST(TextScreen, ScrollingStaysInsideTheRows) {
    screen::TextScreen s;
    for (int r = 1; r <= 25; ++r) s.setCell(r, 1, screen::Cell{static_cast<std::uint8_t>('A' + r - 1), 0x07});
    s.scrollUp(3, 6, 2, 0x17);
    EXPECT_EQ(s.rowText(2)[0], 'B');
    EXPECT_EQ(s.rowText(3)[0], 'E');
    EXPECT_EQ(s.rowText(4)[0], 'F');
    EXPECT_EQ(s.cell(5, 1), (screen::Cell{' ', 0x17}));
    EXPECT_EQ(s.cell(6, 80), (screen::Cell{' ', 0x17}));
    EXPECT_EQ(s.rowText(7)[0], 'G');
    s.scrollUp(10, 12, 99, 0x07);  // more than the height blanks the rows
    EXPECT_EQ(s.rowText(10)[0], ' ');
    EXPECT_EQ(s.rowText(13)[0], 'M');
}

TEST(TextScreen, TeletypeWrapsAndScrollsTheWindow) {
    screen::TextScreen s;
    s.setWindow(1, 23);
    s.setCell(24, 1, screen::Cell{'S', 0x70});
    s.setAttribute(0x1E);
    s.setCursor(23, 79);
    s.teletype('a');
    s.teletype('b');  // column 80: wraps at once, scrolling the window
    EXPECT_EQ(s.cell(22, 79), (screen::Cell{'a', 0x1E}));
    EXPECT_EQ(s.cell(22, 80), (screen::Cell{'b', 0x1E}));
    EXPECT_EQ(s.cell(23, 1), (screen::Cell{' ', 0x1E}));
    EXPECT_EQ(s.cursorRow(), 23);
    EXPECT_EQ(s.cursorCol(), 1);
    EXPECT_EQ(s.cell(24, 1), (screen::Cell{'S', 0x70}));
    s.teletype('x');
    s.teletype('\b');
    s.teletype('\b');  // stops at column 1
    s.teletype('\r');
    s.teletype(7);
    EXPECT_EQ(s.cursorCol(), 1);
    s.teletype(0x01);  // a glyph, not a control
    EXPECT_EQ(s.cell(23, 1).ch, 0x01);
}

TEST(TextScreen, DumpShowsTextAndAttributes) {
    screen::TextScreen s;
    const auto gen = s.generation();
    s.setCell(1, 1, screen::Cell{'H', 0x1E});
    s.setCell(1, 2, screen::Cell{0xC9, 0x07});
    EXPECT_GT(s.generation(), gen);
    const std::string first = s.dump().substr(0, s.dump().find('\n'));
    EXPECT_EQ(first.substr(0, 3), "H. ");
    EXPECT_EQ(first.substr(83, 6), "1e0707");
}

}  // namespace
}  // namespace galeview::platform
