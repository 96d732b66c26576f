#include "platform/posix/serial_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace galeview::platform {
namespace {

constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;

// The settings the door runs the port with, from the ones it found.
termios DoorSettings(termios t, int flow) {
    MakeRaw(t);  // keeps the speed
    t.c_cflag &= static_cast<tcflag_t>(~(CSTOPB | HUPCL));
    if (flow & line::kFlowRtsCts) {
        t.c_cflag |= CRTSCTS;
    } else {
        t.c_cflag &= static_cast<tcflag_t>(~CRTSCTS);
    }
    t.c_iflag &= static_cast<tcflag_t>(~IXANY);
    if (flow & line::kFlowXonXoff) {
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = kXon;
        t.c_cc[VSTOP] = kXoff;
    }
    return t;
}

}  // namespace

SerialLine::SerialLine(DevicePathFor pathFor, std::chrono::milliseconds stallLimit)
    : pathFor_(std::move(pathFor)), stallLimit_(stallLimit) {}

SerialLine::SerialLine(std::string devicePath, std::chrono::milliseconds stallLimit)
    : pathFor_([p = std::move(devicePath)](int) { return p; }), stallLimit_(stallLimit) {}

SerialLine::~SerialLine() { close(); }

bool SerialLine::open(int port, std::uint16_t& irq, int flow, int fossil) {
    close();
    lastErrno_ = 0;
    if (port == 0) return true;  // inactive, as for a local session
    path_ = pathFor_(port);
    // O_NOCTTY: the caller's line must never become the door's controlling
    // terminal (a hang-up would then signal the door). O_NONBLOCK: the open
    // must not wait for DCD.
    int fd;
    do {
        fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        lastErrno_ = errno;
        return false;
    }
    if (!saved_.save(fd)) {
        lastErrno_ = errno ? errno : ENOTTY;
        ::close(fd);
        return false;
    }
    if (!SetTermios(fd, DoorSettings(saved_.settings(), flow)) || !io_.attach(fd, fd)) {
        lastErrno_ = errno;
        saved_.restore();
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // DCD is the carrier where the device has modem lines, unless the BBS
    // set the port to ignore them (CLOCAL: a direct cable without DCD).
    int bits = 0;
    modemLines_ = ::ioctl(fd_, TIOCMGET, &bits) == 0 && !(saved_.settings().c_cflag & CLOCAL);
    active_ = true;
    if (fossil == 1) irq = line::kFossilSignature;
    return true;
}

void SerialLine::close() {
    if (fd_ >= 0) {
        io_.detach();
        if (saved_.saved()) {
            // Back as the BBS left it, except that the last close must not
            // drop DTR: the caller may still be wanted on the line.
            termios back = saved_.settings();
            back.c_cflag &= static_cast<tcflag_t>(~HUPCL);
            SetTermios(fd_, back);
        }
        saved_ = SavedTermios{};
        ::close(fd_);
        fd_ = -1;
    }
    active_ = false;
    modemLines_ = false;
}

bool SerialLine::checkCarrier() {
    if (io_.lost()) return false;
    if (modemLines_) {
        int bits = 0;
        if (::ioctl(fd_, TIOCMGET, &bits) == 0) {
            if (!(bits & TIOCM_CAR)) io_.markLost();
        } else if (errno == EIO || errno == ENXIO) {
            io_.markLost();
        }
    }
    return !io_.lost();
}

void SerialLine::flushInput() {
    if (!active_) return;
    ::tcflush(fd_, TCIFLUSH);
    io_.discardInput();
}

bool SerialLine::charsWaiting() {
    if (!active_) return false;
    if (io_.byteWaiting()) return true;
    if (!checkCarrier()) raiseCarrierEvent();
    return false;
}

int SerialLine::readChar() {
    if (!active_) return 0;
    const int b = io_.take();
    return b < 0 ? 0 : b;
}

void SerialLine::send(std::string_view bytes) {
    if (!active_) return;
    if (!checkCarrier() || !io_.sendAll(bytes, stallLimit_)) raiseCarrierEvent();
}

bool SerialLine::carrierLost() {
    if (!active_) return false;
    if (!io_.byteWaiting()) io_.probe();
    return !checkCarrier();
}

int SerialLine::pollFd() const { return active_ && !io_.lost() ? fd_ : -1; }

}  // namespace galeview::platform
