#include "doorkit/monitor_link.h"

#include "platform/system.h"

#include <string>

namespace galeview::doorkit {

platform::monitor::NodeSummary MonitorSummary(const Door& d) {
    const auto now = d.sys.clock.now();
    dropfiles::Session s = d.session;  // the record itself is the session's to update
    dropfiles::UpdateDerivedTimes(s, now.hour * 60 + now.minute);
    return {s.NodeNumber, s.CallerName, s.TimeLeft, d.activity};
}

void OfferToMonitors(Door& d, const std::string& dir) {
    if (!d.sys.monitor) return;
    const std::string where = platform::monitor::MonitorDirectory(dir);
    const std::string error = d.sys.monitor->offer(where, d.session.NodeNumber, [&d] { return MonitorSummary(d); });
    if (error.empty()) return;
    const std::string line = "no monitor for node " + std::to_string(d.session.NodeNumber) + ": " + error;
    // With the caller on standard error too, the system log is the sysop's only trace.
    if (d.stderrIsCaller) d.systemLog("galeview: " + line);
    else d.diagnostic(line);
}

}  // namespace galeview::doorkit
