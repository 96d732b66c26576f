#include "platform/posix/descriptor_line.h"
#include "platform/posix/poll_waiter.h"
#include "platform/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

namespace galeview::platform {
namespace {

using namespace std::chrono_literals;

// Both ends of a connection: the door's descriptor(s) and the caller's.
struct Ends {
    int doorRead = -1, doorWrite = -1;  // the line's descriptors
    int callerRead = -1, callerWrite = -1;
    void closeCaller() {
        if (callerRead >= 0) ::close(callerRead);
        if (callerWrite >= 0 && callerWrite != callerRead) ::close(callerWrite);
        callerRead = callerWrite = -1;
    }
    ~Ends() {
        closeCaller();
        ::close(doorRead);
        if (doorWrite != doorRead) ::close(doorWrite);
    }
};

void SocketEnds(Ends& e) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    e.doorRead = e.doorWrite = sv[0];
    e.callerRead = e.callerWrite = sv[1];
}

void PtyEnds(Ends& e) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    e.doorRead = e.doorWrite = slave;
    e.callerRead = e.callerWrite = master;
}

// stdin and stdout as two pipes, the way a BBS may wire a door.
void PipeEnds(Ends& e) {
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    e.doorRead = in[0];
    e.callerWrite = in[1];
    e.doorWrite = out[1];
    e.callerRead = out[0];
}

struct Kind {
    const char* name;
    void (*make)(Ends&);
};
const Kind kKinds[] = {{"socketpair", SocketEnds}, {"pty", PtyEnds}, {"pipes", PipeEnds}};

// What the caller receives: until want bytes have come, or nothing more
// comes for a moment (want = 0: checks that nothing comes).
std::string Receive(int fd, std::size_t want) {
    std::string got;
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    while (got.size() < want || want == 0) {
        if (::poll(&p, 1, want == 0 ? 50 : 2000) <= 0 || !(p.revents & POLLIN)) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
        if (want == 0) break;
    }
    return got;
}

// Waits (in poll) until the line sees a byte; the test itself never spins.
bool WaitForByte(DescriptorLine& line) {
    for (int i = 0; i < 50; ++i) {
        if (line.charsWaiting()) return true;
        pollfd p{line.pollFd(), POLLIN, 0};
        ::poll(&p, 1, 100);
    }
    return false;
}

TEST(DescriptorLine, CarriesBytesBothWaysOnEveryKindOfDescriptor) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        Ends e;
        k.make(e);
        DescriptorLine line(e.doorRead, e.doorWrite);
        std::uint16_t irq = 0;
        ASSERT_TRUE(line.open(1, irq, 3, 0));
        EXPECT_EQ(irq, 0);
        EXPECT_EQ(line.pollFd(), e.doorRead);
        EXPECT_FALSE(line.charsWaiting());
        EXPECT_EQ(line.readChar(), 0);  // nothing waits: 0 at once

        line.send(std::string("Hi\xff\r\n", 5));
        EXPECT_EQ(Receive(e.callerRead, 5), std::string("Hi\xff\r\n", 5));

        ASSERT_EQ(::write(e.callerWrite, "a\xe9", 2), 2);
        ASSERT_TRUE(WaitForByte(line));
        EXPECT_EQ(line.readChar(), 'a');
        EXPECT_EQ(line.readChar(), 0xe9);
        EXPECT_FALSE(line.charsWaiting());
        EXPECT_FALSE(line.carrierLost());
    }
}

// The drain waits until the other end has read what was sent, on a socket
// and on a pipe, and gives up at its limit while the other end reads
// nothing. (A pseudo-terminal cannot tell; its drain never waits.)
TEST(DescriptorLine, DrainWaitsUntilTheOtherEndHasReadEverything) {
    for (const Kind& k : {kKinds[0], kKinds[2]}) {
        SCOPED_TRACE(k.name);
        Ends e;
        k.make(e);
        DescriptorLine line(e.doorRead, e.doorWrite);
        std::uint16_t irq = 0;
        ASSERT_TRUE(line.open(1, irq, 3, 0));
        EXPECT_TRUE(line.drain(0ms));  // nothing sent yet
        const std::string goodbye(3000, 'g');
        line.send(goodbye);
        EXPECT_FALSE(line.drain(30ms));  // unread: still under way
        std::thread reader([&] { EXPECT_EQ(Receive(e.callerRead, goodbye.size()).size(), goodbye.size()); });
        EXPECT_TRUE(line.drain(10s));
        reader.join();
    }
}

