#include "platform/posix/monitor_console.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>


namespace galeview::platform {

namespace {

// One accepted socket, non-blocking, watched on the poll waiter.
class SocketChannel final : public monitor::MonitorChannel {
public:
    SocketChannel(int fd, PollWaiter& waiter) : fd_(fd), waiter_(waiter) {}
    ~SocketChannel() override {
        waiter_.unwatch(fd_);
        ::close(fd_);
    }
    SocketChannel(const SocketChannel&) = delete;
    SocketChannel& operator=(const SocketChannel&) = delete;

    long receive(char* buf, std::size_t n) override {
        for (;;) {
            const ssize_t got = ::recv(fd_, buf, n, MSG_DONTWAIT);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
            return got <= 0 ? -1 : static_cast<long>(got);
        }
    }
    long send(const char* buf, std::size_t n) override {
        for (;;) {
            const ssize_t put = ::send(fd_, buf, n, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
            return put <= 0 ? -1 : static_cast<long>(put);
        }
    }
    void watch(std::function<void()> ready, bool wantRoom) override {
        waiter_.watch(fd_, std::move(ready), static_cast<short>(wantRoom ? POLLIN | POLLOUT : POLLIN));
    }

private:
    int fd_;
    PollWaiter& waiter_;
};

class SocketTransport final : public monitor::MonitorTransport {
public:
    explicit SocketTransport(PollWaiter& waiter) : waiter_(waiter) {}
    ~SocketTransport() override {
        if (listener_.fd >= 0) waiter_.unwatch(listener_.fd);
        CloseListener(listener_);
    }
    SocketTransport(const SocketTransport&) = delete;
    SocketTransport& operator=(const SocketTransport&) = delete;

    std::string listen(const std::string& dir, int node, std::function<void()> ready) override {
        listener_ = Listen(dir, node);
        if (listener_.fd < 0) return listener_.error;
        waiter_.watch(listener_.fd, std::move(ready));
        return {};
    }
    bool listening() const override { return listener_.fd >= 0; }
    std::string where() const override { return listener_.path; }
    std::unique_ptr<monitor::MonitorChannel> take() override {
        for (;;) {
            const int fd = ::accept4(listener_.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return nullptr;
            if (PeerIsOwnUser(fd)) return std::make_unique<SocketChannel>(fd, waiter_);
            ::close(fd);
        }
    }
    void serveUntil(const std::function<bool()>& done) override { waiter_.serveUntil(done); }

private:
    PollWaiter& waiter_;
    Listener listener_;
};

}  // namespace

MonitorConsole::MonitorConsole(SysopConsole& inner, PollWaiter& waiter)
    : MonitoredConsole(inner, std::make_unique<SocketTransport>(waiter)) {}

}  // namespace galeview::platform
