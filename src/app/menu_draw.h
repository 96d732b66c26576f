// Drawing the main menu: decorative lines, the framed box, the nine items and
// the highlight bar.
#pragma once

#include <array>
#include <string>

#include "doorkit/door.h"

namespace galeview::app {

// The nine menu texts (colour markup), index 1..9 stored at [0..8].
extern const std::array<std::string, 9> kMenuItems;

// Draws the whole menu with the highlight on item 1: ArrowKeys = 1, MenuIndex = 1.
void DrawMainMenu(doorkit::Door& d, int& MenuIndex);
// Prints item index (1..9) at its place in colour fg on bg.
void DrawMenuItem(doorkit::Door& d, int index, int fg, int bg);

}  // namespace galeview::app
