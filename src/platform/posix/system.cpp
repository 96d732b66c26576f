// The POSIX backend's side of platform/system.h: the process, the system's
// lines, the sysop's terminal on curses, the end signals and the session's
// poll(2) waiter with the monitors' console on it.
#include "platform/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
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

namespace {
// The environment variable naming the descriptor a started program writes
// its one byte to.
constexpr const char* kStartedVariable = "GALEVIEW_STARTED_FD";

// Reads what the child wrote on the pipe until every copy of its write end is
// closed: "s" when its main() ran, "e" and an errno when exec failed.
std::string ReadToEnd(int fd) {
    std::string got;
    char buf[16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else return got;
    }
}
}  // namespace

// The program runs as a child (not by exec in place): a loader that refuses
// it ends the process it would have replaced, so only a parent can tell that
// case from the program's own exit status. The child holds a pipe's write end,
// named in kStartedVariable, and writes "s" on it as its main() starts.
int RunInstead(const std::filesystem::path& program, char** argv) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return err;
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::fcntl(fds[1], F_SETFD, 0);  // the write end goes through exec
        ::setenv(kStartedVariable, std::to_string(fds[1]).c_str(), 1);
        // The program's own name first: a loader's message names it.
        std::vector<char*> args(argv, argv + 1);
        for (char** a = argv + 1; *a; ++a) args.push_back(*a);
        std::string self = program.string();
        args[0] = self.data();
        args.push_back(nullptr);
        ::execv(program.c_str(), args.data());
        const int err = errno;
        const std::string said = "e" + std::to_string(err);
        [[maybe_unused]] const ssize_t n = ::write(fds[1], said.data(), said.size());
        ::_exit(127);
    }
    ::close(fds[1]);
    const std::string said = ReadToEnd(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (said.rfind('e', 0) == 0) return std::atoi(said.c_str() + 1);
    if (said.rfind('s', 0) != 0) return kRefusedByLoader;
    std::fflush(nullptr);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1);
}

void TellRunnerStarted() {
    const char* named = std::getenv(kStartedVariable);
    if (!named) return;
    char* end = nullptr;
    const long fd = std::strtol(named, &end, 10);
    ::unsetenv(kStartedVariable);
    if (end == named || *end != '\0' || fd < 3 || fd > 1 << 20) return;
    // Only a pipe is written to: a stale variable never puts the byte on a
    // file or socket of this program's own.
    struct stat st {};
    if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    [[maybe_unused]] const ssize_t n = ::write(static_cast<int>(fd), "s", 1);
    ::close(static_cast<int>(fd));
}

std::string DefaultComDevice(int com) { return "/dev/ttyS" + std::to_string(com > 0 ? com - 1 : 0); }

std::unique_ptr<line::Line> MakeSystemLine(const line::LineChoice& choice, DevicePathFor comPath) {
    switch (choice.kind) {
        case line::LineKind::Stdio: return std::make_unique<DescriptorLine>(STDIN_FILENO, STDOUT_FILENO);
        case line::LineKind::Fd: return std::make_unique<DescriptorLine>(choice.fd, choice.fd);
        case line::LineKind::Tty: return std::make_unique<SerialLine>(choice.path);
        // Connected by the program before the session starts (a port that is
        // not there ends the run then); a socket of -1 is a line that is lost.
        case line::LineKind::Tcp: return std::make_unique<TcpLine>(choice.fd);
        case line::LineKind::NotGiven: return std::make_unique<SerialLine>(std::move(comPath));
        case line::LineKind::None: break;
    }
    return nullptr;
}

std::unique_ptr<screen::SysopConsole> OpenSysopTerminal() { return std::make_unique<CursesConsole>(stdin, stdout); }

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
    PosixSessionMachine(line::Line& line, screen::SysopConsole& console) : waiter_(line, console), monitored_(console, waiter_) {}

    Waiter& waiter() override { return waiter_; }
    screen::SysopConsole& console() override { return monitored_; }
    monitor::MonitorOffer* monitor() override { return &monitored_; }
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

std::unique_ptr<SessionMachine> MakeSessionMachine(line::Line& line, screen::SysopConsole& console) {
    return std::make_unique<PosixSessionMachine>(line, console);
}

}  // namespace galeview::platform
