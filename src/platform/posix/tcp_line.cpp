#include "platform/posix/tcp_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "line/loopback.h"
#include "platform/posix/descriptor_line.h"

namespace galeview::platform {
namespace {

// The bytes the loopback rule reads of an address.
line::ConnectSteps::Address AddressOf(const addrinfo& ai) {
    const int family = ai.ai_addr->sa_family;
    if (family == AF_INET) return {&reinterpret_cast<const sockaddr_in*>(ai.ai_addr)->sin_addr, 4, &ai};
    if (family == AF_INET6) return {&reinterpret_cast<const sockaddr_in6*>(ai.ai_addr)->sin6_addr, 16, &ai};
    return {nullptr, 0, &ai};
}

// One attempt at one address, waiting at most timeout for the handshake.
int ConnectOne(const addrinfo& ai, std::chrono::milliseconds timeout, int& err) {
    const int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai.ai_protocol);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    int r = ::connect(fd, ai.ai_addr, ai.ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        do {
            r = ::poll(&p, 1, static_cast<int>(timeout.count()));
        } while (r < 0 && errno == EINTR);
        if (r == 0) {
            err = ETIMEDOUT;
            ::close(fd);
            return -1;
        }
        socklen_t len = sizeof err;
        if (r < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        r = err == 0 ? 0 : -1;
    } else if (r != 0) {
        err = errno;
    }
    if (r != 0) {
        ::close(fd);
        return -1;
    }
    // Blocking again, as an inherited socket would be; the line reads and
    // writes without waiting on its own.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

std::size_t ParseNumericAddress(const std::string& text, unsigned char (&bytes)[16]) {
    if (::inet_pton(AF_INET, text.c_str(), bytes) == 1) return 4;
    if (::inet_pton(AF_INET6, text.c_str(), bytes) == 1) return 16;
    return 0;
}

class PosixConnectSteps final : public line::ConnectSteps {
public:
    bool resolve(const std::string& host, const std::string& service, std::vector<Address>& found,
                 std::string& reason) override {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* list = nullptr;
        const int r = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
        list_.reset(list);
        for (const addrinfo* ai = list; ai; ai = ai->ai_next) found.push_back(AddressOf(*ai));
        if (r != 0) reason = ::gai_strerror(r);
        return r == 0;
    }

    int connect(const Address& address, std::chrono::milliseconds timeout, std::string& reason) override {
        int err = 0;
        const int fd = ConnectOne(*static_cast<const addrinfo*>(address.entry), timeout, err);
        if (fd < 0) reason = std::strerror(err);
        return fd;
    }

private:
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> list_{nullptr, ::freeaddrinfo};
};

}  // namespace

bool IsLoopbackHost(std::string_view host) { return line::IsLoopbackName(host, ParseNumericAddress); }

int ConnectTcp(const std::string& host, int port, bool allowRemote, std::string& error,
               std::chrono::milliseconds timeout) {
    PosixConnectSteps steps;
    return line::ConnectBack(host, port, allowRemote, error, timeout, steps);
}

TcpLine::TcpLine(int socket) : line::LayeredLine(std::make_unique<DescriptorLine>(socket, socket)), socket_(socket) {}

TcpLine::~TcpLine() {
    inner().close();
    if (socket_ >= 0) ::close(socket_);
}

bool TcpLine::open(int port, std::uint16_t& irq, int flow, int fossil) {
    if (socket_ < 0 && port != 0) return false;
    return line::LayeredLine::open(port, irq, flow, fossil);
}

void TcpLine::flushInput() { inner().flushInput(); }

bool TcpLine::charsWaiting() {
    if (socket_ < 0) {
        raiseCarrierEvent();
        return false;
    }
    const bool waiting = inner().charsWaiting();
    passEvent();
    return waiting;
}

int TcpLine::readChar() { return inner().readChar(); }

void TcpLine::send(std::string_view bytes) {
    if (socket_ < 0) {
        raiseCarrierEvent();
        return;
    }
    inner().send(bytes);
    passEvent();
}

bool TcpLine::carrierLost() { return socket_ < 0 || line::LayeredLine::carrierLost(); }

}  // namespace galeview::platform
