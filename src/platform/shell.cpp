// The part of the sysop's shell that every system shares: the console handed
// over and taken back around the system's own shell process.
#include "platform/shell.h"

namespace galeview::platform {

screen::ShellResult RunShell(screen::SysopConsole& console, const ShellProcess& process) {
    if (auto elsewhere = console.runShellElsewhere()) return *elsewhere;
    if (!console.interactive()) return screen::ShellResult::kNoTerminal;
    struct Resume {
        screen::SysopConsole& c;
        ~Resume() { c.resume(); }
    };
    console.suspend();
    Resume resume{console};
    return process(console.pollFd());
}

}  // namespace galeview::platform
