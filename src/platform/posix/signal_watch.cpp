#include "platform/posix/signal_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace galeview::platform {

namespace {

// The signals whose default action ends the process and that can come from
// outside it. The real-time ones are added at run time (their numbers are
// not constants).
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGTERM, SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
#ifdef SIGIO
    SIGIO,
#endif
#if defined(SIGPOLL) && (!defined(SIGIO) || SIGPOLL != SIGIO)
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#if defined(SIGLOST) && (!defined(SIGPWR) || SIGLOST != SIGPWR)
    SIGLOST,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

std::vector<int> endingSignals() {
    std::vector<int> out(std::begin(kEndingSignals), std::end(kEndingSignals));
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) out.push_back(s);
#endif
    return out;
}

// What the handler can reach. A signal handler has no way to find an
// object, so the one active watch leaves here the pipe it writes into and
// the terminal settings to put back; nothing else lives at this scope.
struct HandlerState {
    std::atomic<int> pipe{-1};
    std::atomic<int> received{0};
    static constexpr int kMaxTerminals = 4;
    struct Kept {
        int fd;
        termios settings;
    } terminals[kMaxTerminals];
    std::atomic<int> kept{0};
    // Interrupt and quit from the terminal's keys are dropped (a shell has it).
    std::atomic<bool> dropTerminalInterrupts{false};
};
HandlerState gHandler;

extern "C" void onSignal(int signo, siginfo_t* info, void*) {
    const int savedErrno = errno;
    // A terminal's own signals come from the kernel; another program's kill()
    // says SI_USER (or SI_QUEUE).
    if ((signo == SIGINT || signo == SIGQUIT) && gHandler.dropTerminalInterrupts.load() && info != nullptr &&
        info->si_code == SI_KERNEL)
        return;
    if (gHandler.received.fetch_add(1) > 0) {
        // A hang-up during an end under way is that end's business (the
        // line is gone either way); anything else asks to stop now.
        if (signo == SIGHUP) {
            errno = savedErrno;
            return;
        }
        // Only async-signal-safe calls from here on.
        const int n = gHandler.kept.load();
        for (int i = 0; i < n; ++i) ::tcsetattr(gHandler.terminals[i].fd, TCSANOW, &gHandler.terminals[i].settings);
        ::_exit(128 + signo);
    }
    const unsigned char b = static_cast<unsigned char>(signo);
    const int fd = gHandler.pipe.load();
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t w = ::write(fd, &b, 1);
    }
    errno = savedErrno;
}

}  // namespace

SignalWatch::SignalWatch() {
    if (gHandler.pipe.load() >= 0) throw std::logic_error("SignalWatch: only one may exist at a time");
    int p[2];
    if (::pipe2(p, O_NONBLOCK | O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    read_ = p[0];
    write_ = p[1];
    gHandler.received.store(0);
    gHandler.kept.store(0);
    gHandler.dropTerminalInterrupts.store(false);
    gHandler.pipe.store(write_);
    const std::vector<int> signals = endingSignals();
    struct ::sigaction sa {};
    sa.sa_sigaction = onSignal;
    sigemptyset(&sa.sa_mask);
    // The handler runs with the others held back, so two signals at once
    // still count as one after the other.
    for (int s : signals) sigaddset(&sa.sa_mask, s);
    sa.sa_flags = SA_RESTART | SA_SIGINFO;
    for (int s : signals) {
        struct ::sigaction old {};
        if (::sigaction(s, &sa, &old) == 0) old_.emplace_back(s, old);
    }
    struct ::sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct ::sigaction oldPipe {};
    if (::sigaction(SIGPIPE, &ignore, &oldPipe) == 0) old_.emplace_back(SIGPIPE, oldPipe);
}

SignalWatch::~SignalWatch() {
    // Kept: the handler, its pipe and SIGPIPE ignored stay for the
    // process's last moments; exiting closes the pipe.
    if (kept_) return;
    for (const auto& [s, old] : old_) ::sigaction(s, &old, nullptr);
    gHandler.pipe.store(-1);
    gHandler.kept.store(0);
    ::close(read_);
    ::close(write_);
}

int SignalWatch::take() {
    unsigned char b = 0;
    for (;;) {
        const ssize_t r = ::read(read_, &b, 1);
        if (r == 1) return b;
        if (r < 0 && errno == EINTR) continue;
        return 0;
    }
}

void SignalWatch::keepTerminal(int fd) {
    const int n = gHandler.kept.load();
    if (n >= HandlerState::kMaxTerminals) return;
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0) return;
    gHandler.terminals[n] = {fd, t};
    gHandler.kept.store(n + 1);
}

TerminalInterruptsDropped::TerminalInterruptsDropped() : watched_(gHandler.pipe.load() >= 0) {
    if (watched_) {
        gHandler.dropTerminalInterrupts.store(true);
        return;
    }
    struct ::sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(SIGINT, &ign, &oldInt_);
    ::sigaction(SIGQUIT, &ign, &oldQuit_);
}

TerminalInterruptsDropped::~TerminalInterruptsDropped() {
    if (watched_) {
        gHandler.dropTerminalInterrupts.store(false);
        return;
    }
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGQUIT, &oldQuit_, nullptr);
}

}  // namespace galeview::platform
