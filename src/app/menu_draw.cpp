#include "app/menu_draw.h"

#include "doorkit/markup.h"
#include "doorkit/output.h"

namespace galeview::app {

const std::array<std::string, 9> kMenuItems = {
    "[{A{] View City Co-Ordinates",   "[{B{] View Sysop Configuration", "[{C{] Track a Hurricane",
    "[{D{] Hurricane Safety Rules",   "[{E{] See Previous Storms",      "[{F{] Search For City Location",
    "[{G{] Predict Wave Height",      "[{H{] Hurricane Frequencies",    "[{I{] Return To BBS",
};

void DrawMenuItem(doorkit::Door& d, int index, int fg, int bg) {
    std::string text = kMenuItems[static_cast<std::size_t>(index - 1)];
    doorkit::PrintMarkup(d, text, {.fg = fg, .bg = bg, .row = 6 + index, .col = 26, .newline = 1});
}

// Provisional: the items and the highlight only; the frame and lines come with the box routines.
void DrawMainMenu(doorkit::Door& d, int& MenuIndex) {
    d.in.ArrowKeys = 1;
    MenuIndex = 1;
    doorkit::ClearScreen(d);
    for (int i = 1; i <= 9; ++i) DrawMenuItem(d, i, 12, 0);
    DrawMenuItem(d, MenuIndex, 8, 4);
}

}  // namespace galeview::app
