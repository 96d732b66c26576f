// The sysop's status line on rows 24 and 25 of the local screen.
#pragma once

#include "doorkit/door.h"

namespace galeview::doorkit {

// Recomputes the session's derived time fields and, with the local display
// on, redraws the status rows; returns the local cursor to (CursorRow,
// CursorCol), visible.
void StatusLine(Door& d);

}  // namespace galeview::doorkit
