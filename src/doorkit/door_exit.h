// The orderly ends of a session.
#pragma once

#include <string_view>

#include "doorkit/door.h"
#include "doorkit/exit_status.h"

namespace galeview::doorkit {

// Says goodbye (mode "Y"; "N" leaves without the goodbye texts), writes the
// session back to the drop file, logs a pending error, releases the line and
// ends the program with the exit status (0 for every normal end). Never returns.
[[noreturn]] void DoorExit(Door& d, std::string_view mode, int exitStatus = kExitNormal);

}  // namespace galeview::doorkit
