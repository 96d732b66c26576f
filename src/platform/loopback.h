// Which addresses are this machine's own: the rule a connect-back line
// checks every resolved address against, the same on every system.
#pragma once

#include <cstddef>

namespace galeview::platform {

// An IPv4 address (4 bytes, network order) in 127.0.0.0/8, or an IPv6
// address (16 bytes) that is ::1 or an IPv4-mapped 127.x.x.x.
bool IsLoopbackAddressBytes(const unsigned char* bytes, std::size_t size);

}  // namespace galeview::platform
