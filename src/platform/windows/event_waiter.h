// The real waiter on Windows: WaitForMultipleObjects over the caller's
// line's wait handle, the sysop console's input handle and any other
// handles watched (the console control events, a monitor's pipe), with the
// next deadline as its time-out.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "line/line.h"
#include "platform/waiter.h"
#include "screen/sysop_console.h"

namespace galeview::platform::windows {

class EventWaiter final : public Waiter {
public:
    EventWaiter(line::Line& line, screen::SysopConsole& console) : line_(line), console_(console) {}
    void wait(std::chrono::milliseconds timeout) override;
    // Sleeps through input on the line and the console, but not through
    // the watched handles: they are served while it sleeps.
    void sleep(std::chrono::milliseconds duration) override;
    // Another handle to wait on. When it is signalled, ready() is called
    // after the wait, from inside wait() or sleep(); it must take what
    // signalled it (reset the event, or unwatch it), and it may throw: the
    // exception leaves the wait. Watching a watched handle again replaces
    // its ready().
    void watch(HANDLE h, std::function<void()> ready);
    void unwatch(HANDLE h);
    // Serves the watched handles alone until done() holds.
    void serveUntil(const std::function<bool()>& done);

private:
    struct Watched {
        HANDLE h;
        std::function<void()> ready;
    };
    // Waits on handles and the watched ones (appended) for up to ms; returns
    // the ready() of each watched one that is signalled.
    std::vector<std::function<void()>> waitOnce(std::vector<HANDLE>& handles, DWORD ms);

    line::Line& line_;
    screen::SysopConsole& console_;
    std::vector<Watched> watched_;
};

}  // namespace galeview::platform::windows
