// Builds the caller's line from its description: the system's own line
// (descriptor, serial device, TCP connection), or none, then the telnet filter when the
// line speaks telnet, then the charset layer when the caller's terminal
// wants UTF-8. The door kit sits on top and sees CP437 bytes only.
#pragma once

#include <memory>

#include "line/line.h"
#include "line/line_choice.h"
#include "platform/system.h"

namespace galeview::platform {

// The stack for choice. comPath names the device of a COM port; it is used
// when the choice leaves the line to the drop file's COM port (NotGiven).
std::unique_ptr<line::Line> BuildLineStack(const line::LineChoice& choice, DevicePathFor comPath);

}  // namespace galeview::platform
