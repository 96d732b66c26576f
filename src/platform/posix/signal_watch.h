// The signals that end a session, taken into the door's wait loop.
//
// Every signal whose default action would end the process from outside is
// caught: SIGHUP, SIGTERM, SIGINT, SIGQUIT, the user and timer signals,
// the resource-limit signals, SIGIO, SIGPWR, SIGSTKFLT and the real-time
// signals. The handler does no work of its own: it writes the signal's
// number into a pipe, and the door reads it from there when it next waits,
// like any other input. A second signal while the first is still being
// dealt with means the orderly end is not wanted or is stuck: the handler
// then puts the kept terminal settings back and exits at once with 128 +
// the signal's number. A hang-up is never such a second signal: the caller
// gone is something every end already copes with, and some BBSes signal it
// more than once.
//
// SIGPIPE is ignored while the watch lives: a write to a line whose other
// end has gone reports EPIPE, which the line takes as the carrier lost, so
// the signal itself carries nothing. The signals of a fault in the program
// itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS) keep
// their default: after one of those there is no state left to end in order
// from, and the core dump is what tells what happened.
#pragma once

#include <signal.h>
#include <termios.h>

#include <utility>
#include <vector>

namespace galeview::platform {

class SignalWatch {
public:
    // Installs the handler for the signals above and ignores SIGPIPE. Only
    // one watch may exist at a time; the handler writes into that one's
    // pipe. Throws std::system_error when the pipe cannot be made.
    SignalWatch();
    // Puts the signals' earlier dispositions back and closes the pipe,
    // unless keepUntilExit() was called.
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // The pipe's read end: readable while a received signal is waiting.
    int fd() const { return read_; }
    // The next received signal's number, or 0 when none is waiting.
    int take();

    // Remembers fd's terminal settings as they are now (nothing when fd is
    // not a terminal), for the exit at once a second signal asks for.
    void keepTerminal(int fd);

    // Leaves the handler in place when the watch is destroyed, up to the
    // process's very end: a hang-up signalled again while the program winds
    // down after its session then changes nothing, where the default action
    // would kill it with its status lost.
    void keepUntilExit() { kept_ = true; }

private:
    int read_ = -1;
    int write_ = -1;
    bool kept_ = false;
    std::vector<std::pair<int, struct ::sigaction>> old_;
};

// While it lives, the interrupt and quit signals a terminal sends when its
// keys are typed (to every program of its foreground group, the door among
// them when a shell without job control has the terminal) do not reach the
// door, as a program waiting for a shell on its terminal wants. Sent by
// another program (a BBS stopping the door), the same signals still end the
// session. Without a watch they are ignored outright for its lifetime.
class TerminalInterruptsDropped {
public:
    TerminalInterruptsDropped();
    ~TerminalInterruptsDropped();
    TerminalInterruptsDropped(const TerminalInterruptsDropped&) = delete;
    TerminalInterruptsDropped& operator=(const TerminalInterruptsDropped&) = delete;

private:
    bool watched_ = false;
    struct ::sigaction oldInt_ {};
    struct ::sigaction oldQuit_ {};
};

}  // namespace galeview::platform
