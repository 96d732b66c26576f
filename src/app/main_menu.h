// The main menu: nine items under a lightbar, each starting one feature that
// comes back to a freshly drawn menu; the last returns the caller to the BBS.
#pragma once

#include "app/gale.h"

namespace galeview::app {

// Runs the menu until the session ends (it returns only by SessionEnd).
[[noreturn]] void RunMainMenu(Gale& g);

// Item I: ends the session with the farewell, without ANSI from here on.
[[noreturn]] void ReturnToBbs(Gale& g);

}  // namespace galeview::app
