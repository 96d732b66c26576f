// The machine's system log, for the lines the door cannot put anywhere else.
#pragma once

#include <string_view>

namespace galeview::platform {

// Sends one line to syslog(3) under the ident "galeview", at error priority.
void WriteSystemLog(std::string_view line);

}  // namespace galeview::platform
