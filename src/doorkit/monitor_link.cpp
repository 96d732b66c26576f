#include "doorkit/monitor_link.h"

#include "platform/system.h"

#include <filesystem>
#include <string>

#include "doorkit/error_trap.h"
#include "monitor/monitor_folders.h"
#include "platform/files.h"

namespace galeview::doorkit {

monitor::NodeSummary MonitorSummary(const Door& d) {
    dropfiles::Session s = d.session;  // the record itself is the session's to update
    dropfiles::UpdateDerivedTimes(s, d.SessionMinute());
    return {s.NodeNumber, s.CallerName, s.TimeLeft, d.activity};
}

std::string DoorDirectory() {
    std::error_code ec;
    const auto here = std::filesystem::current_path(ec);
    if (ec) return ".";
    const auto canonical = std::filesystem::weakly_canonical(here, ec);
    return (ec ? here : canonical).string();
}

std::string MonitorDirectoryFor(const std::string& dir) {
    return monitor::DoorFolderPath(platform::MonitorDirectory(dir), DoorDirectory());
}

void OfferToMonitors(Door& d, const std::string& dir) {
    if (!d.sys.monitor) return;
    const std::string base = platform::MonitorDirectory(dir), doorDir = DoorDirectory();
    const std::string where = monitor::DoorFolderPath(base, doorDir);
    std::string error = platform::PrepareMonitorDirectory(base);
    if (error.empty()) error = d.sys.monitor->offer(where, d.session.NodeNumber, [&d] { return MonitorSummary(d); });
    if (error.empty()) {
        // The list names the door directory each folder belongs to.
        const std::string named = where + "/" + monitor::kDoorDirectoryFile;
        if (platform::ReadWholeFile(named) != doorDir + "\n") {
            int err = 0;
            platform::ReplaceFileAtomically(named, doorDir + "\n", &err);
        }
        return;
    }
    const std::string node = std::to_string(d.session.NodeNumber);
    const std::string line = "Galeview: no monitor for node " + node + ": " + error + ". What to do: " +
                             (error.find("already offers") != std::string::npos
                                  ? "give each session running at once its own node (--node N)"
                                  : "give the sessions and galeview --monitor one --monitor-dir of the BBS user's own");
    // PORTICO.ERR keeps it in any case; standard error too when the sysop
    // sees it, else the system log.
    AppendErrorLog(d, line);
    if (d.stderrIsCaller) d.systemLog(line);
    else d.diagnostic(line.substr(std::string("Galeview: ").size()));
}

}  // namespace galeview::doorkit
