// The real waiter: poll(2) on the line's and the sysop terminal's descriptors.
// Input, a hang-up or an error on either wakes it. Other descriptors may be
// watched too, each with what to do when it is ready; that work is done
// inside the wait, so a watched descriptor never wakes the door for nothing.
#pragma once

#include <functional>
#include <vector>

#include "platform/line.h"
#include "platform/sysop_console.h"
#include "platform/waiter.h"

namespace galeview::platform {

class PollWaiter final : public Waiter {
public:
    PollWaiter(Line& line, SysopConsole& console) : line_(line), console_(console) {}
    void wait(std::chrono::milliseconds timeout) override;
    void sleep(std::chrono::milliseconds duration) override;

    // Watches fd for events (POLLIN, POLLOUT) in every wait, calling
    // onReady with what poll reported. Watching a watched fd again replaces
    // its entry. Either may be called from inside onReady.
    using Ready = std::function<void(short revents)>;
    void watch(int fd, short events, Ready onReady);
    void unwatch(int fd);

private:
    struct Watched {
        int fd;
        short events;
        Ready onReady;
    };
    Line& line_;
    SysopConsole& console_;
    int dead_[2] = {-1, -1};  // line's and console's descriptor, when they last reported a hang-up
    std::vector<Watched> watched_;
};

}  // namespace galeview::platform
