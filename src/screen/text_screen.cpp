/*
 * Holds the grid in one row-major array and carries out the teletype rules on it. Control bytes
 * are sorted out in teletype; other bytes go to putGlyph, which wraps through lineFeed, which in
 * turn calls scrollUp on the window's last row. Positions and ranges handed in by callers are
 * clamped, cut off or ignored before the array is indexed. Changes to cells, cursor or window end
 * in touch, so a view can compare generations.
 */
#include "screen/text_screen.h"

#include <algorithm>

namespace galeview::screen {

namespace {
bool inside(int row, int col) { return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols; }
// Does no range check, so callers must have one behind them: (1,1) gives 0 and (25,80) gives 1999,
// the last cell.
std::size_t index(int row, int col) { return static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1)); }
}  // namespace

TextScreen::TextScreen() = default;

Cell TextScreen::cell(int row, int col) const { return inside(row, col) ? cells_[index(row, col)] : Cell{}; }

void TextScreen::setCell(int row, int col, Cell c) {
    if (!inside(row, col)) return;
    cells_[index(row, col)] = c;
    touch();
}

void TextScreen::setCursor(int row, int col) {
    row_ = std::clamp(row, 1, kScreenRows);
    col_ = std::clamp(col, 1, kScreenCols);
    touch();
}

void TextScreen::setWindow(int top, int bottom) {
    top_ = std::clamp(top, 1, kScreenRows);
    // The lower limit is the top just clamped, so an inverted or oversized request still leaves at
    // least one row: (30, 5) becomes 25 to 25.
    bottom_ = std::clamp(bottom, top_, kScreenRows);
    touch();
}

void TextScreen::lineFeed() {
    // Scrolling happens on the window's last row alone. A cursor set below the window, say on row
    // 24 with a window of 1-23, steps down to row 25 and stays there.
    if (row_ == bottom_) scrollUp(top_, bottom_, 1, attr_);
    else if (row_ < kScreenRows) ++row_;
    touch();
}

// A PC console wraps as soon as column 80 is written (there is no pending
// wrap as on a VT100), so the cursor is always on a writable cell.
void TextScreen::putGlyph(std::uint8_t ch) {
    cells_[index(row_, col_)] = Cell{ch, attr_};
    if (col_ == kScreenCols) {
        col_ = 1;
        lineFeed();
    } else {
        ++col_;
    }
    touch();
}

void TextScreen::teletype(std::uint8_t ch) {
    switch (ch) {
        case '\r': col_ = 1; touch(); break;
        case '\n': lineFeed(); break;
        case '\b': if (col_ > 1) --col_; touch(); break;
        case 7: break;
        default: putGlyph(ch); break;
    }
}

void TextScreen::scrollUp(int top, int bottom, int n, std::uint8_t attr) {
    top = std::clamp(top, 1, kScreenRows);
    bottom = std::clamp(bottom, top, kScreenRows);
    const int height = bottom - top + 1;
    n = std::clamp(n, 0, height);
    // Rows are copied from the top down, so row r + n is read before it is overwritten. With n
    // equal to the height there is no source row and the whole range turns blank.
    for (int r = top; r <= bottom; ++r)
        for (int c = 1; c <= kScreenCols; ++c)
            cells_[index(r, c)] = r + n <= bottom ? cells_[index(r + n, c)] : Cell{' ', attr};
    touch();
}

void TextScreen::clear(int top, int left, int bottom, int right, std::uint8_t attr) {
    // An inverted rectangle, or one wholly off the screen, runs no pass of the loops and changes
    // no cell.
    for (int r = std::max(top, 1); r <= std::min(bottom, kScreenRows); ++r)
        for (int c = std::max(left, 1); c <= std::min(right, kScreenCols); ++c) cells_[index(r, c)] = Cell{' ', attr};
    touch();
}

std::string TextScreen::rowText(int row) const {
    std::string s;
    for (int c = 1; c <= kScreenCols; ++c) s += static_cast<char>(cell(row, c).ch);
    return s;
}

std::string TextScreen::dump() const {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int r = 1; r <= kScreenRows; ++r) {
        std::string text, attrs;
        for (int c = 1; c <= kScreenCols; ++c) {
            const Cell x = cell(r, c);
            text += (x.ch >= 32 && x.ch < 127) ? static_cast<char>(x.ch) : '.';
            // Two hex digits per cell, background and blink first: attribute 0x1f prints as "1f",
            // so the map is twice as wide as the text.
            attrs += hex[x.attr >> 4];
            attrs += hex[x.attr & 15];
        }
        out += text + " | " + attrs + "\n";
    }
    return out;
}

}  // namespace galeview::screen
