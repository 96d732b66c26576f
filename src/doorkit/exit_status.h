// The door's exit statuses, as the BBS sees them. Every end of a session is
// a SessionEnd carrying one of these.
#pragma once

namespace galeview::doorkit {

enum ExitStatus : int {
    kExitNormal = 0,        // the caller left (menu, F8), time expired, inactivity, carrier lost
    kExitRuntimeError = 1,  // a run-time error ended the session through the error trap
    kExitUsage = 2,         // the command line or the door configuration file is wrong
    kExitDropFile = 3,      // the drop file is missing, unreadable, empty or of no known format
    kExitNoLine = 4,        // the caller's line could not be had
    kExitSignalBase = 128,  // ended by a signal: 128 + the signal's number (SIGTERM 143)
};

}  // namespace galeview::doorkit