// Standard error is the caller's screen only when it is the same thing as
// standard output: a BBS's log pipe beside a caller's pipe or terminal is not.
TEST(SystemFacts, MaybeSameFileTellsPipesAndTerminalsApart) {
    int a[2], b[2];
    ASSERT_EQ(::pipe(a), 0);
    ASSERT_EQ(::pipe(b), 0);
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const int again = ::dup(a[1]), slaveAgain = ::open(::ttyname(slave), O_RDWR | O_NOCTTY);
    EXPECT_TRUE(MaybeSameFile(a[1], again));
    EXPECT_TRUE(MaybeSameFile(slave, slaveAgain));
    EXPECT_FALSE(MaybeSameFile(a[1], b[1]));
    EXPECT_FALSE(MaybeSameFile(slave, a[1]));
    EXPECT_TRUE(MaybeSameFile(a[1], -1));  // cannot be looked at: may be
    for (int fd : {a[0], a[1], b[0], b[1], master, slave, again, slaveAgain}) ::close(fd);
}

TEST(DescriptorLine, HangUpIsCarrierLossAndRaisesTheEventOnceArmed) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        Ends e;
        k.make(e);
        DescriptorLine line(e.doorRead, e.doorWrite);
        std::uint16_t irq = 0;
        ASSERT_TRUE(line.open(1, irq, 3, 0));
        e.closeCaller();

        // Not armed: noticed, but no event.
        EXPECT_FALSE(line.charsWaiting());
        EXPECT_TRUE(line.carrierLost());
        EXPECT_FALSE(line.takeCarrierEvent());

        line.armCarrierEvent(true);
        EXPECT_FALSE(line.charsWaiting());
        EXPECT_TRUE(line.takeCarrierEvent());
        EXPECT_FALSE(line.takeCarrierEvent());  // taken
        line.send("bye");                       // no SIGPIPE, just the event again
        EXPECT_TRUE(line.takeCarrierEvent());
        EXPECT_EQ(line.pollFd(), -1);  // a dead descriptor must not wake a waiter forever
    }
}

TEST(DescriptorLine, SendToAGoneReaderIsCarrierLossNotSigpipe) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        Ends e;
        k.make(e);
        DescriptorLine line(e.doorRead, e.doorWrite);
        std::uint16_t irq = 0;
        ASSERT_TRUE(line.open(1, irq, 3, 0));
        line.armCarrierEvent(true);
        // Only the reading side goes: the door finds out by writing.
        if (e.callerRead != e.callerWrite) {
            ::close(e.callerRead);
            e.callerRead = -1;
        } else {
            e.closeCaller();
        }
        line.send("anyone there?");
        EXPECT_TRUE(line.takeCarrierEvent());
        EXPECT_TRUE(line.carrierLost());
    }
}

// CPU time of this thread, to tell a wait from a spin without timing the wall clock.
std::chrono::nanoseconds ThreadCpu() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

TEST(DescriptorLine, SendToAPeerThatTakesNothingWaitsWithoutSpinningThenGivesUp) {
    Ends e;
    SocketEnds(e);
    DescriptorLine line(e.doorRead, e.doorWrite, 600ms);
    std::uint16_t irq = 0;
    ASSERT_TRUE(line.open(1, irq, 3, 0));
    line.armCarrierEvent(true);
    const std::string big(8 << 20, 'x');  // far more than a socket buffer holds
    const auto before = ThreadCpu();
    line.send(big);
    const auto used = ThreadCpu() - before;
    EXPECT_TRUE(line.carrierLost());
    EXPECT_TRUE(line.takeCarrierEvent());
    // A spinning send would burn most of the 600 ms stall on the CPU.
    EXPECT_LT(used, 300ms);
}

