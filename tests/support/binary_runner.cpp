#include "binary_runner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace galeview::testing {

namespace {

constexpr std::string_view kCursorQuery = "\x1b[6n";

[[noreturn]] void Fail(const std::string& what, int err = errno) {
    throw std::runtime_error("BinaryRunner: " + what + ": " + std::strerror(err));
}

void SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// A pty slave as a caller's line wants it: raw bytes both ways, 80x25.
void OpenRawPty(int& master, int& slave) {
    termios t{};
    cfmakeraw(&t);
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master, &slave, nullptr, &t, &ws) != 0) Fail("openpty");
    SetNonBlocking(master);
}

int PidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

std::chrono::microseconds ToMicros(const timeval& tv) {
    return std::chrono::seconds(tv.tv_sec) + std::chrono::microseconds(tv.tv_usec);
}

// A listening socket on a free loopback port; its port in port.
int ListenOnLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) Fail("socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        Fail("listen on the loopback");
    port = ntohs(a.sin_port);
    return fd;
}

// The child's connection on listener, or -1 when the child ended (or took
// too long) without connecting.
int AcceptChild(int listener, int pidfd) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {pidfd, POLLIN, 0}};
    const int r = poll(fds, pidfd >= 0 ? 2 : 1, 10000);
    if (r <= 0 || !(fds[0].revents & POLLIN)) return -1;
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

// Both ends of a loopback TCP connection: sock[0] the caller's, sock[1] the
// one the child inherits.
void LoopbackPair(int sock[2]) {
    int port = 0;
    const int listener = ListenOnLoopback(port);
    sock[0] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (sock[0] < 0 || connect(sock[0], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Fail("connect on the loopback");
    sock[1] = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    if (sock[1] < 0) Fail("accept on the loopback");
}

}  // namespace

BinaryRunner::BinaryRunner(RunOptions options)
    : options_(std::move(options)),
      terminal_(25, 80, options_.utf8Terminal ? CallerTerminal::Encoding::Utf8 : CallerTerminal::Encoding::Cp437) {
    if (options_.telnet) telnet_ = std::make_unique<TelnetCaller>();
    int listener = -1, port = 0;
    if (options_.line == RunOptions::Line::ConnectBack) {
        listener = ListenOnLoopback(port);
        options_.args.insert(options_.args.begin(), {"--line", "tcp:127.0.0.1:" + std::to_string(port)});
    }
    // Everything the child needs is built before fork: after it only
    // async-signal-safe calls are made.
    std::vector<std::string> argStore{options_.program};
    if (!options_.emulator.empty()) argStore.insert(argStore.begin(), options_.emulator);
    argStore.insert(argStore.end(), options_.args.begin(), options_.args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(options_.env.begin(), options_.env.end(),
                                          [&](const auto& kv) { return kv.first == name; });
        if (!replaced) envStore.emplace_back(entry);
    }
    for (const auto& [name, value] : options_.env) envStore.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    int stdioMaster = -1, stdioSlave = -1;
    OpenRawPty(stdioMaster, stdioSlave);
    int sock[2] = {-1, -1};
    if (options_.line == RunOptions::Line::Socket) {
        if (options_.loopbackTcp) LoopbackPair(sock);
        else if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sock) != 0) Fail("socketpair");
        SetNonBlocking(sock[0]);
    }
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) Fail("pipe");
    int errFile = -1;
    if (!options_.stderrFile.empty()) {
        errFile = ::open(options_.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (errFile < 0) Fail("open " + options_.stderrFile);
    }

    long maxFd = sysconf(_SC_OPEN_MAX);
    if (maxFd < 0 || maxFd > 65536) maxFd = 65536;
    const char* workDir = options_.workDir.empty() ? nullptr : options_.workDir.c_str();
    const int runAsUid = options_.runAsUid, runAsGid = options_.runAsGid;

    pid_ = fork();
    if (pid_ < 0) Fail("fork");
    if (pid_ == 0) {
        sigset_t all;
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        signal(SIGPIPE, SIG_DFL);
        setsid();
        ioctl(stdioSlave, TIOCSCTTY, 0);
        dup2(stdioSlave, 0);
        dup2(stdioSlave, 1);
        dup2(errFile >= 0 ? errFile : stdioSlave, 2);
        int firstToClose = 3;
        if (sock[1] >= 0) {
            if (sock[1] == 3) fcntl(3, F_SETFD, 0);
            else dup2(sock[1], 3);
            firstToClose = 4;
        }
        for (int fd = firstToClose; fd < maxFd; ++fd)
            if (fd != errPipe[1]) close(fd);
        int err = 0;
        if (runAsGid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(runAsGid)) != 0)) err = errno;
        if (err == 0 && runAsUid >= 0 && setuid(static_cast<uid_t>(runAsUid)) != 0) err = errno;
        if (err == 0 && workDir != nullptr && chdir(workDir) != 0) err = errno;
        if (err == 0) {
            execve(argv[0], argv.data(), envp.data());
            err = errno;
        }
        ssize_t ignored = ::write(errPipe[1], &err, sizeof err);
        (void)ignored;
        _exit(127);
    }

    close(stdioSlave);
    if (errFile >= 0) close(errFile);
    if (sock[1] >= 0) close(sock[1]);
    close(errPipe[1]);
    int childErr = 0;
    ssize_t n;
    do n = read(errPipe[0], &childErr, sizeof childErr);
    while (n < 0 && errno == EINTR);
    close(errPipe[0]);
    if (n == static_cast<ssize_t>(sizeof childErr)) {
        close(stdioMaster);
        if (sock[0] >= 0) close(sock[0]);
        if (listener >= 0) close(listener);
        waitpid(pid_, nullptr, 0);
        status_ = ExitStatus{true, 127, 0};
        Fail("cannot start " + options_.program, childErr);
    }

    pidfd_ = PidfdOpen(pid_);
    if (options_.line == RunOptions::Line::Pty) {
        caller_ = Channel{stdioMaster, false, true, {}};
    } else if (options_.line == RunOptions::Line::Socket) {
        caller_ = Channel{sock[0], true, true, {}};
        local_ = Channel{stdioMaster, false, true, {}};
    } else {
        const int fd = AcceptChild(listener, pidfd_);
        close(listener);
        caller_ = Channel{fd, true, fd >= 0, {}};
        local_ = Channel{stdioMaster, false, true, {}};
    }
}

