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

#include "line/layered_line.h"
#include "platform/system.h"  // IsLoopbackHost, ConnectTcp

namespace galeview::platform {

// The caller's line over a connection the door made (a socket it owns and
// closes when the line goes). A socket of -1 is a connection that could not
// be made: it never opens and its carrier counts as lost.
class TcpLine final : public line::LayeredLine {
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