TEST(DescriptorLine, SendToASlowPeerDeliversEverythingInOrder) {
    Ends e;
    SocketEnds(e);
    int small = 4096;
    ::setsockopt(e.callerRead, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    DescriptorLine line(e.doorRead, e.doorWrite);
    std::uint16_t irq = 0;
    ASSERT_TRUE(line.open(1, irq, 3, 0));
    std::string big(1 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
    std::string got;
    std::thread reader([&] {
        char buf[1000];
        while (got.size() < big.size()) {
            const ssize_t n = ::read(e.callerRead, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
    });
    line.send(big);
    reader.join();
    EXPECT_FALSE(line.carrierLost());
    EXPECT_TRUE(got == big);
}

TEST(DescriptorLine, TerminalIsRawWhileOpenAndRestoredOnClose) {
    Ends e;
    PtyEnds(e);
    termios cooked{};
    ASSERT_EQ(::tcgetattr(e.doorRead, &cooked), 0);
    ASSERT_TRUE(cooked.c_lflag & ICANON);  // a fresh pty is cooked
    cfsetospeed(&cooked, B19200);
    cfsetispeed(&cooked, B19200);
    ASSERT_EQ(::tcsetattr(e.doorRead, TCSANOW, &cooked), 0);
    ASSERT_EQ(::tcgetattr(e.doorRead, &cooked), 0);

    DescriptorLine line(e.doorRead, e.doorWrite);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::uint16_t irq = 0;
        ASSERT_TRUE(line.open(1, irq, 3, 0));
        termios now{};
        ASSERT_EQ(::tcgetattr(e.doorRead, &now), 0);
        EXPECT_FALSE(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
        EXPECT_FALSE(now.c_iflag & (ICRNL | IXON | ISTRIP));
        EXPECT_FALSE(now.c_oflag & OPOST);
        EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&cooked));

        // A key without Enter arrives at once, is not echoed, and CR stays CR.
        ASSERT_EQ(::write(e.callerWrite, "q\r", 2), 2);
        ASSERT_TRUE(WaitForByte(line));
        EXPECT_EQ(line.readChar(), 'q');
        EXPECT_EQ(line.readChar(), '\r');
        line.send("\n");  // no CR added in front
        EXPECT_EQ(Receive(e.callerRead, 1), "\n");

        line.close();
        ASSERT_EQ(::tcgetattr(e.doorRead, &now), 0);
        EXPECT_EQ(now.c_lflag, cooked.c_lflag);
        EXPECT_EQ(now.c_iflag, cooked.c_iflag);
        EXPECT_EQ(now.c_oflag, cooked.c_oflag);
        EXPECT_EQ(now.c_cflag, cooked.c_cflag);
    }
}

TEST(DescriptorLine, CloseKeepsTheCallerAndReopenWorks) {
    Ends e;
    PipeEnds(e);
    const int readFlags = ::fcntl(e.doorRead, F_GETFL);
    DescriptorLine line(e.doorRead, e.doorWrite);
    std::uint16_t irq = 0;
    ASSERT_TRUE(line.open(1, irq, 3, 0));
    ASSERT_EQ(::write(e.callerWrite, "old", 3), 3);
    ASSERT_TRUE(WaitForByte(line));
    line.close();
    EXPECT_EQ(::fcntl(e.doorRead, F_GETFL), readFlags);  // blocking again, as handed over
    EXPECT_EQ(line.pollFd(), -1);
    line.send("while closed");
    EXPECT_EQ(Receive(e.callerRead, 0), "");

    ASSERT_TRUE(line.open(1, irq, 3, 0));
    line.flushInput();  // "old" is gone
    EXPECT_FALSE(line.charsWaiting());
    ASSERT_EQ(::write(e.callerWrite, "new", 3), 3);
    ASSERT_TRUE(WaitForByte(line));
    EXPECT_EQ(line.readChar(), 'n');
    line.send("ok");
    EXPECT_EQ(Receive(e.callerRead, 2), "ok");
    EXPECT_FALSE(line.carrierLost());
}

TEST(DescriptorLine, PortZeroIsInactiveAndFossilAnswers) {
    Ends e;
    SocketEnds(e);
    DescriptorLine line(e.doorRead, e.doorWrite);
    std::uint16_t irq = 5;
    ASSERT_TRUE(line.open(0, irq, 3, 1));
    EXPECT_EQ(irq, 5);
    ASSERT_EQ(::write(e.callerWrite, "x", 1), 1);
    line.send("nothing");
    EXPECT_FALSE(line.charsWaiting());
    EXPECT_EQ(line.readChar(), 0);
    EXPECT_FALSE(line.carrierLost());
    EXPECT_EQ(line.pollFd(), -1);
    EXPECT_EQ(Receive(e.callerRead, 0), "");

    ASSERT_TRUE(line.open(2, irq, 3, 1));
    EXPECT_EQ(irq, line::kFossilSignature);
    EXPECT_TRUE(WaitForByte(line));  // the byte typed before is there now

    DescriptorLine bad(-1, -1);
    EXPECT_FALSE(bad.open(1, irq, 3, 0));
}

TEST(DescriptorLine, InputAndHangUpWakeTheWaiter) {
    Ends e;
    PtyEnds(e);
    DescriptorLine line(e.doorRead, e.doorWrite);
    screen::HeadlessConsole console;
    PollWaiter waiter(line, console);
    std::uint16_t irq = 0;
    ASSERT_TRUE(line.open(1, irq, 3, 0));
    line.armCarrierEvent(true);
    // Each wait would last a minute (and the test time out) unless woken.
    ASSERT_EQ(::write(e.callerWrite, "k", 1), 1);
    waiter.wait(60s);
    EXPECT_TRUE(line.charsWaiting());
    EXPECT_EQ(line.readChar(), 'k');
    e.closeCaller();
    waiter.wait(60s);
    EXPECT_FALSE(line.charsWaiting());
    EXPECT_TRUE(line.takeCarrierEvent());
}

}  // namespace
}  // namespace galeview::platform
