// galeview: the hurricane-tracking door. Takes the command line apart, sets
// up the machine's services (clock, the caller's line, the sysop's terminal)
// and runs the door; every end of the session comes back here.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "doorkit/door.h"
#include "platform/command_line.h"
#include "platform/curses_console.h"
#include "platform/descriptor_line.h"
#include "platform/monitor_client.h"
#include "platform/monitor_console.h"
#include "platform/monitor_socket.h"
#include "platform/null_line.h"
#include "platform/poll_waiter.h"
#include "platform/serial_line.h"

using namespace galeview;

namespace {

// The caller's line the command line asks for. A local session never has one.
std::unique_ptr<platform::Line> makeLine(const platform::CommandLine& cl) {
    using platform::LineKind;
    if (cl.local || cl.editor) return std::make_unique<platform::NullLine>();
    switch (cl.line.kind) {
        case LineKind::None: return std::make_unique<platform::NullLine>();
        case LineKind::Stdio: return std::make_unique<platform::DescriptorLine>(STDIN_FILENO, STDOUT_FILENO);
        case LineKind::Fd: return std::make_unique<platform::DescriptorLine>(cl.line.fd, cl.line.fd);
        case LineKind::Tty: return std::make_unique<platform::SerialLine>(cl.line.path);
        case LineKind::NotGiven: break;
    }
    // The COM port the drop file names, on the device the sysop mapped it to.
    return std::make_unique<platform::SerialLine>([cl](int port) { return platform::ComDevicePath(cl, port); });
}

// The sysop's view on the terminal the door was started from, unless that
// terminal is the caller's line; otherwise the local screen lives in memory.
std::unique_ptr<platform::SysopConsole> makeConsole(const platform::CommandLine& cl, const platform::Line& line) {
    using platform::LineKind;
    const LineKind kind = cl.local || cl.editor ? LineKind::None : cl.line.kind;
    const bool onStdio = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
    if (onStdio && platform::UseSysopTerminal(cl.sysopTerminal, kind, STDIN_FILENO,
                                              kind == LineKind::Fd ? cl.line.fd : line.pollFd())) {
        try {
            return std::make_unique<platform::CursesConsole>(stdin, stdout);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "galeview: the sysop's terminal cannot be used (%s); running without it\n", e.what());
        }
    }
    return std::make_unique<platform::HeadlessConsole>();
}

}  // namespace

int main(int argc, char** argv) {
    platform::CommandLine cl;
    try {
        cl = platform::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const platform::CommandLineError& e) {
        std::fprintf(stderr, "galeview: %s\nTry 'galeview --help'.\n", e.message.c_str());
        return 2;
    }
    if (cl.help) {
        std::fputs(platform::CommandLineHelp("galeview").c_str(), stdout);
        return 0;
    }

    if (cl.monitor) {
        const std::string dir = platform::monitor::MonitorDirectory(cl.monitorDir);
        return cl.monitorNode ? platform::AttachMonitor(dir, *cl.monitorNode) : platform::ListMonitoredNodes(dir, stdout);
    }

    platform::SystemClock clock;
    auto line = makeLine(cl);
    auto console = makeConsole(cl, *line);
    if (cl.editor && !console->interactive()) {
        // The editor works on the sysop's terminal alone; without one it could never be used.
        std::fputs("galeview: EDITOR needs a terminal for the sysop\n", stderr);
        return 2;
    }
    platform::PollWaiter waiter(*line, *console);
    // The sysop's console is offered to monitors too, once the node is known.
    platform::MonitorConsole monitored(*console, waiter);
    doorkit::Door door({clock, waiter, *line, monitored, platform::RunInteractiveShell, &monitored});
    // With the caller on standard input and output, standard error is the
    // caller's screen too: the door's own diagnostics must not go there.
    door.stderrIsCaller = cl.line.kind == platform::LineKind::Stdio;
    try {
        app::Run(door, cl);
    } catch (const doorkit::SessionEnd& end) {
        return end.exitCode;
    }
    return 0;
}
