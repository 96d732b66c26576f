// The local ANSI device: bytes in, cells and cursor out, on a screen whose
// text window is rows 1-23 as the door sets it.
#include "screen/ansi_device.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/caller_terminal.h"

namespace galeview::platform {
namespace {

// Bytes made readable in failure messages.
std::string Escaped(std::string_view s) {
    std::string out;
    // Taking each byte as unsigned char matters for bytes above 127: a signed value would be
    // negative, and c >> 4 would then index before the start of the hex table. Byte 0xC9 comes out
    // as \xc9, ESC as \e.
    for (unsigned char c : s) {
        if (c == 0x1B) out += "\\e";
        else if (c >= 32 && c < 127) out += static_cast<char>(c);
        else {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A screen and the device that writes to it. The device is built from the screen, so screen has to
// stay declared first. The second constructor delegates to the first, which means the window is
// already rows 1-23 when the first byte is written.
struct Screen {
    screen::TextScreen screen;
    screen::AnsiDevice dev{screen};
    Screen() { screen.setWindow(1, 23); }
    explicit Screen(std::string_view bytes) : Screen() { dev.write(bytes); }
};

// One expected run of cells: text at (row, col), and its attribute if given.
struct Run {
    // Both count from 1, as the cells of the screen do. A run has to fit on its row, because the
    // check steps the column and never the row.
    int row, col;
    std::string text;
    // Left out, the glyphs of the run are checked and their colour is not.
    std::optional<std::uint8_t> attr = std::nullopt;
};

// One input written to a fresh screen, and what it must leave there. With no runs, just the final
// cursor position is checked.
struct Case {
    const char* name;
    std::string in;
    std::vector<Run> runs;
    int curRow, curCol;
};

// The trace puts the case's name and its escaped bytes into each failure message, since many cases
// share the same few assertions.
void Check(const Case& c) {
    Screen s(c.in);
    SCOPED_TRACE(std::string(c.name) + ": " + Escaped(c.in));
    for (const Run& r : c.runs) {
        for (std::size_t i = 0; i < r.text.size(); ++i) {
            const screen::Cell cell = s.screen.cell(r.row, r.col + static_cast<int>(i));
            // The cast keeps box characters comparable: where char is signed, '\xc9' would be
            // negative and never equal the cell's 0xC9.
            EXPECT_EQ(cell.ch, static_cast<std::uint8_t>(r.text[i]))
                << "at " << r.row << "," << r.col + static_cast<int>(i) << "\n" << s.screen.dump();
            if (r.attr) {
                EXPECT_EQ(cell.attr, *r.attr) << "attribute at " << r.row << "," << r.col + static_cast<int>(i);
            }
        }
    }
    EXPECT_EQ(s.screen.cursorRow(), c.curRow);
    EXPECT_EQ(s.screen.cursorCol(), c.curCol);
}

TEST(AnsiDevice, Colours) {
    // Attributes are PC text bytes: bits 0-2 foreground, bit 3 bright, bits 4-6 background, bit 7
    // blink. For 1;33;44, ANSI yellow 3 is PC 6, bold makes it 0xE, and ANSI blue 4 is PC 1,
    // giving 0x1E. Reverse swaps the two colours but not the bright bit: red on blue 0x14 shows as
    // 0x41, and as 0x49 with bold. In the extended colour case, the 5, 7 and 1 after 38 and 48
    // must not turn on blink, reverse or bold.
    const Case cases[] = {
        {"plain text in the start colour", "Hello", {{1, 1, "Hello", 0x07}}, 1, 6},
        {"bright yellow on blue", "\x1b[1;33;44mX", {{1, 1, "X", 0x1E}}, 1, 2},
        {"the door's colour form", "\x1b[0;36;41mX", {{1, 1, "X", 0x43}}, 1, 2},
        {"ESC[m resets", "\x1b[1;31mA\x1b[mB", {{1, 1, "A", 0x0C}, {1, 2, "B", 0x07}}, 1, 3},
        {"ESC[0m resets blink and reverse", "\x1b[5;7mA\x1b[0mB", {{1, 1, "A", 0xF0}, {1, 2, "B", 0x07}}, 1, 3},
        {"blink is bit 7", "\x1b[5;32mA", {{1, 1, "A", 0x82}}, 1, 2},
        {"reverse swaps", "\x1b[7;31;44mA", {{1, 1, "A", 0x41}}, 1, 2},
        {"bold stays on the shown foreground", "\x1b[1;7;31;44mA", {{1, 1, "A", 0x49}}, 1, 2},
        {"colours after reverse stay swapped", "\x1b[7m\x1b[32mA", {{1, 1, "A", 0x20}}, 1, 2},
        {"an empty parameter is 0", "\x1b[1;31m\x1b[;32mA", {{1, 1, "A", 0x02}}, 1, 2},
        {"unknown SGR values change nothing", "\x1b[1;31m\x1b[4;22;39;90mA", {{1, 1, "A", 0x0C}}, 1, 2},
        {"extended colour arguments are not attributes", "\x1b[38;5;1;48;2;5;7;1mA", {{1, 1, "A", 0x07}}, 1, 2},
        {"later text keeps the colour", "\x1b[1;32mA\r\nB", {{1, 1, "A", 0x0A}, {2, 1, "B", 0x0A}}, 2, 2},
    };
    for (const Case& c : cases) Check(c);
}

TEST(AnsiDevice, AnsiColourOrderIsThePcOrder) {
    // ANSI numbers its colours with red as bit 0 and blue as bit 2; the PC has them the other way
    // round. So the table swaps those two bits: 1 becomes 4, 3 becomes 6, while 0, 2, 5 and 7
    // stay.
    const std::uint8_t pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < 8; ++i) {
        // The background runs backwards while the foreground runs forwards, so eight rounds cover
        // each colour in both places. For i = 1 the sequence is 31;46, and the expected byte is
        // pc[6] << 4 | pc[1] = 0x34.
        Screen s("\x1b[" + std::to_string(30 + i) + ";" + std::to_string(47 - i) + "mX");
        EXPECT_EQ(s.screen.cell(1, 1).attr, (pc[7 - i] << 4) | pc[i]) << "colour " << i;
    }
}

TEST(AnsiDevice, CursorMovesStayInTheWindow) {
    // Rows are held to 1-23 and columns to 1-80, and a missing or zero parameter counts as 1. The
    // CUF and CUB case runs 10 + 5 - 2 + 1 - 1 = 13. The 14-digit row must end on row 23, which a
    // number that wrapped round while being read would not ensure. Saving keeps the position but
    // not the colour, so a colour set after the save survives the restore.
    const Case cases[] = {
        {"CUP", "\x1b[5;10HX", {{5, 10, "X"}}, 5, 11},
        {"CUP defaults to 1;1", "\x1b[7;7H\x1b[HX", {{1, 1, "X"}}, 1, 2},
        {"HVP with the row only", "\x1b[5fX", {{5, 1, "X"}}, 5, 2},
        {"CUP with the column only", "\x1b[;7HX", {{1, 7, "X"}}, 1, 8},
        {"CUP 0;0 is 1;1", "\x1b[9;9H\x1b[0;0HX", {{1, 1, "X"}}, 1, 2},
        {"CUP below the window stops on its last row", "\x1b[25;3H", {}, 23, 3},
        {"CUP past column 80", "\x1b[2;200H", {}, 2, 80},
        {"huge parameters are clamped", "\x1b[99999999999999;5H", {}, 23, 5},
        {"CUU", "\x1b[10;10H\x1b[2AX", {{8, 10, "X"}}, 8, 11},
        {"CUU defaults to 1 and 0 means 1", "\x1b[10;10H\x1b[A\x1b[0A", {}, 8, 10},
        {"CUU stops at the window top", "\x1b[3;4H\x1b[9A", {}, 1, 4},
        {"CUD", "\x1b[3;4H\x1b[B\x1b[4B", {}, 8, 4},
        {"CUD stops at the window bottom", "\x1b[20;4H\x1b[30B", {}, 23, 4},
        {"CUF and CUB", "\x1b[3;10H\x1b[5C\x1b[2D\x1b[C\x1b[D", {}, 3, 13},
        {"CUF and CUB stop at the edges", "\x1b[3;10H\x1b[200C", {}, 3, 80},
        {"CUB stops at column 1", "\x1b[3;10H\x1b[200D", {}, 3, 1},
        {"save and restore", "\x1b[5;6H\x1b[s\x1b[10;10HY\x1b[uX", {{5, 6, "X"}, {10, 10, "Y"}}, 5, 7},
        {"restore without save goes home", "\x1b[5;6H\x1b[uX", {{1, 1, "X"}}, 1, 2},
        {"restore keeps the colour", "\x1b[s\x1b[1;31m\x1b[uX", {{1, 1, "X", 0x0C}}, 1, 2},
    };
    for (const Case& c : cases) Check(c);
}

TEST(AnsiDevice, Controls) {
    // Tab stops are columns 1, 9, 17 and so on, and a tab goes to the next one after the cursor.
    // Seven letters leave the cursor on column 8, so the tab reaches 9; eight leave it on 9, so it
    // reaches 17. From column 75 the next stop would be 81, hence 80. The glyph case gives its
    // length, 6, because the string holds a zero byte that would otherwise end it.
    const Case cases[] = {
        {"CR", "abc\rX", {{1, 1, "Xbc"}}, 1, 2},
        {"LF keeps the column", "ab\nc", {{1, 1, "ab"}, {2, 3, "c"}}, 2, 4},
        {"BS", "ab\bX", {{1, 1, "aX"}}, 1, 3},
        {"BS at column 1 stays", "\bX", {{1, 1, "X"}}, 1, 2},
        {"BEL does nothing here", "a\x07z", {{1, 1, "az"}}, 1, 3},
        {"TAB to column 9", "\tX", {{1, 9, "X"}}, 1, 10},
        {"TAB from column 9 to 17", "abcdefgh\tX", {{1, 17, "X"}}, 1, 18},
        {"TAB from column 8 to 9", "abcdefg\tX", {{1, 9, "X"}}, 1, 10},
        {"TAB near the end stops at 80", "\x1b[1;75H\t", {}, 1, 80},
        {"other controls are glyphs", std::string("\x01\x0c\x1a\x00\x7f\x0e", 6), {{1, 1, std::string("\x01\x0c\x1a\x00\x7f\x0e", 6)}}, 1, 7},
        {"high bytes are glyphs", "\xc9\xcd\xbb\xdb", {{1, 1, "\xc9\xcd\xbb\xdb"}}, 1, 5},
    };
    for (const Case& c : cases) Check(c);
}

TEST(AnsiDevice, Erase) {
    {
        Screen s;
        s.screen.setCell(24, 1, screen::Cell{'S', 0x70});  // the status line's row
        // The background is set to blue just before the clear, to show which colour the erased
        // cells take.
        s.dev.write("some text\x1b[12;40Hmore\x1b[44m\x1b[2J");
        for (int r = 1; r <= 23; ++r)
            EXPECT_EQ(s.screen.rowText(r), std::string(80, ' ')) << r;
        // Erased cells take the current attribute, blue background 1 and foreground 7, right down
        // to the window's last corner.
        EXPECT_EQ(s.screen.cell(23, 80).attr, 0x17);
        EXPECT_EQ(s.screen.cell(24, 1), (screen::Cell{'S', 0x70})) << "ED 2 clears the window only";
        EXPECT_EQ(s.screen.cursorRow(), 1);
        EXPECT_EQ(s.screen.cursorCol(), 1);
    }
    // Erasing a line includes the cursor's own cell: from column 3 to column 80 makes 78 blanks.
    // They carry the current red background, 0x47, and the cursor does not move.
    const Case cases[] = {
        {"ED without 2 does nothing", "abc\x1b[J\x1b[0J\x1b[1J", {{1, 1, "abc"}}, 1, 4},
        {"EL from the cursor in the current colour", "abcdef\x1b[1;3H\x1b[41m\x1b[K",
         {{1, 1, "ab", 0x07}, {1, 3, std::string(78, ' '), 0x47}}, 1, 3},
        {"EL 0", "abcdef\x1b[1;3H\x1b[0K", {{1, 1, "ab    "}}, 1, 3},
        {"EL 1 and 2 are not known here", "abcdef\x1b[1;3H\x1b[1K\x1b[2K", {{1, 1, "abcdef"}}, 1, 3},
        {"EL on the next row leaves this one", "abc\x1b[2;1H\x1b[K", {{1, 1, "abc"}}, 2, 1},
    };
    for (const Case& c : cases) Check(c);
}

TEST(AnsiDevice, WrapAndScrollInsideTheWindow) {
    // There is no pending wrap: the 80th character puts the cursor on column 1 of the next row at
    // once, and a CR LF after it therefore skips a row. On row 23 the same wrap scrolls the
    // window, so the X written at 23,80 is found at 22,80 and the Y starts the new last row.
    const Case cases[] = {
        {"column 80 wraps at once", std::string(80, 'x'), {{1, 1, std::string(80, 'x')}}, 2, 1},
        {"then CR LF leaves a blank row", std::string(80, 'x') + "\r\ny", {{2, 1, " "}, {3, 1, "y"}}, 3, 2},
        {"wrapping on the last row scrolls", "top\x1b[23;80HXY", {{22, 80, "X"}, {23, 1, "Y"}, {1, 1, "   "}}, 23, 2},
        {"LF on the last row scrolls", "top\r\nsecond\x1b[23;1Hlast\n", {{1, 1, "second"}, {22, 1, "last"}, {23, 1, "    "}}, 23, 5},
    };
    for (const Case& c : cases) Check(c);

    // Rows 24 and 25 never move or change.
    Screen s;
    s.screen.setCell(24, 5, screen::Cell{'A', 0x70});
    s.screen.setCell(25, 5, screen::Cell{'B', 0x70});
    std::string many;
    // Sixty lines are far more than the window holds, so most of the writes happen while it
    // scrolls.
    for (int i = 0; i < 60; ++i) many += "line " + std::to_string(i) + "\r\n";
    s.dev.write(many);
    EXPECT_EQ(s.screen.cell(24, 5), (screen::Cell{'A', 0x70}));
    EXPECT_EQ(s.screen.cell(25, 5), (screen::Cell{'B', 0x70}));
    // The last CR LF leaves row 23 empty with the cursor on it. The 22 rows above hold the latest
    // 22 lines, from 59 - 21 = 38 on row 1 to 59 on row 22.
    EXPECT_EQ(s.screen.rowText(22).substr(0, 8), "line 59 ");
    EXPECT_EQ(s.screen.rowText(1).substr(0, 8), "line 38 ");
    EXPECT_EQ(s.screen.cursorRow(), 23);
}

TEST(AnsiDevice, UnknownAndMalformedSequencesAreConsumed) {
    // If this were carried out with its row clamped, the X would land on row 23. Finding it at 1,1
    // shows that the whole sequence was dropped, its final H included.
    const std::string longParam = "\x1b[" + std::string(200, '7') + "HX";
    std::string manyParams = "\x1b[";
    // Sixteen zeros fill the parameter list, so the 31 after them must not colour the X. The last
    // case below has the 31 in 16th place, where it still counts and gives 0x04.
    for (int i = 0; i < 16; ++i) manyParams += "0;";
    manyParams += "31mX";  // the 17th parameter is dropped
    // A byte that cuts a sequence short is still handled for itself: the box byte is drawn, the CR
    // returns to column 1 and a new ESC starts over, while the unfinished sequence has no effect.
    // Some literals are split, as in "\x1b" "7", because a hex escape takes in every hex digit
    // that follows it.
    const Case cases[] = {
        {"private modes", "\x1b[?25l\x1b[=7h\x1b[?7hA", {{1, 1, "A "}}, 1, 2},
        {"unknown finals", "\x1b[6n\x1b[5n\x1b[1;2r\x1b[@\x1b[2SA", {{1, 1, "A "}}, 1, 2},
        {"two-byte escapes", "\x1bM\x1b" "7\x1b" "8\x1b" "cA", {{1, 1, "A "}}, 1, 2},
        {"escapes with intermediates", "\x1b(B\x1b#8\x1b (0A", {{1, 1, "A "}}, 1, 2},
        {"intermediates in a CSI", "\x1b[1 q\x1b[2!pA", {{1, 1, "A "}}, 1, 2},
        {"a CSI cut by a box byte", "\x1b[1;31\xc9z", {{1, 1, "\xc9z", 0x07}}, 1, 3},
        {"a CSI cut by a control", "ab\x1b[3\rX", {{1, 1, "Xb"}}, 1, 2},
        {"ESC restarts a sequence", "\x1b[3\x1b[5;5HX", {{5, 5, "X"}}, 5, 6},
        {"a lone ESC before a control", "\x1b\nX", {{2, 1, "X"}}, 2, 2},
        {"a too long sequence", longParam, {{1, 1, "X "}}, 1, 2},
        {"at most 16 parameters", manyParams, {{1, 1, "X", 0x07}}, 1, 2},
        {"a 16th parameter still counts", "\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;31mX", {{1, 1, "X", 0x04}}, 1, 2},
    };
    for (const Case& c : cases) Check(c);
}

TEST(AnsiDevice, BytesSplitAnywhereGiveTheSameScreen) {
    const std::string in = "\x1b[2J\x1b[1;33;44m\xc9\xcd\xbb\x1b[3;10Hhi\x1b[s\x1b[0m\x1b[20;1Hx\x1b[uy\x1b[K\x1b[?7h\tz";
    // Written in one piece, this is the screen that each split below must reproduce.
    const Screen whole(in);
    for (std::size_t cut = 1; cut < in.size(); ++cut) {
        // Starting cut2 at cut makes the middle piece empty, so each position is also tried as a
        // plain split in two. The step of 5 thins out the splits in three.
        for (std::size_t cut2 = cut; cut2 < in.size(); cut2 += 5) {
            Screen s;
            s.dev.write(in.substr(0, cut));
            s.dev.write(in.substr(cut, cut2 - cut));
            s.dev.write(in.substr(cut2));
            // An ASSERT stops the test at the first bad split; one mistake in the kept state could
            // otherwise fail for hundreds of them.
            ASSERT_EQ(s.screen.dump(), whole.screen.dump()) << "cut at " << cut << " and " << cut2;
            ASSERT_EQ(s.screen.cursorCol(), whole.screen.cursorCol());
        }
    }
}

TEST(AnsiDevice, ResetForgetsAHalfSequence) {
    // The input stops inside a colour sequence. Without the reset, the bytes written next would
    // complete ESC[31m and leave a red A at column 1 instead of three plain characters.
    Screen s("\x1b[3");
    s.dev.reset();
    s.dev.write("1mA");
    EXPECT_EQ(s.screen.rowText(1).substr(0, 3), "1mA");
    EXPECT_EQ(s.screen.cell(1, 3).attr, 0x07);
}

TEST(AnsiDevice, OutputStartsInsideTheWindow) {
    Screen s;
    // The next write must first bring the cursor into the window. The row goes from 24 to 23 and
    // the column stays 10.
    s.screen.setCursor(24, 10);  // left on the status line by a direct cell write
    s.dev.write("X");
    EXPECT_EQ(s.screen.cell(23, 10).ch, 'X');
    EXPECT_EQ(s.screen.cell(24, 10).ch, ' ');
}

TEST(AnsiDevice, AColourSetDirectlyIsTheStartingPoint) {
    // This leaves reverse switched on in the device. The colour set directly must end that too, or
    // the red that follows would go to the background.
    Screen s("\x1b[7;32m");
    s.screen.setAttribute(0x1F);  // bright white on blue, set without a sequence
    s.dev.write("\x1b[31mX");
    // Just the foreground colour changes: blue background 1 and the bright bit stay, and red is 4,
    // so 0x1F becomes 0x1C.
    EXPECT_EQ(s.screen.cell(1, 1).attr, 0x1C);
}

// ---------------------------------------------------------------------------
// Screen files.

std::string Fixture(const std::string& name) {
    // Binary mode keeps the bytes as they are. On Windows, text mode would turn CR LF into LF and
    // take a 0x1A byte as the end of the file.
    std::ifstream f(std::string(GALEVIEW_FIXTURES) + "/ansi/" + name, std::ios::binary);
    // An ASSERT cannot be used in a function that returns a value. With a missing file the test is
    // marked failed and goes on with an empty string.
    EXPECT_TRUE(f.good()) << name;
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Rows 1-23 of the local screen against what the caller's terminal shows for
// the same bytes: an independent emulator must agree on every glyph and colour.
void ExpectSameAsCaller(const screen::TextScreen& screen, std::string_view bytes) {
    // The terminal starts fresh and is fed just these bytes, so whatever the local screen showed
    // beforehand must have been cleared by them for the two to agree.
    testing::CallerTerminal caller;
    caller.feed(bytes);
    for (int r = 1; r <= 23; ++r)
        for (int c = 1; c <= screen::kScreenCols; ++c) {
            const screen::Cell l = screen.cell(r, c);
            const testing::TermCell t = caller.cell(r, c);
            ASSERT_EQ(l.ch, t.ch) << "glyph at " << r << "," << c << "\nlocal:\n" << screen.dump() << "caller:\n" << caller.dump();
            // The local attribute byte is taken apart to match the terminal's separate fields:
            // four bits of foreground with the bright bit, three of background, and blink on its
            // own.
            ASSERT_EQ(l.attr & 0x0F, t.fg) << "foreground at " << r << "," << c;
            ASSERT_EQ((l.attr >> 4) & 7, t.bg) << "background at " << r << "," << c;
            ASSERT_EQ((l.attr & 0x80) != 0, t.blink) << "blink at " << r << "," << c;
        }
}

TEST(AnsiScreenFiles, FramedTitle) {
    const std::string in = Fixture("title.ans");
    Screen s(in);
    // Frame corners placed by CUP, in bright white on blue.
    EXPECT_EQ(s.screen.cell(2, 10), (screen::Cell{0xC9, 0x1F}));
    EXPECT_EQ(s.screen.cell(2, 71), (screen::Cell{0xBB, 0x1F}));
    EXPECT_EQ(s.screen.cell(8, 10), (screen::Cell{0xC8, 0x1F}));
    EXPECT_EQ(s.screen.cell(8, 71), (screen::Cell{0xBC, 0x1F}));
    EXPECT_EQ(s.screen.cell(5, 10), (screen::Cell{0xBA, 0x1F}));
    // rowText gives a string counted from 0, while cells count from 1. Offset 10 is therefore
    // column 11, and 60 characters reach column 70, just inside the corners at 10 and 71.
    EXPECT_EQ(s.screen.rowText(2).substr(10, 60), std::string(60, '\xcd'));
    // The title in yellow on blue, the subtitle in blinking light red.
    EXPECT_EQ(s.screen.rowText(4).substr(26, 27), "G A L E V I E W   R A D A R");
    EXPECT_EQ(s.screen.cell(4, 27).attr, 0x1E);
    EXPECT_EQ(s.screen.rowText(6).substr(24, 32), "Tracking storms since last week!");
    // Blink 0x80, blue background 0x10 and light red 0x0C add up to 0x9C.
    EXPECT_EQ(s.screen.cell(6, 25).attr, 0x9C);
    // Inside the frame the blue background is filled; outside it stays black.
    EXPECT_EQ(s.screen.cell(7, 40), (screen::Cell{' ', 0x1F}));
    EXPECT_EQ(s.screen.cell(7, 5).attr, 0x07);
    EXPECT_EQ(s.screen.rowText(11).substr(0, 21), "Press any key . . .  ");
    EXPECT_EQ(s.screen.cursorRow(), 11);
    // The prompt is 19 characters long, so the cursor waits on column 20.
    EXPECT_EQ(s.screen.cursorCol(), 20);
    ExpectSameAsCaller(s.screen, in);
}

TEST(AnsiScreenFiles, ClearAndSavedCursor) {
    const std::string in = Fixture("menu.ans");
    Screen s;
    // Text and a moved cursor are left behind first, so that the file's own clear has something to
    // remove.
    s.dev.write("old text that the clear must remove\r\n");
    s.dev.write(in);
    EXPECT_EQ(s.screen.rowText(1).substr(0, 14), "[ Main menu ] ");
    EXPECT_EQ(s.screen.rowText(3).substr(0, 28), "  (T)rack a storm  \xb3 Storms ");
    EXPECT_EQ(s.screen.rowText(4).substr(0, 28), "  (W)ave heights   \xb3 Andrea ");
    EXPECT_EQ(s.screen.rowText(5).substr(0, 28), "  (Q)uit           \xb3 Barry  ");
    EXPECT_EQ(s.screen.cell(3, 3).attr, 0x0E);   // the hot key in yellow
    EXPECT_EQ(s.screen.cell(3, 4).attr, 0x0E);
    EXPECT_EQ(s.screen.cell(3, 5).attr, 0x0E);
    EXPECT_EQ(s.screen.cell(3, 6).attr, 0x02);   // the rest in green
    EXPECT_EQ(s.screen.cell(4, 22).attr, 0x0B);  // the side list in light cyan
    // The prompt written after restoring the cursor saved at row 7.
    EXPECT_EQ(s.screen.rowText(7).substr(0, 14), "Your choice? _");
    // ESC[K in red cleared the rest of row 9 behind "status".
    EXPECT_EQ(s.screen.rowText(9).substr(0, 10), "status    ");
    // Column 50 lies far behind the word, so its red background can come from the erase alone.
    EXPECT_EQ(s.screen.cell(9, 50).attr, 0x40);
    EXPECT_EQ(s.screen.cursorRow(), 7);
    EXPECT_EQ(s.screen.cursorCol(), 15);
    // Restoring does not use up the saved position: it still stands at 7,14, the column of the
    // underscore, after the cursor has moved on to 15.
    EXPECT_EQ(s.dev.savedRow(), 7);
    EXPECT_EQ(s.dev.savedCol(), 14);
    ExpectSameAsCaller(s.screen, in);
}

TEST(AnsiScreenFiles, LongLinesWrapAndScroll) {
    const std::string in = Fixture("wrap.ans");
    Screen s;
    s.screen.setCell(24, 1, screen::Cell{'S', 0x70});
    s.dev.write(in);
    // 29 rows of 100 characters take two screen rows each; the row of
    // exactly 80 wraps at once, so its CR LF leaves an empty row after it.
    // 60 rows in all, of which the window shows the last 23.
    const std::string blank(80, ' ');
    EXPECT_EQ(s.screen.rowText(23), blank);
    EXPECT_EQ(s.screen.rowText(22).substr(0, 23), "30 end of the list.... ");
    // A numbered line is two digits and 98 fill characters: 80 fit on its first row and 20 are
    // left for the second.
    EXPECT_EQ(s.screen.rowText(21), std::string(20, '9') + std::string(60, ' '));
    EXPECT_EQ(s.screen.rowText(20), "29" + std::string(78, '9'));
    EXPECT_EQ(s.screen.rowText(19), blank);
    EXPECT_EQ(s.screen.rowText(18), std::string(80, '='));
    EXPECT_EQ(s.screen.rowText(17), std::string(20, '7') + std::string(60, ' '));
    EXPECT_EQ(s.screen.rowText(16), "27" + std::string(78, '7'));
    EXPECT_EQ(s.screen.rowText(1), std::string(20, '9') + std::string(60, ' '));
    EXPECT_EQ(s.screen.rowText(2), "20" + std::string(78, '0'));
    EXPECT_EQ(s.screen.cell(22, 1).attr, 0x0A);
    EXPECT_EQ(s.screen.cell(24, 1), (screen::Cell{'S', 0x70}));
    EXPECT_EQ(s.screen.cursorRow(), 23);
    EXPECT_EQ(s.screen.cursorCol(), 1);
}

TEST(AnsiScreenFiles, UnknownAndMalformedSequences) {
    const std::string in = Fixture("junk.ans");
    Screen s(in);
    EXPECT_EQ(s.screen.rowText(1).substr(0, 20), "Storm watch         ");
    EXPECT_EQ(s.screen.rowText(2).substr(0, 20), "Wind: 120 kt        ");
    EXPECT_EQ(s.screen.rowText(3).substr(0, 20), "\xda\xc4\xc4\xbf Pressure 950   ");
    EXPECT_EQ(s.screen.rowText(4).substr(0, 20), "Eye at 25N 80W      ");
    EXPECT_EQ(s.screen.rowText(5).substr(0, 20), "End                 ");
    // Column 7 is the first digit of the wind speed, past the five letters and signs of "Wind:"
    // and a space.
    EXPECT_EQ(s.screen.cell(2, 7).attr, 0x0C);   // light red, set before the junk
    EXPECT_EQ(s.screen.cell(4, 1).attr, 0x07);   // a reset among extended colours
    // Any piece of a sequence printed as text, or a cursor move wrongly obeyed, could leave marks
    // down here, so the rest of the window must be blank.
    for (int r = 6; r <= 23; ++r) EXPECT_EQ(s.screen.rowText(r), std::string(80, ' ')) << r;
}

}  // namespace
}  // namespace galeview::platform
