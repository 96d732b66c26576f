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

#include "platform/posix/descriptor_line.h"
#include "platform/loopback.h"
#include "platform/text.h"

namespace galeview::platform {
namespace {

bool IsLoopbackAddress(const sockaddr* sa) {
    if (sa->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
        return IsLoopbackAddressBytes(reinterpret_cast<const unsigned char*>(&in->sin_addr), 4);
    }
    if (sa->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
        return IsLoopbackAddressBytes(reinterpret_cast<const unsigned char*>(&in6->sin6_addr), 16);
    }
    return false;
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

}  // namespace

bool IsLoopbackHost(std::string_view host) {
    if (Upper(host) == "LOCALHOST") return true;
    const std::string h(host);
    in_addr a4{};
    if (::inet_pton(AF_INET, h.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
    sockaddr_in6 a6{};
    a6.sin6_family = AF_INET6;
    if (::inet_pton(AF_INET6, h.c_str(), &a6.sin6_addr) == 1) return IsLoopbackAddress(reinterpret_cast<sockaddr*>(&a6));
    return false;
}

int ConnectTcp(const std::string& host, int port, bool allowRemote, std::string& error,
               std::chrono::milliseconds timeout) {
    const std::string where = host + " port " + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int r = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); r != 0) {
        error = "cannot find " + where + ": " + ::gai_strerror(r);
        return -1;
    }
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> list(found, ::freeaddrinfo);
    int err = 0;
    bool tried = false;
    for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
        if (!allowRemote && !IsLoopbackAddress(ai->ai_addr)) continue;
        tried = true;
        if (const int fd = ConnectOne(*ai, timeout, err); fd >= 0) return fd;
    }
    error = tried ? "cannot connect to " + where + ": " + std::strerror(err)
                  : where + " is not on this machine's loopback (see --allow-remote)";
    return -1;
}

TcpLine::TcpLine(int socket) : LayeredLine(std::make_unique<DescriptorLine>(socket, socket)), socket_(socket) {}

TcpLine::~TcpLine() {
    inner().close();
    if (socket_ >= 0) ::close(socket_);
}

bool TcpLine::open(int port, std::uint16_t& irq, int flow, int fossil) {
    if (socket_ < 0 && port != 0) return false;
    return LayeredLine::open(port, irq, flow, fossil);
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

bool TcpLine::carrierLost() { return socket_ < 0 || LayeredLine::carrierLost(); }

}  // namespace galeview::platform
