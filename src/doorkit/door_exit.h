// The orderly end of a session.
#pragma once

#include <string_view>

#include "doorkit/door.h"

namespace galeview::doorkit {

// Ends the session: goodbye is "Y" for the normal farewell, "N" to leave
// without it. Never returns (throws SessionEnd).
//
// Stand-in until the session-end routines arrive: it releases the line and
// ends with exit code 0; no farewell, no drop file written back yet.
[[noreturn]] void DoorExit(Door& d, std::string_view goodbye);

}  // namespace galeview::doorkit
