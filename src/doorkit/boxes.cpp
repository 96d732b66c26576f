#include "doorkit/boxes.h"

#include <algorithm>

#include "doorkit/markup.h"
#include "doorkit/output.h"

namespace galeview::doorkit {

namespace {

// Code page 437 frame pieces of one box style.
struct Frame {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal, beforeTitle, afterTitle;
};
constexpr std::array<Frame, 5> kFrames = {{
    {32, 32, 32, 32, 32, 32, 32, 32},          // any other style: blanks
    {218, 191, 192, 217, 179, 196, 180, 195},  // 1 single
    {201, 187, 200, 188, 186, 205, 181, 198},  // 2 double
    {214, 183, 211, 189, 186, 196, 180, 195},  // 3 double sides, single top and bottom
    {213, 184, 212, 190, 179, 205, 181, 198},  // 4 single sides, double top and bottom
}};

// The line character and end pieces for an end style and line style.
struct LinePieces {
    int endStyle, lineStyle;
    std::uint8_t hLine, hFirst, hLast;
    std::uint8_t vLine, vFirst, vLast;  // first is the top end
};
constexpr std::array<LinePieces, 5> kLinePieces = {{
    {0, 1, 196, 0, 0, 179, 0, 0},
    {0, 2, 205, 0, 0, 186, 0, 0},
    {1, 2, 205, 198, 181, 186, 210, 208},
    {2, 1, 196, 199, 182, 179, 209, 207},
    {2, 2, 205, 204, 185, 186, 203, 202},
}};
constexpr LinePieces kOtherPieces = {-1, -1, 196, 195, 180, 179, 194, 193};

// What a new line shows where it passes over a line character already there.
struct Crossing {
    std::uint8_t drawn, found, crossing;
};
constexpr std::array<Crossing, 8> kCrossings = {{
    {205, 186, 206}, {196, 186, 215}, {205, 179, 216}, {196, 179, 197},  // horizontal over vertical
    {186, 205, 206}, {179, 205, 216}, {186, 196, 215}, {179, 196, 197},  // vertical over horizontal
}};

std::uint8_t crossed(std::uint8_t drawn, std::uint8_t found) {
    for (const auto& c : kCrossings)
        if (c.drawn == drawn && c.found == found) return c.crossing;
    return drawn;
}

// n copies of a piece; a negative count is the runtime's illegal function call.
std::string repeat(int n, std::uint8_t ch) {
    if (n < 0) throw RuntimeError{5, "box narrower than its frame"};
    return std::string(static_cast<std::size_t>(n), static_cast<char>(ch));
}

std::string piece(std::uint8_t ch) { return std::string(1, static_cast<char>(ch)); }

// Every box and line piece is printed plainly: no markup, no blink, no bell,
// no new line, no centring, no case change.
void put(Door& d, std::string_view text, int fg, int bg, int row = 0, int col = 0) {
    PrintMarkup(d, text, {.fg = fg, .bg = bg, .row = row, .col = col, .markup = 0});
}

// The PC attribute of fg on bg as the colour sequences show them.
std::uint8_t attribute(int fg, int bg) {
    const int f = fg >= 0 && fg <= 15 ? fg : 15;
    const int b = bg >= 1 && bg <= 7 ? bg : 0;
    return static_cast<std::uint8_t>(b << 4 | f);
}

// One row of shadow: the characters already in the cells of the run, printed
// again darker on the shadow background. A run below the text area is not
// drawn, since the print would land on row 23 instead.
void shadowRun(Door& d, int row, int firstCol, int lastCol, int background) {
    if (row < 1 || row > 23) return;
    std::string text;
    int fg = 8;
    for (int col = firstCol; col <= lastCol; ++col) {
        if (col < 1 || col > 80) continue;
        const auto cell = d.screen.cell(row, col);
        text += static_cast<char>(cell.ch);
        fg = (cell.attr & 15) - 8;
        if (fg < 1) fg = 8;
    }
    put(d, text, fg, background, row, firstCol);
}

}  // namespace

void DrawBox(Door& d, const BoxArgs& box, std::string& title) {
    const Frame& f = box.style >= 1 && box.style <= 4 ? kFrames[static_cast<std::size_t>(box.style)] : kFrames[0];
    const int w = box.right - box.left - 1;
    if (static_cast<long>(title.size()) > static_cast<long>(w) - 4) title.clear();
    const bool fill = box.fillFg != 0 || box.fillBg != 0;
    if (fill && (box.fillChar < 0 || box.fillChar > 255)) throw RuntimeError{5, "fill character"};
    const bool shadow = box.shadow >= 0 && box.shadow <= 7;

    if (!title.empty()) {
        const std::string t = " " + title + " ";
        const int rest = w - static_cast<int>(t.size());
        const int half = rest / 2 - 1;
        put(d, piece(f.topLeft) + repeat(half, f.horizontal) + piece(f.beforeTitle), box.frameFg, box.frameBg,
            box.top, box.left);
        put(d, t, box.titleFg, box.titleBg, box.top);
        put(d, piece(f.afterTitle) + repeat(half + rest % 2, f.horizontal) + piece(f.topRight), box.frameFg,
            box.frameBg);
    } else {
        put(d, piece(f.topLeft) + repeat(w, f.horizontal) + piece(f.topRight), box.frameFg, box.frameBg, box.top,
            box.left);
    }

    for (int row = box.top + 1; row <= box.bottom - 1; ++row) {
        put(d, piece(f.vertical), box.frameFg, box.frameBg, row, box.left);
        if (fill) put(d, repeat(w, static_cast<std::uint8_t>(box.fillChar)), box.fillFg, box.fillBg);
        put(d, piece(f.vertical), box.frameFg, box.frameBg, row, box.right);
        if (shadow) shadowRun(d, row, box.right + 1, box.right + 2, box.shadow);
    }

    put(d, piece(f.bottomLeft) + repeat(w, f.horizontal) + piece(f.bottomRight), box.frameFg, box.frameBg,
        box.bottom, box.left);
    if (shadow) {
        shadowRun(d, box.bottom, box.right + 1, box.right + 2, box.shadow);
        shadowRun(d, box.bottom + 1, box.left + 2, box.right + 2, box.shadow);
    }
    if (fill) d.screen.setAttribute(attribute(box.fillFg, box.fillBg));
}

void DrawBox(Door& d, const BoxArgs& box, std::string_view title) {
    std::string copy(title);
    DrawBox(d, box, copy);
}

void DrawLine(Door& d, int& row, int& col, int& length, std::string_view direction, int endStyle, int lineStyle,
              int fg, int bg) {
    const int savedRow = d.con.CursorRow;
    const int savedCol = d.con.CursorCol;
    length = std::max(length, 2);
    row = std::clamp(row, 1, 22);
    col = std::clamp(col, 1, 80);

    const LinePieces* pieces = &kOtherPieces;
    for (const auto& p : kLinePieces)
        if (p.endStyle == endStyle && p.lineStyle == lineStyle) pieces = &p;

    const bool horizontal = direction == "H" || direction == "h";
    const bool vertical = direction == "V" || direction == "v";
    if (horizontal || vertical) {
        if (horizontal && col + length > 80) length = 80 - col;
        if (vertical && row + length > 23) length = 23 - row;
        const std::uint8_t ch = horizontal ? pieces->hLine : pieces->vLine;
        std::string line;
        for (int k = 0; k < length; ++k) {
            const auto found = horizontal ? d.screen.cell(row, col + k).ch : d.screen.cell(row + k, col).ch;
            line += static_cast<char>(crossed(ch, found));
        }
        if (endStyle != 0 && !line.empty()) {
            line.front() = static_cast<char>(horizontal ? pieces->hFirst : pieces->vFirst);
            line.back() = static_cast<char>(horizontal ? pieces->hLast : pieces->vLast);
        }
        if (horizontal) {
            put(d, line, fg, bg, row, col);
        } else {
            for (int k = 0; k < length; ++k) put(d, line.substr(static_cast<std::size_t>(k), 1), fg, bg, row + k, col);
        }
    } else {
        NewLines(d, 1);
        PrintMarkup(d, std::string_view{"Invalid Direction! Must be H or V string variable."},
                    {.fg = 12, .bg = 0, .blink = 1, .newline = 1, .centre = 1, .markup = 0});
    }
    put(d, {}, 15, 0, savedRow, savedCol);
}

void SaveScreen(const Door& d, ScreenSave& buffer, int, int) {
    for (int k = 0; k < 2000; ++k) {
        const auto cell = d.screen.cell(k / 80 + 1, k % 80 + 1);
        buffer[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(static_cast<std::uint16_t>(cell.attr << 8 | cell.ch));
    }
}

}  // namespace galeview::doorkit
