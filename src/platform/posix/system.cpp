// The POSIX backend's side of platform/system.h: the process, the system's
// lines, the sysop's terminal on curses, the end signals and the session's
// poll(2) waiter with the monitors' console on it.
#include "platform/system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/posix/curses_console.h"
#include "platform/posix/descriptor_line.h"
#include "platform/posix/interactive_shell.h"
#include "platform/posix/monitor_console.h"
#include "platform/posix/poll_waiter.h"
#include "platform/posix/serial_line.h"
#include "platform/posix/signal_watch.h"
#include "platform/posix/tcp_line.h"

namespace galeview::platform {

bool IsTerminal(int fd) { return fd >= 0 && ::isatty(fd) == 1; }

bool SameTerminal(int a, int b) {
    if (a < 0 || b < 0) return false;
    struct stat sa {}, sb {};
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
    if (!S_ISCHR(sa.st_mode) || !S_ISCHR(sb.st_mode)) return false;
    return sa.st_rdev == sb.st_rdev;
}

bool MaybeSameFile(int a, int b) {
    struct stat sa {}, sb {};
    if (a < 0 || b < 0 || ::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return true;
    if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::filesystem::path ThisProgram(const char* argv0) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path(argv0) : self;
}

int RunInstead(const std::filesystem::path& program, char** argv) {
    ::execv(program.c_str(), argv);
    return errno;
}

std::string DefaultComDevice(int com) { return "/dev/ttyS" + std::to_string(com > 0 ? com - 1 : 0); }

std::unique_ptr<Line> MakeSystemLine(const LineChoice& choice, DevicePathFor comPath) {
    switch (choice.kind) {
        case LineKind::Stdio: return std::make_unique<DescriptorLine>(STDIN_FILENO, STDOUT_FILENO);
        case LineKind::Fd: return std::make_unique<DescriptorLine>(choice.fd, choice.fd);
        case LineKind::Tty: return std::make_unique<SerialLine>(choice.path);
        // Connected by the program before the session starts (a port that is
        // not there ends the run then); a socket of -1 is a line that is lost.
        case LineKind::Tcp: return std::make_unique<TcpLine>(choice.fd);
        case LineKind::NotGiven: return std::make_unique<SerialLine>(std::move(comPath));
        case LineKind::None: break;
    }
    return nullptr;
}

std::unique_ptr<SysopConsole> OpenSysopTerminal() { return std::make_unique<CursesConsole>(stdin, stdout); }

namespace {

class PosixEndSignals final : public EndSignals {
public:
    // A hang-up signalled again while the program winds down after its
    // session must not kill it with its status lost: the handler stays.
    PosixEndSignals() { watch.keepUntilExit(); }
    void keepTerminal(int fd) override { watch.keepTerminal(fd); }
    ShellProcess shell() override {
        const int wake = watch.fd();
        return [wake](int terminalFd) { return RunInteractiveShellUntil(terminalFd, wake); };
    }
    SignalWatch watch;
};

class PosixSessionMachine final : public SessionMachine {
public:
    PosixSessionMachine(Line& line, SysopConsole& console) : waiter_(line, console), monitored_(console, waiter_) {}

    Waiter& waiter() override { return waiter_; }
    SysopConsole& console() override { return monitored_; }
    MonitorOffer* monitor() override { return &monitored_; }
    void serveEndSignals(EndSignals& signals, std::function<void(int signo)> ended) override {
        SignalWatch& watch = static_cast<PosixEndSignals&>(signals).watch;
        waiter_.watch(watch.fd(), [&watch, ended = std::move(ended)] {
            if (const int signo = watch.take()) ended(signo);
        });
    }

private:
    PollWaiter waiter_;
    MonitorConsole monitored_;
};

}  // namespace

std::unique_ptr<EndSignals> CatchEndSignals() { return std::make_unique<PosixEndSignals>(); }

std::unique_ptr<SessionMachine> MakeSessionMachine(Line& line, SysopConsole& console) {
    return std::make_unique<PosixSessionMachine>(line, console);
}

}  // namespace galeview::platform