BinaryRunner::~BinaryRunner() {
    if (running()) {
        kill(SIGKILL);
        reap(true);
    }
    for (int fd : {caller_.fd, local_.fd, pidfd_})
        if (fd >= 0) close(fd);
}

void BinaryRunner::kill(int sig) {
    if (!running()) return;
    // The child leads its own session and process group; signal all of it
    // (anything it started too), or just the child if setsid has not run yet.
    if (::kill(-pid_, sig) != 0) ::kill(pid_, sig);
}

void BinaryRunner::hangUp() {
    if (caller_.fd < 0) return;
    close(caller_.fd);
    caller_.fd = -1;
    caller_.open = false;
}

void BinaryRunner::reap(bool block) {
    if (!running()) return;
    int st = 0;
    rusage ru{};
    pid_t r;
    do r = wait4(pid_, &st, block ? 0 : WNOHANG, &ru);
    while (r < 0 && errno == EINTR);
    if (r != pid_) return;
    status_ = WIFEXITED(st) ? ExitStatus{true, WEXITSTATUS(st), 0} : ExitStatus{false, 0, WTERMSIG(st)};
    finalCpu_ = ToMicros(ru.ru_utime) + ToMicros(ru.ru_stime);
    if (pidfd_ >= 0) {
        close(pidfd_);
        pidfd_ = -1;
    }
}

void BinaryRunner::drain(Channel& ch) {
    char buf[4096];
    const bool slow = options_.stopReadingAtExit && &ch == &caller_;
    if (slow && !running()) {
        ch.open = false;  // the parent has seen the child end: it reads no more
        return;
    }
    for (;;) {
        const ssize_t n = read(ch.fd, buf, slow ? 64 : sizeof buf);
        if (n > 0) {
            const std::string_view got(buf, static_cast<std::size_t>(n));
            if (&ch == &caller_) onCallerBytes(got);
            else ch.out.append(got);
            if (slow) {
                const timespec pause{0, 5'000'000};
                nanosleep(&pause, nullptr);
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        ch.open = false;  // end of file, or EIO once every slave descriptor is closed
        return;
    }
}

// Output for the caller: kept, rendered, and searched for cursor queries
// (which may be split across reads) so they are answered in order.
void BinaryRunner::onCallerBytes(std::string_view wire) {
    std::string data;
    if (telnet_) {
        wire_.append(wire);
        data = telnet_->receive(wire);
        if (const std::string replies = telnet_->takeReplies(); !replies.empty()) writeAll(caller_, replies, *this);
    }
    const std::string_view bytes = telnet_ ? std::string_view(data) : wire;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == kCursorQuery[static_cast<std::size_t>(queryMatch_)]) ++queryMatch_;
        else queryMatch_ = c == '\x1b' ? 1 : 0;
        if (queryMatch_ == static_cast<int>(kCursorQuery.size())) {
            queryMatch_ = 0;
            caller_.out.append(bytes.substr(start, i + 1 - start));
            terminal_.feed(bytes.substr(start, i + 1 - start));
            start = i + 1;
            if (options_.answerCursorQuery) {
                ++queries_;
                writeAll(caller_, "\x1b[" + std::to_string(terminal_.cursorRow()) + ";" +
                                      std::to_string(terminal_.cursorCol()) + "R", *this);
            }
        }
    }
    caller_.out.append(bytes.substr(start));
    terminal_.feed(bytes.substr(start));
}

