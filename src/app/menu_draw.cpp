#include "app/menu_draw.h"

#include "doorkit/boxes.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"

namespace galeview::app {

const std::array<std::string, 9> kMenuItems = {
    "[{A{] View City Co-Ordinates",   "[{B{] View Sysop Configuration", "[{C{] Track a Hurricane",
    "[{D{] Hurricane Safety Rules",   "[{E{] See Previous Storms",      "[{F{] Search For City Location",
    "[{G{] Predict Wave Height",      "[{H{] Hurricane Frequencies",    "[{I{] Return To BBS",
};

namespace {

// The three double rules behind the frame: row, first column, length.
struct Rule {
    int row, col, length;
};
constexpr std::array<Rule, 3> kRules = {{{7, 5, 70}, {12, 10, 60}, {17, 15, 50}}};

}  // namespace

void DrawMenuItem(doorkit::Door& d, int index, int fg, int bg) {
    if (index < 1 || index > 9) return;
    std::string text = kMenuItems[static_cast<std::size_t>(index - 1)];
    doorkit::PrintMarkup(d, text, {.fg = fg, .bg = bg, .row = 6 + index, .col = 26, .newline = 1});
}

void DrawMainMenu(doorkit::Door& d, int& MenuIndex) {
    d.in.ArrowKeys = 1;
    MenuIndex = 1;
    doorkit::ClearScreen(d);
    for (Rule r : kRules) doorkit::DrawLine(d, r.row, r.col, r.length, "H", 0, 2, 12, 0);
    // Drawn after the rules and filled, so the rules show only either side of it.
    doorkit::DrawBox(d,
                     {.top = 4, .left = 23, .bottom = 19, .right = 57, .style = 2, .frameFg = 8, .frameBg = 0,
                      .fillFg = 8, .fillBg = 0, .fillChar = ' ', .shadow = 0, .titleFg = 12, .titleBg = 0},
                     "Main Menu");
    for (int i = 1; i <= 9; ++i) DrawMenuItem(d, i, 12, 0);
    // The first highlight is dark grey on red; moving it later uses black on red.
    DrawMenuItem(d, MenuIndex, 8, 4);
}

}  // namespace galeview::app
