// Boxes, lines and the screen save.
//
// DrawBox and DrawLine print every piece through PrintMarkup, so they appear
// on both channels; the box's shadow and the crossings of a line with frame
// lines already there are worked out from what the local screen shows.
// SaveScreen copies the local screen's cells so that the kit can repaint it
// after leaving it for a while (sysop shell and chat).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/door.h"

namespace galeview::doorkit {

// The geometry and colours of a box; the title is a separate argument
// because a title too long for the box is emptied in the caller's variable.
struct BoxArgs {
    int top = 1, left = 1, bottom = 3, right = 3;
    int style = 1;                 // 1 single, 2 double, 3 double sides, 4 double top and bottom, else blanks
    int frameFg = 7, frameBg = 0;
    int fillFg = 0, fillBg = 0;    // the inside is filled only when one of them is nonzero
    int fillChar = ' ';            // character code 0-255
    int shadow = -1;               // 0-7: a shadow on this background; anything else: none
    int titleFg = 15, titleBg = 0;
};

// Draws a framed box with an optional title centred in its top border (with
// a blank each side, between the style's two title pieces), an optional
// filled inside and an optional shadow two columns wide on the right and one
// row high below. A title longer than the inner width minus 4 is set to
// empty in the caller's variable and the box has none. Throws RuntimeError 5
// (illegal function call) for a fill character outside 0-255 or a right
// column left of the left one.
void DrawBox(Door& d, const BoxArgs& box, std::string& title);
void DrawBox(Door& d, const BoxArgs& box, std::string_view title = {});

// Draws a horizontal ("H") or vertical ("V", either case) rule of lineStyle
// (1 single, 2 double) with the end pieces of endStyle (0 none, 1, 2),
// merging with frame lines found on the local screen, in fg on bg. Corrects
// the caller's row (1-22), column (1-80) and length (at least 2, and within
// the text area: a horizontal line never reaches column 80, a vertical one
// ends at row 22 at the latest). Any other direction prints a blinking
// message instead. The cursor state ends where it was.
void DrawLine(Door& d, int& row, int& col, int& length, std::string_view direction, int endStyle, int lineStyle,
              int fg, int bg);

// The local screen as 2000 cells, row by row: the character code in the low
// byte and the colour attribute in the high byte, as PC display memory holds
// them (so a blinking cell is a negative number). Element 0 is row 1,
// column 1. The screen has one page and no retrace to wait for, so page and
// fast are accepted and have no effect.
using ScreenSave = std::array<std::int16_t, 2000>;
void SaveScreen(const Door& d, ScreenSave& buffer, int page = 0, int fast = 1);

}  // namespace galeview::doorkit
