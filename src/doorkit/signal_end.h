// The ends of a session that a signal asks for.
#pragma once

#include "doorkit/door.h"

namespace galeview::doorkit {

// Ends the session for a signal the door received.
// - SIGHUP is the caller's carrier lost: the same end as a dropped line,
//   drop file written back, exit status 0.
// - Any other (SIGTERM, SIGINT, SIGQUIT, SIGUSR1, ...): a PORTICO.ERR line
//   with error number kExitSignalBase + the signal's number, then the
//   orderly end without the goodbye texts, and that number as the exit
//   status.
// Before a drop file has been read (the city editor, early start-up) there
// is nothing to write back: the line is released and the session ends.
// During an end already under way, SIGHUP changes nothing and returns (the
// end goes on with its own status, the line being gone either way); any
// other signal ends the session at once. Returns only in that one case.
void EndForSignal(Door& d, int signo);

}  // namespace galeview::doorkit
