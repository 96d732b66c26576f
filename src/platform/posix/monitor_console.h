// The sysop's monitor on the session's side, over the node's Unix-domain
// socket (monitor_socket.h): the portable monitored console with a socket
// transport on the poll(2) waiter.
#pragma once

#include <string>

#include "monitor/monitored_console.h"
#include "platform/posix/monitor_socket.h"
#include "platform/posix/poll_waiter.h"

namespace galeview::platform {

class MonitorConsole final : public monitor::MonitoredConsole {
public:
    MonitorConsole(SysopConsole& inner, PollWaiter& waiter);
    // The listening socket's path, once offered.
    std::string socketPath() const { return transport().where(); }
};

}  // namespace galeview::platform
