#include "platform/posix/interactive_shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/signal_watch.h"

namespace galeview::platform {

namespace {

constexpr const char* kDefaultShell = "/bin/sh";
constexpr int kExecFailed = 127;  // the exit status of a child whose exec failed

std::string shellPath() {
    const char* s = std::getenv("SHELL");
    // Only an absolute path is taken: a bare name would be looked up in a
    // directory that happens to be current.
    if (s != nullptr && s[0] == '/') return s;
    return kDefaultShell;
}

// The terminal once more, opened for reading and writing, so that the shell's
// output works even when the door's own descriptor for it is read-only.
// -1 when it cannot be opened; the caller then uses terminalFd itself.
int reopenTerminal(int terminalFd) {
    const char* name = ::ttyname(terminalFd);
    if (name == nullptr) return -1;
    return ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

constexpr unsigned kLastFd = ~0U;

// Closes the descriptors lo..hi (async-signal-safe).
void closeRange(unsigned lo, unsigned hi) {
    if (::close_range(lo, hi, 0) == 0) return;
    const long most = ::sysconf(_SC_OPEN_MAX);
    const unsigned end = std::min(hi, most > 0 ? static_cast<unsigned>(most) - 1 : 1023U);
    for (unsigned fd = lo; fd <= end; ++fd) ::close(static_cast<int>(fd));
}

// In the child, between fork and exec: only async-signal-safe calls. On
// failure the child writes errno to report (a successful exec closes it).
[[noreturn]] void execShell(int in, int out, int report, const char* path, char* const argv[]) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD}) ::signal(sig, SIG_DFL);
    // Copies above the standard three first, so that placing one cannot
    // overwrite another; dup2 leaves the standard three open across exec.
    const int in3 = ::fcntl(in, F_DUPFD, 3);
    const int out3 = ::fcntl(out, F_DUPFD, 3);
    const int report3 = ::fcntl(report, F_DUPFD_CLOEXEC, 3);
    if (in3 < 0 || out3 < 0) ::_exit(kExecFailed);
    ::dup2(in3, STDIN_FILENO);
    ::dup2(out3, STDOUT_FILENO);
    ::dup2(out3, STDERR_FILENO);
    // Nothing else of the door's goes with the shell: not the caller's line,
    // not a log file, not the terminal's other descriptors. Only the report
    // pipe stays until the exec.
    if (report3 < 0) {
        closeRange(3, kLastFd);
    } else {
        if (report3 > 3) closeRange(3, static_cast<unsigned>(report3) - 1);
        closeRange(static_cast<unsigned>(report3) + 1, kLastFd);
    }
    ::execv(path, argv);
    const int err = errno;
    if (report3 >= 0) {
        [[maybe_unused]] const auto n = ::write(report3, &err, sizeof err);
    }
    ::_exit(kExecFailed);
}

// Reaps pid if it has ended (or, with block, once it does); true once reaped.
bool reaped(pid_t pid, bool block) {
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    return r == pid || (r < 0 && errno == ECHILD);
}

