// The sysop's status line on rows 24 and 25 of the local screen, and the
// help rows that the Home key puts in its place.
#pragma once

#include <string>

#include "doorkit/door.h"

namespace galeview::doorkit {

// Recomputes the session's derived time fields and, with the local display
// on, redraws the status rows; returns the local cursor to (CursorRow,
// CursorCol), visible.
void StatusLine(Door& d);

// Toggles between the help rows and the status line.
void HelpLine(Door& d);

// "Times On" as the status line writes it: 12,345 / 1,234 / 123 / 12 / " 7 ".
std::string TimesOnText(long long timesOn);

}  // namespace galeview::doorkit
