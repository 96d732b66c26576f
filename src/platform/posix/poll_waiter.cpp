#include "platform/posix/poll_waiter.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdint>

namespace galeview::platform {

namespace {

constexpr short kWoken = POLLIN | POLLHUP | POLLERR | POLLNVAL;

int clampMs(std::int64_t ms) { return static_cast<int>(std::clamp<std::int64_t>(ms, 0, 0x7fffffff)); }

std::int64_t monotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

void PollWaiter::watch(int fd, std::function<void()> ready, short events) {
    for (auto& w : watched_)
        if (w.fd == fd) {
            w.ready = std::move(ready);
            w.events = events;
            return;
        }
    watched_.push_back({fd, std::move(ready), events});
}

void PollWaiter::unwatch(int fd) {
    std::erase_if(watched_, [fd](const Watched& w) { return w.fd == fd; });
}

std::vector<std::function<void()>> PollWaiter::pollOnce(std::vector<pollfd>& fds, int ms) {
    const std::size_t first = fds.size();
    for (const auto& w : watched_) fds.push_back(pollfd{w.fd, w.events, 0});
    // An interrupted poll (a signal, a window resize) simply returns:
    // callers re-check their sources and wait again.
    const int r = ::poll(fds.empty() ? nullptr : fds.data(), static_cast<nfds_t>(fds.size()), ms);
    // Gathered before any is called, since a ready() may watch or unwatch.
    std::vector<std::function<void()>> woken;
    if (r <= 0) return woken;
    for (std::size_t i = first; i < fds.size(); ++i) {
        if (!(fds[i].revents & (kWoken | POLLOUT))) continue;
        for (const auto& w : watched_)
            if (w.fd == fds[i].fd) woken.push_back(w.ready);
    }
    return woken;
}

void PollWaiter::wait(std::chrono::milliseconds timeout) {
    std::vector<pollfd> fds;
    int* marks[2];
    const int sources[2] = {line_.pollFd(), console_.pollFd()};
    for (int i = 0; i < 2; ++i) {
        const int fd = sources[i];
        // A descriptor that reported a hang-up or an error last time has
        // woken the door once already; polling it again would return at
        // once, forever. Leave it out of this one wait, so the door still
        // sleeps until its deadline while its owner sorts the loss out.
        if (fd < 0 || fd == dead_[i]) {
            dead_[i] = -1;
            continue;
        }
        marks[fds.size()] = &dead_[i];
        fds.push_back(pollfd{fd, POLLIN, 0});
    }
    const std::size_t own = fds.size();
    const auto woken = pollOnce(fds, clampMs(timeout.count()));
    for (std::size_t i = 0; i < own; ++i)
        if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) *marks[i] = fds[i].fd;
    for (const auto& f : woken) f();
}

void PollWaiter::serveUntil(const std::function<bool()>& done) {
    while (!done()) {
        std::vector<pollfd> fds;
        for (const auto& f : pollOnce(fds, -1)) f();
    }
}

void PollWaiter::sleep(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return;
    const std::int64_t deadline = monotonicMs() + duration.count();
    for (;;) {
        const std::int64_t left = deadline - monotonicMs();
        if (left <= 0) return;
        std::vector<pollfd> fds;
        for (const auto& f : pollOnce(fds, clampMs(left))) f();
    }
}

}  // namespace galeview::platform
