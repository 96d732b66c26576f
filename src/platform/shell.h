// The sysop's command interpreter, run on the sysop's own terminal while the
// door waits for it.
//
// The shell gets only the sysop's terminal: its standard input, output and
// error are that terminal, every other descriptor of the door (the caller's
// line among them) is closed in it, and no text from the caller is passed to
// it. A door whose sysop has no terminal (the caller on standard input and
// output, the local screen kept in memory) never starts one.
#pragma once

#include <functional>

#include "screen/sysop_console.h"

namespace galeview::platform {

// Starts the interactive shell on the terminal behind terminalFd and waits,
// blocked, until it ends. Injectable so that tests never start a real one.
using ShellProcess = std::function<screen::ShellResult(int terminalFd)>;

// $SHELL when it names an absolute path, else /bin/sh, started with "-i".
// Interrupt and quit keys typed in the shell do not reach the door while it
// waits, and the terminal's foreground process group is handed back to the
// door afterwards. kNoTerminal when terminalFd is not a terminal.
screen::ShellResult RunInteractiveShell(int terminalFd);

// Hands the console's terminal to process (or, when the key came from a
// monitor, has the monitor run the shell on its own terminal): suspends the console, runs it on
// console.pollFd(), and resumes the console (also when process throws).
// Without a terminal (console.interactive() false) nothing is suspended or
// started and the answer is kNoTerminal.
screen::ShellResult RunShell(screen::SysopConsole& console, const ShellProcess& process = RunInteractiveShell);

}  // namespace galeview::platform
