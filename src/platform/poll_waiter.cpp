#include "platform/poll_waiter.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace galeview::platform {

void PollWaiter::wait(std::chrono::milliseconds timeout) {
    std::vector<pollfd> fds(2 + watched_.size());
    int* marks[2];
    nfds_t n = 0;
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
        fds[n] = pollfd{fd, POLLIN, 0};
        marks[n] = &dead_[i];
        ++n;
    }
    const nfds_t own = n;
    for (const Watched& w : watched_) fds[n++] = pollfd{w.fd, w.events, 0};
    const auto ms = timeout.count() < 0 ? 0 : timeout.count();
    // An interrupted poll (a signal such as a window resize or a hang-up
    // notice) simply returns: callers re-check their sources and wait again.
    const int r = ::poll(n > 0 ? fds.data() : nullptr, n, static_cast<int>(ms > 0x7fffffff ? 0x7fffffff : ms));
    if (r <= 0) return;
    for (nfds_t i = 0; i < own; ++i)
        if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) *marks[i] = fds[i].fd;
    // A handler may watch or unwatch descriptors: each ready one is looked up
    // again before its handler runs, and one unwatched meanwhile is skipped.
    for (nfds_t i = own; i < n; ++i) {
        if (fds[i].revents == 0) continue;
        auto it = std::find_if(watched_.begin(), watched_.end(), [&](const Watched& w) { return w.fd == fds[i].fd; });
        if (it == watched_.end()) continue;
        Ready handler = it->onReady;  // a copy: the handler may replace its own entry
        handler(fds[i].revents);
    }
}

void PollWaiter::watch(int fd, short events, Ready onReady) {
    for (Watched& w : watched_) {
        if (w.fd == fd) {
            w.events = events;
            w.onReady = std::move(onReady);
            return;
        }
    }
    watched_.push_back({fd, events, std::move(onReady)});
}

void PollWaiter::unwatch(int fd) {
    std::erase_if(watched_, [fd](const Watched& w) { return w.fd == fd; });
}

void PollWaiter::sleep(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return;
    timespec ts{static_cast<time_t>(duration.count() / 1000), static_cast<long>(duration.count() % 1000) * 1000000};
    while (::nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

}  // namespace galeview::platform
