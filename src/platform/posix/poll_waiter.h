// The real waiter: poll(2) on the line's and the sysop terminal's descriptors,
// and on any other descriptors watched (the signal pipe, for one). Input, a
// hang-up or an error on any of them wakes it.
#pragma once

#include <poll.h>

#include <functional>
#include <vector>

#include "line/line.h"
#include "platform/waiter.h"
#include "screen/sysop_console.h"

namespace galeview::platform {

class PollWaiter final : public Waiter {
public:
    PollWaiter(line::Line& line, screen::SysopConsole& console) : line_(line), console_(console) {}
    void wait(std::chrono::milliseconds timeout) override;
    // Sleeps through input on the line and the sysop's terminal, but not
    // through the watched descriptors: they are served while it sleeps.
    void sleep(std::chrono::milliseconds duration) override;

    // Another descriptor to wait on. When it is readable, hung up or in
    // error, ready() is called after the poll, from inside wait() or
    // sleep(); it must take what made the descriptor ready (or unwatch it),
    // and it may throw: the exception leaves the wait. Watching a watched
    // descriptor again replaces its ready(). events may add POLLOUT, for a
    // writer waiting for room; ready() then also runs when there is room.
    void watch(int fd, std::function<void()> ready, short events = POLLIN);
    void unwatch(int fd);
    // Serves the watched descriptors alone until done() holds: a wait on one
    // of them (a monitor running the sysop's shell) that still answers the
    // others and still takes signals. The line and the terminal wait.
    void serveUntil(const std::function<bool()>& done);

private:
    struct Watched {
        int fd;
        std::function<void()> ready;
        short events;
    };
    // Polls fds and the watched descriptors (appended to fds) for up to ms;
    // returns the ready() of each watched one that woke, to be called once
    // the poll's other results are dealt with.
    std::vector<std::function<void()>> pollOnce(std::vector<pollfd>& fds, int ms);

    line::Line& line_;
    screen::SysopConsole& console_;
    int dead_[2] = {-1, -1};  // line's and console's descriptor, when they last reported a hang-up
    std::vector<Watched> watched_;
};

}  // namespace galeview::platform
