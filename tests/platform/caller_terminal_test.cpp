// The caller's terminal used by the tests: what a caller with an ANSI-BBS
// terminal sees for the bytes the door sends.
#include "support/caller_terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace galeview::testing {
namespace {

TEST(CallerTerminal, PositionsAndColours) {
    CallerTerminal t;
    // Yellow on blue at row 3, column 10, the way AnsiColour writes it.
    t.feed("\x1b[3;10H\x1b[1;33;44mHi");
    EXPECT_EQ(t.rowText(3).substr(9, 2), "Hi") << t.dump();
    EXPECT_EQ(t.cell(3, 10).fg, 14);
    EXPECT_EQ(t.cell(3, 10).bg, 1);
    EXPECT_FALSE(t.cell(3, 10).blink);
    EXPECT_EQ(t.cursorRow(), 3);
    EXPECT_EQ(t.cursorCol(), 12);
    // Untouched cells are light grey on black blanks.
    EXPECT_EQ(t.cell(1, 1).ch, ' ');
    EXPECT_EQ(t.cell(1, 1).fg, 7);
    EXPECT_EQ(t.cell(1, 1).bg, 0);
}

TEST(CallerTerminal, AnsiColoursAsPcNumbers) {
    // ANSI 30..37 are the PC's 0,4,2,6,1,5,3,7; bold lifts them to 8-15.
    const int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    CallerTerminal t;
    std::string s = "\x1b[H";
    for (int i = 0; i < 8; ++i) s += "\x1b[0;" + std::to_string(30 + i) + ";" + std::to_string(40 + (7 - i)) + "mA";
    for (int i = 0; i < 8; ++i) s += "\x1b[1;" + std::to_string(30 + i) + "mB";
    t.feed(s);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(t.cell(1, 1 + i).fg, pc[i]) << "dim " << i;
        EXPECT_EQ(t.cell(1, 1 + i).bg, pc[7 - i]) << "background " << i;
        EXPECT_EQ(t.cell(1, 9 + i).fg, pc[i] + 8) << "bright " << i;
    }
}

TEST(CallerTerminal, BlinkReverseAndReset) {
    CallerTerminal t;
    t.feed("\x1b[5;31mA\x1b[0;7;32;44mB\x1b[mC");
    EXPECT_TRUE(t.cell(1, 1).blink);
    EXPECT_EQ(t.cell(1, 1).fg, 4);
    EXPECT_EQ(t.cell(1, 2).fg, 1);  // reverse: blue on green
    EXPECT_EQ(t.cell(1, 2).bg, 2);
    EXPECT_FALSE(t.cell(1, 2).blink);
    EXPECT_EQ(t.cell(1, 3).fg, 7);
    EXPECT_EQ(t.cell(1, 3).bg, 0);
}

TEST(CallerTerminal, Cp437GlyphsAndPictures) {
    CallerTerminal t;
    // A box corner and line (0xC9, 0xCD), a block (0xDB), a smiley picture
    // (0x01) and an arrow picture (0x1A) are glyphs, not controls.
    t.feed(std::string("\xc9\xcd\xdb\x01\x1a", 5));
    EXPECT_EQ(t.rowText(1).substr(0, 5), std::string("\xc9\xcd\xdb\x01\x1a", 5)) << t.dump();
    EXPECT_EQ(t.cursorCol(), 6);
}

TEST(CallerTerminal, ControlsAndSplitSequences) {
    CallerTerminal t;
    t.feed("ab\r\ncd\bX\tY");
    EXPECT_EQ(t.rowText(1).substr(0, 2), "ab");
    EXPECT_EQ(t.rowText(2).substr(0, 10), "cX      Y ");
    // A sequence split over two feeds still acts as one.
    t.feed("\x1b[1");
    t.feed("0;5");
    t.feed("HZ");
    EXPECT_EQ(t.cell(10, 5).ch, 'Z');
    // Save and restore cursor, and the clear screen.
    t.feed("\x1b[s\x1b[20;20Hq\x1b[uW");
    EXPECT_EQ(t.cell(10, 6).ch, 'W');
    EXPECT_EQ(t.cell(20, 20).ch, 'q');
    t.feed("\x1b[2J");
    EXPECT_EQ(t.cell(10, 6).ch, ' ');
    EXPECT_EQ(t.cursorRow(), 1);  // and homes the cursor, as on a PC
    EXPECT_EQ(t.cursorCol(), 1);
    // A form feed clears the screen and homes the cursor.
    t.feed("\x1b[5;5Hx\x0c");
    EXPECT_EQ(t.cell(5, 5).ch, ' ');
    EXPECT_EQ(t.cursorRow(), 1);
    EXPECT_EQ(t.cursorCol(), 1);
    // As an xterm-class terminal: the clear leaves the cursor where it was.
    t.setHomeOnClear(false);
    t.feed("\x1b[7;9Hy\x1b[2J");
    EXPECT_EQ(t.cell(7, 9).ch, ' ');
    EXPECT_EQ(t.cursorRow(), 7);
    EXPECT_EQ(t.cursorCol(), 10);
}

}  // namespace
}  // namespace galeview::testing