bool BinaryRunner::pump(Clock::time_point deadline, bool wantWrite) {
    pollfd fds[3];
    Channel* chans[2] = {nullptr, nullptr};
    nfds_t n = 0;
    for (Channel* ch : {&caller_, &local_}) {
        if (!ch->open) continue;
        fds[n] = pollfd{ch->fd, static_cast<short>(POLLIN | (wantWrite && ch == &caller_ ? POLLOUT : 0)), 0};
        chans[n] = ch;
        ++n;
    }
    const nfds_t channels = n;
    if (running() && pidfd_ >= 0) fds[n++] = pollfd{pidfd_, POLLIN, 0};
    if (n == 0 && !running()) return false;

    const auto now = Clock::now();
    if (now >= deadline && !wantWrite) {
        // Still collect what is already there.
        for (nfds_t i = 0; i < channels; ++i) drain(*chans[i]);
        return false;
    }
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    // Without a pidfd (old kernels) the child's end is noticed by checking
    // at a bounded interval while blocked in poll.
    if (running() && pidfd_ < 0) wait = std::min<long long>(wait, 50);
    const int r = poll(fds, n, static_cast<int>(std::max<long long>(wait, 0)));
    if (r < 0 && errno != EINTR) Fail("poll");
    if (options_.stopReadingAtExit && running()) reap(false);  // the exit is noticed before any more is read
    for (nfds_t i = 0; i < channels; ++i)
        if (fds[i].revents != 0) drain(*chans[i]);
    if (running()) reap(false);
    return Clock::now() < deadline;
}

void BinaryRunner::writeAll(Channel& ch, std::string_view bytes, BinaryRunner& self) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!bytes.empty()) {
        if (!ch.open) throw std::runtime_error("BinaryRunner: the line is closed");
        const ssize_t n = ch.socket ? send(ch.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                    : ::write(ch.fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (&ch == &self.caller_) {
                if (!self.pump(deadline, true) && Clock::now() >= deadline) Fail("write timed out", ETIMEDOUT);
            } else {
                pollfd p{ch.fd, POLLOUT, 0};
                if (poll(&p, 1, 1000) == 0) Fail("write timed out", ETIMEDOUT);
            }
            continue;
        }
        Fail("write");
    }
}

void BinaryRunner::write(std::string_view bytes) {
    writeAll(caller_, telnet_ ? TelnetCaller::frame(bytes) : std::string(bytes), *this);
}
void BinaryRunner::writeRaw(std::string_view bytes) { writeAll(caller_, bytes, *this); }
void BinaryRunner::writeLocal(std::string_view bytes) { writeAll(local_, bytes, *this); }

bool BinaryRunner::readUntil(const Predicate& pred, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (pred(caller_.out)) return true;
        if (!caller_.open) return false;
        if (!pump(deadline)) return pred(caller_.out);
    }
}

bool BinaryRunner::readUntilContains(std::string_view needle, std::chrono::milliseconds timeout) {
    const std::string n(needle);
    return readUntil([&](std::string_view out) { return out.find(n) != std::string_view::npos; }, timeout);
}

void BinaryRunner::readFor(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (pump(deadline)) {
    }
}

std::string BinaryRunner::takeOutput() {
    std::string s = caller_.out.substr(taken_);
    taken_ = caller_.out.size();
    return s;
}

std::optional<ExitStatus> BinaryRunner::waitExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (running() && pump(deadline)) {
    }
    if (running()) reap(false);
    // Output written just before the end is still in the line; collect it.
    for (Channel* ch : {&caller_, &local_})
        if (ch->open) drain(*ch);
    return status_;
}

std::chrono::microseconds BinaryRunner::cpuTime() const {
    if (!running()) return finalCpu_;
    std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(f, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return finalCpu_;
    std::istringstream rest(line.substr(close + 1));
    // Fields after the name: state, ppid, pgrp, session, tty, tpgid, flags,
    // minflt, cminflt, majflt, cmajflt, utime, stime (in clock ticks).
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 0; i < 11 && rest >> field; ++i) {
    }
    rest >> utime >> stime;
    const long ticks = sysconf(_SC_CLK_TCK);
    return std::chrono::microseconds((utime + stime) * 1000000LL / (ticks > 0 ? ticks : 100));
}

bool BinaryRunner::screenShows(std::string_view text) const {
    for (int r = 1; r <= 25; ++r)
        if (terminal_.rowText(r).find(text) != std::string::npos) return true;
    return false;
}

bool BinaryRunner::waitForScreen(std::string_view text, std::chrono::milliseconds timeout) {
    return readUntil([&](std::string_view) { return screenShows(text); }, timeout);
}

}  // namespace galeview::testing
