// The sysop's shell as a session runs it on Windows.
#pragma once

#include <windows.h>

#include "platform/shell.h"

namespace galeview::platform::windows {

// RunInteractiveShell, and the shell ended (terminated) when wake is
// signalled while it runs: an ending event came, and the session is to end
// at once and in order. wake may be null.
screen::ShellResult RunInteractiveShellUntil(int terminalFd, HANDLE wake);

}  // namespace galeview::platform::windows
