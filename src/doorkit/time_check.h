// The time limits of a session, checked on every pass of the input loop:
// keyboard inactivity, the caller's time left, and the line's reset during
// idle spells.
#pragma once

#include <cstdint>

#include "doorkit/door.h"

namespace galeview::doorkit {

// The idle spells (seconds since the last key) during which a caller's line
// is closed and opened again: from each start, kResetWindowLength more seconds.
inline constexpr std::int32_t kResetWindow1 = 50;
inline constexpr std::int32_t kResetWindow2 = 110;
inline constexpr std::int32_t kResetWindowLength = 5;

// Returns when the session may go on; otherwise ends it. last (the time of
// the last keystroke, seconds since midnight) is set to now when below 1.
void CheckTime(Door& d, std::int32_t& last);

// The message shown when the keyboard was idle longer than limit seconds:
// "Keyboard timeout after 5.0 minutes . . ." for 300.
std::string KeyboardTimeoutText(std::int32_t limit);

}  // namespace galeview::doorkit
