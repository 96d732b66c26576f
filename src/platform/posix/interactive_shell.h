// The POSIX backend's sysop's shell with a way to end it from outside.
#pragma once

#include "platform/shell.h"

namespace galeview::platform {

// RunInteractiveShell, also ending when wakeFd becomes readable while the
// shell runs (the signals' pipe: the session is asked to end): the shell is
// then hung up as its terminal going would (SIGHUP to it and to the job it
// runs in the foreground, SIGKILL a few seconds later to what is left) and
// the wait ends once it has. wakeFd is not read, so its event is still there
// for the door's own wait. -1: no such descriptor.
screen::ShellResult RunInteractiveShellUntil(int terminalFd, int wakeFd);

}  // namespace galeview::platform
