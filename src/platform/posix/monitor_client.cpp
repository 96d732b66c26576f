#include "platform/monitor_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <vector>

#include "monitor/monitor_protocol.h"
#include "platform/monitor_session_link.h"
#include "platform/posix/curses_console.h"
#include "platform/posix/monitor_socket.h"

namespace galeview::platform {

namespace {

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A connected node socket.
class SocketLink final : public SessionLink {
public:
    explicit SocketLink(int fd) : fd_(fd) {}
    ~SocketLink() override { ::close(fd_); }
    SocketLink(const SocketLink&) = delete;
    SocketLink& operator=(const SocketLink&) = delete;
    bool sendAll(std::string_view bytes) override { return SendAll(fd_, bytes); }
    long receive(char* buf, std::size_t n, int ms) override {
        for (;;) {
            pollfd pfd{fd_, POLLIN, 0};
            const int r = ::poll(&pfd, 1, ms);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return -1;
            if (r == 0) return 0;
            const ssize_t got = ::recv(fd_, buf, n, 0);
            if (got < 0 && errno == EINTR) continue;
            return got <= 0 ? -1 : static_cast<long>(got);
        }
    }

private:
    int fd_;
};

}  // namespace


std::vector<int> OfferedNodes(const std::string& dir) { return ListedNodes(dir); }

std::unique_ptr<SessionLink> ConnectNode(const std::string& dir, int node, std::string& error) {
    const int fd = Connect(dir, node, error);
    if (fd < 0) return nullptr;
    return std::make_unique<SocketLink>(fd);
}


int AttachMonitor(const std::string& dir, int node) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fputs("galeview: --monitor NODE needs a terminal\n", stderr);
        return 1;
    }
    std::string error;
    const int fd = Connect(dir, node, error);
    if (fd < 0) {
        std::fprintf(stderr, "galeview: %s\n", error.c_str());
        return 1;
    }
    SocketLink link(fd);
    return RunAttachment(node, [&] {
        CursesConsole view(stdin, stdout);
        Attachment attachment(link, view);
        if (!link.sendAll(monitor::Encode(monitor::Type::kAttach))) throw std::runtime_error("send");
        for (;;) {
            pollfd pfd[2] = {{fd, POLLIN, 0}, {view.pollFd(), POLLIN, 0}};
            if (::poll(pfd, 2, -1) < 0 && errno != EINTR) break;
            if (pfd[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {  // the monitor's own terminal is gone
                attachment.terminalGone();
                break;
            }
            if (pfd[0].revents) {
                char buf[4096];
                const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;  // the session has ended
                if (!attachment.received({buf, n > 0 ? static_cast<std::size_t>(n) : 0})) break;
            }
            if (!attachment.sendKeys()) break;
        }
        return attachment.end();
    });
}

}  // namespace galeview::platform
