#include "line/loopback.h"

#include <algorithm>
#include <iterator>

#include "base/text.h"

namespace galeview::line {

bool IsLoopbackAddressBytes(const unsigned char* a, std::size_t size) {
    if (size == 4) return a[0] == 127;
    if (size != 16) return false;
    static constexpr unsigned char kOne[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::equal(std::begin(kOne), std::end(kOne), a)) return true;                   // ::1
    return std::equal(std::begin(kMapped), std::end(kMapped), a) && a[12] == 127;  // ::ffff:127.x.x.x
}

bool IsLoopbackName(std::string_view host, NumericAddressParser parse) {
    if (base::Upper(host) == "LOCALHOST") return true;
    unsigned char bytes[16] = {};
    const std::size_t size = parse(std::string(host), bytes);
    return size != 0 && IsLoopbackAddressBytes(bytes, size);
}

int ConnectBack(const std::string& host, int port, bool allowRemote, std::string& error,
                std::chrono::milliseconds timeout, ConnectSteps& steps) {
    const std::string where = host + " port " + std::to_string(port);
    std::vector<ConnectSteps::Address> found;
    std::string reason;
    if (!steps.resolve(host, std::to_string(port), found, reason)) {
        error = "cannot find " + where + ": " + reason;
        return -1;
    }
    bool tried = false;
    for (const ConnectSteps::Address& address : found) {
        if (!allowRemote && !IsLoopbackAddressBytes(static_cast<const unsigned char*>(address.bytes), address.size)) continue;
        tried = true;
        if (const int fd = steps.connect(address, timeout, reason); fd != -1) return fd;
    }
    error = tried ? "cannot connect to " + where + ": " + reason
                  : where + " is not on this machine's loopback (see --allow-remote)";
    return -1;
}

}  // namespace galeview::line
