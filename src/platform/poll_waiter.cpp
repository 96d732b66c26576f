#include "platform/poll_waiter.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

namespace galeview::platform {

void PollWaiter::wait(std::chrono::milliseconds timeout) {
    pollfd fds[2];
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
    const auto ms = timeout.count() < 0 ? 0 : timeout.count();
    // An interrupted poll (a signal such as a window resize or a hang-up
    // notice) simply returns: callers re-check their sources and wait again.
    const int r = ::poll(n > 0 ? fds : nullptr, n, static_cast<int>(ms > 0x7fffffff ? 0x7fffffff : ms));
    if (r <= 0) return;
    for (nfds_t i = 0; i < n; ++i)
        if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) *marks[i] = fds[i].fd;
}

void PollWaiter::sleep(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return;
    timespec ts{static_cast<time_t>(duration.count() / 1000), static_cast<long>(duration.count() % 1000) * 1000000};
    while (::nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

}  // namespace galeview::platform
