// The time checks of every input pass: keyboard inactivity and the caller's
// time left.
#pragma once

#include <cstdint>

#include "doorkit/door.h"

namespace galeview::doorkit {

// Runs on every pass of the input loop with the time of the last keystroke.
// Returns when the session may go on.
//
// Stand-in until the session-end rules arrive: it only settles the inactivity
// limit and keeps the local cursor where the kit thinks it is; nothing ends
// the session here yet.
void CheckTime(Door& d, std::int32_t lastKeyTime);

}  // namespace galeview::doorkit
