// The sysop's monitor on the session's side on Windows: the portable
// monitored console over the node's named pipe (monitor_pipe.h), on the
// event waiter.
//
// Each monitor's pipe instance keeps one overlapped read outstanding and
// at most one overlapped write of a bounded size; the waiter watches their
// events. A monitor that stops reading holds one write and one screen of
// changes, as on the other systems.
#pragma once

#include <string>

#include "monitor/monitored_console.h"
#include "platform/windows/event_waiter.h"

namespace galeview::platform::windows {

class PipeMonitorConsole final : public monitor::MonitoredConsole {
public:
    PipeMonitorConsole(SysopConsole& inner, EventWaiter& waiter);
    // The node's pipe name, once offered.
    std::string pipeName() const { return transport().where(); }
};

}  // namespace galeview::platform::windows
