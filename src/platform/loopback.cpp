#include "platform/loopback.h"

#include <algorithm>
#include <iterator>

namespace galeview::platform {

bool IsLoopbackAddressBytes(const unsigned char* a, std::size_t size) {
    if (size == 4) return a[0] == 127;
    if (size != 16) return false;
    static constexpr unsigned char kOne[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::equal(std::begin(kOne), std::end(kOne), a)) return true;                   // ::1
    return std::equal(std::begin(kMapped), std::end(kMapped), a) && a[12] == 127;  // ::ffff:127.x.x.x
}

}  // namespace galeview::platform