// A descriptor readable when pid ends, or -1 where the system has none.
int processFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Waits for pid to end, or for wakeFd (when not -1) to be readable, or for
// timeoutMs (-1: no limit) to pass; true when pid has ended and is reaped.
// wakeFd is only looked at, never read.
bool waitForChild(pid_t pid, int wakeFd, int timeoutMs, bool& woken) {
    woken = false;
    const int pidfd = processFd(pid);
    // Without a process descriptor the child is looked at every so often.
    constexpr int kLookEveryMs = 50;
    int left = timeoutMs;
    bool ended = false;
    for (;;) {
        if (pidfd < 0 && reaped(pid, false)) {
            ended = true;
            break;
        }
        pollfd fds[2];
        nfds_t n = 0;
        if (pidfd >= 0) fds[n++] = {pidfd, POLLIN, 0};
        const nfds_t wakeAt = n;
        if (wakeFd >= 0) fds[n++] = {wakeFd, POLLIN, 0};
        int ms = pidfd >= 0 ? left : (left < 0 ? kLookEveryMs : std::min(left, kLookEveryMs));
        const int r = ::poll(fds, n, ms);
        if (r < 0 && errno != EINTR) {
            // Nothing left to wait on but the child itself.
            ended = reaped(pid, true);
            break;
        }
        if (r > 0 && pidfd >= 0 && fds[0].revents != 0) {
            ended = reaped(pid, true);
            break;
        }
        if (r > 0 && wakeFd >= 0 && (fds[wakeAt].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            woken = true;
            break;
        }
        if (r == 0 && left >= 0) {
            left -= ms;
            if (left <= 0) break;
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    return ended;
}

// How long a shell that was hung up has to end before it is killed.
constexpr int kHangUpGraceMs = 2000;

// Ends the shell as a hang-up of its terminal would: SIGHUP to the shell
// and to the terminal's foreground job when that is not the door's own
// group (a program the sysop runs; a shell that has not handed it on would
// leave it), then SIGKILL to whatever has not ended within the grace time.
void hangUpShell(pid_t pid, int terminalFd) {
    const pid_t job = ::tcgetpgrp(terminalFd);
    const bool ownJob = job > 0 && job != ::getpgrp();
    for (int sig : {SIGHUP, SIGCONT}) {
        if (ownJob) ::killpg(job, sig);
        ::kill(pid, sig);
    }
    bool woken = false;
    if (waitForChild(pid, -1, kHangUpGraceMs, woken)) return;
    if (ownJob) ::killpg(job, SIGKILL);
    ::kill(pid, SIGKILL);
    reaped(pid, true);
}

// A shell with job control moves the terminal to its own process group; if
// it did not give it back, the door's next read or write would stop it.
void takeTerminalBack(int fd, pid_t foreground) {
    if (foreground <= 0 || ::tcgetpgrp(fd) == foreground) return;
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &old);
    ::tcsetpgrp(fd, foreground);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

screen::ShellResult RunInteractiveShell(int terminalFd) { return RunInteractiveShellUntil(terminalFd, -1); }

screen::ShellResult RunInteractiveShellUntil(int terminalFd, int wakeFd) {
    if (terminalFd < 0 || ::isatty(terminalFd) != 1) return screen::ShellResult::kNoTerminal;

    std::string path = shellPath();
    std::string interactive = "-i";
    char* const argv[] = {path.data(), interactive.data(), nullptr};
    const int rw = reopenTerminal(terminalFd);
    const int out = rw >= 0 ? rw : terminalFd;
    const pid_t foreground = ::tcgetpgrp(terminalFd);

    screen::ShellResult result = screen::ShellResult::kFailed;
    {
        TerminalInterruptsDropped quiet;
        int report[2] = {-1, -1};
        const bool piped = ::pipe2(report, O_CLOEXEC) == 0;
        const pid_t pid = piped ? ::fork() : -1;
        if (pid == 0) {
            ::close(report[0]);
            execShell(terminalFd, out, report[1], path.c_str(), argv);
        }
        if (pid > 0) {
            ::close(report[1]);
            // Blocks until the exec (end of file) or its failure (errno).
            int err = 0;
            ssize_t got;
            do {
                got = ::read(report[0], &err, sizeof err);
            } while (got < 0 && errno == EINTR);
            ::close(report[0]);
            bool woken = false;
            if (!waitForChild(pid, wakeFd, -1, woken) && woken) hangUpShell(pid, terminalFd);
            result = got == 0 ? screen::ShellResult::kRan : screen::ShellResult::kFailed;
        } else if (piped) {
            ::close(report[0]);
            ::close(report[1]);
        }
    }
    takeTerminalBack(terminalFd, foreground);
    if (rw >= 0) ::close(rw);
    return result;
}

}  // namespace galeview::platform
