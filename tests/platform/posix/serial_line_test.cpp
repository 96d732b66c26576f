#include "platform/posix/serial_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace galeview::platform {
namespace {

// A pseudo-terminal standing in for a serial port: the door opens the
// slave by its path, the test plays the caller on the master.
class SerialPty : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256];
        ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        path_ = name;
        // The port as a BBS might leave it: cooked, 38400, HUPCL set.
        termios t{};
        ASSERT_EQ(::tcgetattr(slave_, &t), 0);
        t.c_cflag |= HUPCL;
        cfsetispeed(&t, B38400);
        cfsetospeed(&t, B38400);
        ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &t), 0);
        ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
    }
    void TearDown() override {
        if (master_ >= 0) ::close(master_);
        ::close(slave_);
    }
    termios now() const {
        termios t{};
        EXPECT_EQ(::tcgetattr(slave_, &t), 0);
        return t;
    }
    bool waitForByte(SerialLine& line) {
        for (int i = 0; i < 50; ++i) {
            if (line.charsWaiting()) return true;
            pollfd p{line.pollFd(), POLLIN, 0};
            ::poll(&p, 1, 100);
        }
        return false;
    }

    int master_ = -1, slave_ = -1;
    std::string path_;
    termios before_{};
};

TEST_F(SerialPty, OpensRawKeepsSpeedAndClearsHupcl) {
    SerialLine line(path_);
    std::uint16_t irq = 0;
    ASSERT_TRUE(line.open(1, irq, line::kFlowXonXoff | line::kFlowRtsCts, 0)) << line.lastErrno();
    EXPECT_EQ(line.devicePath(), path_);
    EXPECT_EQ(irq, 0);
    const termios t = now();
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_FALSE(t.c_iflag & (ICRNL | ISTRIP));
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & HUPCL);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B38400));
    EXPECT_TRUE(t.c_iflag & IXON);
    EXPECT_TRUE(t.c_iflag & IXOFF);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    // A pseudo-terminal has no modem lines: the carrier counts as present.
    EXPECT_FALSE(line.carrierLost());

    // Bytes both ways, unchanged.
    ASSERT_EQ(::write(master_, "k\r", 2), 2);
    ASSERT_TRUE(waitForByte(line));
    EXPECT_EQ(line.readChar(), 'k');
    EXPECT_EQ(line.readChar(), '\r');
    line.send("ok\n");
    char buf[8] = {};
    pollfd p{master_, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 2000), 0);
    EXPECT_EQ(::read(master_, buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "ok\n");

    // Closing puts the settings back, but never HUPCL.
    line.close();
    const termios after = now();
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_cflag, before_.c_cflag & static_cast<tcflag_t>(~HUPCL));
}

TEST_F(SerialPty, FlowControlOnlyAsAsked) {
    SerialLine line(path_);
    std::uint16_t irq = 0;
    ASSERT_TRUE(line.open(1, irq, 0, 0));
    EXPECT_FALSE(now().c_iflag & (IXON | IXOFF));
    EXPECT_FALSE(now().c_cflag & CRTSCTS);
    ASSERT_TRUE(line.open(1, irq, line::kFlowXonXoff, 0));
    EXPECT_TRUE(now().c_iflag & IXON);
    EXPECT_FALSE(now().c_cflag & CRTSCTS);
}

TEST_F(SerialPty, HangUpIsCarrierLoss) {
    SerialLine line(path_);
    std::uint16_t irq = 0;
    ASSERT_TRUE(line.open(1, irq, 3, 0));
    line.armCarrierEvent(true);
    ::close(master_);
    master_ = -1;
    EXPECT_FALSE(line.charsWaiting());
    EXPECT_TRUE(line.takeCarrierEvent());
    EXPECT_TRUE(line.carrierLost());
    line.send("gone");
    EXPECT_TRUE(line.takeCarrierEvent());
    EXPECT_EQ(line.pollFd(), -1);
}

TEST_F(SerialPty, ComPortsMapToDevicesAndFossilAnswers) {
    SerialLine line([this](int port) { return port == 2 ? path_ : std::string("/nonexistent/ttyS9"); });
    std::uint16_t irq = 7;
    EXPECT_FALSE(line.open(1, irq, 3, 0));
    EXPECT_EQ(line.lastErrno(), ENOENT);
    EXPECT_EQ(irq, 7);

    ASSERT_TRUE(line.open(2, irq, 3, 1));
    EXPECT_EQ(irq, line::kFossilSignature);
    EXPECT_TRUE(line.active());

    // Port 0: inactive, nothing opened.
    ASSERT_TRUE(line.open(0, irq, 3, 0));
    EXPECT_FALSE(line.active());
    EXPECT_EQ(line.fd(), -1);
    EXPECT_FALSE(line.carrierLost());
    EXPECT_FALSE(line.charsWaiting());

    // A device that is no terminal.
    SerialLine null(std::string("/dev/null"));
    EXPECT_FALSE(null.open(1, irq, 3, 0));
    EXPECT_EQ(null.lastErrno(), ENOTTY);
}

}  // namespace
}  // namespace galeview::platform
