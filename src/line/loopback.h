// Which addresses are this machine's own, and the connect-back's rule: the
// same on every system, over the few socket calls each backend makes.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace galeview::line {

// An IPv4 address (4 bytes, network order) in 127.0.0.0/8, or an IPv6
// address (16 bytes) that is ::1 or an IPv4-mapped 127.x.x.x.
bool IsLoopbackAddressBytes(const unsigned char* bytes, std::size_t size);

// Reads a numeric address into bytes: 4 for IPv4, 16 for IPv6, 0 for text
// that is neither (the system's own parser; no name lookup).
using NumericAddressParser = std::size_t (*)(const std::string& text, unsigned char (&bytes)[16]);

// True for "localhost" in any case, or for a numeric address on the loopback.
bool IsLoopbackName(std::string_view host, NumericAddressParser parse);

// What a system does for a connect-back, its own socket calls.
class ConnectSteps {
public:
    // One address a name resolved to: its bytes (size 4 or 16, 0 for
    // another family) and the backend's own record of it.
    struct Address {
        const void* bytes = nullptr;
        std::size_t size = 0;
        const void* entry = nullptr;
    };

    virtual ~ConnectSteps() = default;
    // The stream addresses host and the numeric service name, in the
    // system's order; false, with the system's reason, when it finds none.
    virtual bool resolve(const std::string& host, const std::string& service, std::vector<Address>& found,
                         std::string& reason) = 0;
    // One attempt at one of them, waiting at most timeout for the
    // handshake: the connected descriptor, or -1 with the system's reason.
    virtual int connect(const Address& address, std::chrono::milliseconds timeout, std::string& reason) = 0;
};

// Connects to host:port, trying each address in order, the first to connect
// winning; without allowRemote an address off the loopback is not tried.
// Returns the descriptor, or -1 with error saying why.
int ConnectBack(const std::string& host, int port, bool allowRemote, std::string& error,
                std::chrono::milliseconds timeout, ConnectSteps& steps);

}  // namespace galeview::line
