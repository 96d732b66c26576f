// The time limits of a session, checked on every pass of the input loop:
// keyboard inactivity, the caller's time left, and the line's reset during
// idle spells.
#pragma once

#include <cstdint>

#include "doorkit/door.h"

namespace galeview::doorkit {

// Returns when the session may go on; otherwise ends it. last (the time of
// the last keystroke, seconds since midnight) is set to now when below 1.
void CheckTime(Door& d, std::int32_t& last);

// The message shown when the keyboard was idle longer than limit seconds:
// "Keyboard timeout after 5.0 minutes . . ." for 300.
std::string KeyboardTimeoutText(std::int32_t limit);

}  // namespace galeview::doorkit
