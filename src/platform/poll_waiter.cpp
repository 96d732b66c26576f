#include "platform/poll_waiter.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

namespace galeview::platform {

void PollWaiter::wait(std::chrono::milliseconds timeout) {
    pollfd fds[2];
    nfds_t n = 0;
    for (int fd : {line_.pollFd(), console_.pollFd()}) {
        if (fd >= 0) fds[n++] = pollfd{fd, POLLIN, 0};
    }
    const auto ms = timeout.count() < 0 ? 0 : timeout.count();
    ::poll(n > 0 ? fds : nullptr, n, static_cast<int>(ms > 0x7fffffff ? 0x7fffffff : ms));
}

void PollWaiter::sleep(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) return;
    timespec ts{static_cast<time_t>(duration.count() / 1000), static_cast<long>(duration.count() % 1000) * 1000000};
    while (::nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

}  // namespace galeview::platform
