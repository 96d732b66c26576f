// Small services of the door kit: the timed delay, block letters on the
// local screen, and attribute conversions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/door.h"

namespace galeview::doorkit {

// Waits units x 18 timer ticks (about a second a unit); 0 returns at once.
// The wait blocks; it never spins.
void DelaySeconds(Door& d, int units);

// Draws text in 8x8 block letters on the local screen only, at (row, col),
// each set bit a fill character (the first of fill, or a full block when
// fill is empty) in the given attribute.
void BigText(Door& d, const std::string& text, const std::string& fill, int row, int col, int attribute);

// Text on the sysop's screen alone, never sent to the caller: at a cell in
// one colour (returning the column after it), or as a line at the local
// cursor in that colour.
int LocalText(Door& d, int row, int col, std::string_view text, std::uint8_t attr);
void LocalLine(Door& d, std::string_view text, std::uint8_t attr);

// A PC attribute from colour numbers (a foreground of 16 or more blinks) and back.
int AttrFromColours(int fg, int bg);
void ColoursFromAttr(int attribute, int& fg, int& bg);

}  // namespace galeview::doorkit
