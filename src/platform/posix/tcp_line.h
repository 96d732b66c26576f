// Connect-back (--line tcp:HOST:PORT): the BBS opens a port and starts the
// door, which connects to it and takes the connection as the caller's line.
//
// Only this machine's loopback is connected to unless remote hosts are
// allowed, so a drop file or a door command can never make the door a
// client of another machine by accident. The connection goes without
// delayed small segments (TCP_NODELAY), and its end is carrier loss.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/layered_line.h"

namespace galeview::platform {

// How long a connect may take before the port counts as not there.
inline constexpr std::chrono::milliseconds kConnectTimeout{10000};

// True when host names this machine's loopback without a name lookup:
// "localhost", an IPv4 address in 127.0.0.0/8, or ::1 (also as
// ::ffff:127.x.y.z).
bool IsLoopbackHost(std::string_view host);

// Connects to host:port. Returns the connected socket (close-on-exec,
// TCP_NODELAY set), or -1 with error saying why. Without allowRemote, only
// addresses on the loopback are tried, whatever the name resolves to.
int ConnectTcp(const std::string& host, int port, bool allowRemote, std::string& error,
               std::chrono::milliseconds timeout = kConnectTimeout);

// The caller's line over a connection the door made (a socket it owns and
// closes when the line goes). A socket of -1 is a connection that could not
// be made: it never opens and its carrier counts as lost.
class TcpLine final : public LayeredLine {
public:
    explicit TcpLine(int socket);
    ~TcpLine() override;

    bool open(int port, std::uint16_t& irq, int flow, int fossil) override;
    void flushInput() override;
    bool charsWaiting() override;
    int readChar() override;
    void send(std::string_view bytes) override;
    bool carrierLost() override;

private:
    int socket_;
};

}  // namespace galeview::platform
