// The local text screen: 80 columns by 25 rows of cells, each a code page 437
// character and a PC text attribute (bits 0-3 foreground, 4-6 background,
// 7 blink), with a cursor, a current colour and a text window of rows.
//
// This is the door's model of the sysop's screen. It only holds state; the
// sysop's terminal view renders it, and the ANSI device writes into it.
// Rows and columns are 1-based here, as the door counts them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace galeview::screen {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;  // light grey on black
    bool operator==(const Cell&) const = default;
};

class TextScreen {
public:
    TextScreen();

    // Cells. Out-of-range positions read as a blank and are never written.
    Cell cell(int row, int col) const;
    void setCell(int row, int col, Cell c);

    // The cursor (always kept inside the screen) and whether it is shown.
    int cursorRow() const { return row_; }
    int cursorCol() const { return col_; }
    void setCursor(int row, int col);  // clamped into the screen
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool on) { cursorVisible_ = on; }

    // The colour that teletype output and clears use.
    std::uint8_t attribute() const { return attr_; }
    void setAttribute(std::uint8_t a) { attr_ = a; }

    // The text window: teletype output scrolls inside rows top..bottom.
    // The door uses rows 1-23 (the status line owns 24 and 25) or 1-25.
    int windowTop() const { return top_; }
    int windowBottom() const { return bottom_; }
    void setWindow(int top, int bottom);  // clamped, top <= bottom

    // Teletype output of one character at the cursor in the current colour:
    // CR, LF, BS and BEL act, every other byte is drawn as its glyph; the
    // cursor wraps after column 80 and the window scrolls from its last row.
    void teletype(std::uint8_t ch);
    // Draws the glyph of ch at the cursor and advances, wrapping and
    // scrolling like teletype (no control meanings).
    void putGlyph(std::uint8_t ch);
    void lineFeed();  // down one row, scrolling at the window's bottom

    // Scrolls rows top..bottom up by n, filling with blanks in attr.
    void scrollUp(int top, int bottom, int n, std::uint8_t attr);
    // Fills a rectangle with blanks in attr.
    void clear(int top, int left, int bottom, int right, std::uint8_t attr);

    // Bumped on every change, so a view knows when to redraw.
    std::uint64_t generation() const { return generation_; }

    // The screen as 25 lines of text (CP437 bytes) and an attribute map, for
    // tests and diagnostics.
    std::string rowText(int row) const;
    std::string dump() const;

private:
    std::array<Cell, kScreenCols * kScreenRows> cells_{};
    int row_ = 1, col_ = 1;
    bool cursorVisible_ = true;
    std::uint8_t attr_ = 0x07;
    int top_ = 1, bottom_ = kScreenRows;
    std::uint64_t generation_ = 0;
    void touch() { ++generation_; }
};

}  // namespace galeview::screen
