// Offers the running session to the sysop's monitors, once its node is known.
#pragma once

#include <string>

#include "doorkit/door.h"

namespace galeview::doorkit {

// The door directory: the session's working directory, as a whole path.
std::string DoorDirectory();

// The folder this door directory's sessions offer their sockets in, within
// dir (--monitor-dir; empty: the default base).
std::string MonitorDirectoryFor(const std::string& dir);

// Opens the node's monitor socket in this door directory's folder within
// dir (empty: the default base). A session that cannot offer itself goes on
// without monitors and says why: in PORTICO.ERR, and on standard error, or
// in the system log when standard error is the caller's line.
void OfferToMonitors(Door& d, const std::string& dir);

// What a monitor's list shows for this session now.
monitor::NodeSummary MonitorSummary(const Door& d);

}  // namespace galeview::doorkit
