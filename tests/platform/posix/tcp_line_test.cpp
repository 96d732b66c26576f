// Connect-back to a port on the loopback, and TCP_NODELAY on socket lines.
#include "platform/posix/tcp_line.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/posix/descriptor_line.h"

namespace galeview::platform {
namespace {

// A listening socket on 127.0.0.1 at a free port.
struct Listener {
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), len), 0);
        EXPECT_EQ(::listen(fd, 4), 0);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
    int accept() const { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
    int fd = -1;
    int port = 0;
};

// Waits until the line's descriptor has something (data or the end).
void AwaitInput(const line::Line& line) {
    pollfd p{line.pollFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
}

bool NoDelay(int fd) {
    int on = 0;
    socklen_t len = sizeof on;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len) == 0 && on != 0;
}

TEST(TcpLine, LoopbackHostsWithoutALookup) {
    for (const char* yes : {"localhost", "LocalHost", "127.0.0.1", "127.255.0.9", "::1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(IsLoopbackHost(yes)) << yes;
    for (const char* no : {"", "10.0.0.1", "128.0.0.1", "::", "::2", "bbs.example.org", "localhost.example.org",
                           "127.0.0.1.example.org"})
        EXPECT_FALSE(IsLoopbackHost(no)) << no;
}

TEST(TcpLine, ConnectsBackWithoutDelayAndAClosedConnectionIsCarrierLoss) {
    Listener bbs;
    std::string error;
    const int fd = ConnectTcp("127.0.0.1", bbs.port, false, error);
    ASSERT_GE(fd, 0) << error;
    EXPECT_TRUE(NoDelay(fd));
    const int peer = bbs.accept();
    ASSERT_GE(peer, 0);

    TcpLine line(fd);
    std::uint16_t irq = 0;
    ASSERT_TRUE(line.open(1, irq, 3, 0));
    line.armCarrierEvent(true);
    line.send("hi");
    char buf[8] = {};
    EXPECT_EQ(::read(peer, buf, sizeof buf), 2);
    ASSERT_EQ(::write(peer, "k", 1), 1);
    AwaitInput(line);
    ASSERT_TRUE(line.charsWaiting());
    EXPECT_EQ(line.readChar(), 'k');
    EXPECT_FALSE(line.carrierLost());

    ::close(peer);
    AwaitInput(line);
    EXPECT_FALSE(line.charsWaiting());
    EXPECT_TRUE(line.takeCarrierEvent());
    EXPECT_TRUE(line.carrierLost());
}

TEST(TcpLine, FailuresSayWhy) {
    std::string error;
    int closedPort;
    {
        Listener gone;
        closedPort = gone.port;
    }
    EXPECT_EQ(ConnectTcp("127.0.0.1", closedPort, false, error), -1);
    EXPECT_NE(error.find("cannot connect to 127.0.0.1 port"), std::string::npos) << error;
    // A remote address is never tried without --allow-remote.
    EXPECT_EQ(ConnectTcp("192.0.2.1", 23, false, error), -1);
    EXPECT_NE(error.find("--allow-remote"), std::string::npos) << error;

    TcpLine lost(-1);
    std::uint16_t irq = 0;
    EXPECT_FALSE(lost.open(1, irq, 3, 0));
    lost.armCarrierEvent(true);
    EXPECT_FALSE(lost.charsWaiting());
    EXPECT_TRUE(lost.takeCarrierEvent());
    EXPECT_TRUE(lost.carrierLost());
}

TEST(TcpLine, InheritedSocketsGoWithoutDelayToo) {
    Listener bbs;
    std::string error;
    const int caller = ConnectTcp("127.0.0.1", bbs.port, false, error);
    const int handed = bbs.accept();  // what a BBS hands the door
    ASSERT_GE(handed, 0);
    EXPECT_FALSE(NoDelay(handed));
    DescriptorLine line(handed, handed);
    std::uint16_t irq = 0;
    ASSERT_TRUE(line.open(1, irq, 3, 0));
    EXPECT_TRUE(NoDelay(handed));
    line.close();

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);  // refuses the option: no matter
    DescriptorLine local(pair[0], pair[0]);
    EXPECT_TRUE(local.open(1, irq, 3, 0));
    local.close();
    for (int fd : {caller, handed, pair[0], pair[1]}) ::close(fd);
}

}  // namespace
}  // namespace galeview::platform
