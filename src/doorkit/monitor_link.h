// Offers the running session to the sysop's monitors, once its node is known.
#pragma once

#include <string>

#include "doorkit/door.h"

namespace galeview::doorkit {

// Opens the node's monitor socket in dir (empty: the default directory).
// A session that cannot offer itself goes on without monitors and says why:
// on standard error, or in the system log when standard error is the
// caller's line.
void OfferToMonitors(Door& d, const std::string& dir);

// What a monitor's list shows for this session now.
platform::monitor::NodeSummary MonitorSummary(const Door& d);

}  // namespace galeview::doorkit
