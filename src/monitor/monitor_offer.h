// The session's side of the sysop's monitors, as the session sees it: an
// offer of the running session, under its node, to monitors that attach.
#pragma once

#include <functional>
#include <string>

#include "monitor/monitor_protocol.h"

namespace galeview::monitor {

class MonitorOffer {
public:
    using Summary = std::function<NodeSummary()>;
    virtual ~MonitorOffer() = default;
    // Lets monitors attach to this session as node, in the monitor
    // directory dir: "" when it does, else why it cannot.
    virtual std::string offer(const std::string& dir, int node, Summary summary) = 0;
};

}  // namespace galeview::monitor
