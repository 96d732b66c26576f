// The signals that end a session, taken into the door's wait loop.
//
// SIGHUP, SIGTERM, SIGINT and SIGQUIT are caught by a handler that does no
// work of its own: it writes the signal's number into a pipe, and the door
// reads it from there when it next waits, like any other input. A second
// signal while the first is still being dealt with means the orderly end is
// not wanted or is stuck: the handler then puts the kept terminal settings
// back and exits at once with 128 + the signal's number.
#pragma once

#include <signal.h>
#include <termios.h>

namespace galeview::platform {

class SignalWatch {
public:
    // Installs the handler for the four signals. Only one watch may exist at
    // a time; the handler writes into that one's pipe. Throws
    // std::system_error when the pipe cannot be made.
    SignalWatch();
    // Puts the signals' earlier dispositions back and closes the pipe.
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

private:
    int read_ = -1;
    int write_ = -1;
    struct ::sigaction old_[4];
};

}  // namespace galeview::platform
