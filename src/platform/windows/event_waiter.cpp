#include "platform/windows/event_waiter.h"

#include <algorithm>
#include <cstdint>

#include "platform/windows/wait_handle.h"

namespace galeview::platform::windows {
namespace {

DWORD ClampMs(std::int64_t ms) {
    // INFINITE is 0xFFFFFFFF: stay below it, a deadline is always finite.
    return static_cast<DWORD>(std::clamp<std::int64_t>(ms, 0, 0x7fffffff));
}

bool Signalled(HANDLE h) { return ::WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }

}  // namespace

void EventWaiter::watch(HANDLE h, std::function<void()> ready) {
    for (auto& w : watched_)
        if (w.h == h) {
            w.ready = std::move(ready);
            return;
        }
    watched_.push_back({h, std::move(ready)});
}

void EventWaiter::unwatch(HANDLE h) {
    std::erase_if(watched_, [h](const Watched& w) { return w.h == h; });
}

std::vector<std::function<void()>> EventWaiter::waitOnce(std::vector<HANDLE>& handles, DWORD ms) {
    for (const auto& w : watched_) handles.push_back(w.h);
    // WaitForMultipleObjects takes at most 64; the door has a handful.
    if (handles.size() > MAXIMUM_WAIT_OBJECTS) handles.resize(MAXIMUM_WAIT_OBJECTS);
    const DWORD r = handles.empty() ? (::Sleep(ms), WAIT_TIMEOUT)
                                    : ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(),
                                                               FALSE, ms);
    std::vector<std::function<void()>> woken;
    if (r == WAIT_TIMEOUT || r == WAIT_FAILED) {
        // A failed wait (a handle closed under it) would fail again at
        // once: give the door its time-out's worth of quiet instead.
        if (r == WAIT_FAILED) ::Sleep(std::min<DWORD>(ms, 50));
        return woken;
    }
    // The wait names the first signalled handle; every watched one that
    // is signalled now is served, gathered before any is called, since a
    // ready() may watch or unwatch.
    for (const auto& w : watched_)
        if (Signalled(w.h)) woken.push_back(w.ready);
    return woken;
}

void EventWaiter::wait(std::chrono::milliseconds timeout) {
    std::vector<HANDLE> handles;
    for (const int fd : {line_.pollFd(), console_.pollFd()})
        if (fd != -1) handles.push_back(HandleOfFd(fd));
    for (const auto& f : waitOnce(handles, ClampMs(timeout.count()))) f();
}

void EventWaiter::serveUntil(const std::function<bool()>& done) {
    while (!done()) {
        std::vector<HANDLE> handles;
        for (const auto& f : waitOnce(handles, 0x7fffffff)) f();
    }
}

void EventWaiter::sleep(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return;
    const std::int64_t deadline = static_cast<std::int64_t>(::GetTickCount64()) + duration.count();
    for (;;) {
        const std::int64_t left = deadline - static_cast<std::int64_t>(::GetTickCount64());
        if (left <= 0) return;
        std::vector<HANDLE> handles;
        for (const auto& f : waitOnce(handles, ClampMs(left))) f();
    }
}

}  // namespace galeview::platform::windows
