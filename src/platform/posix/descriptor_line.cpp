#include "platform/posix/descriptor_line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/system.h"

namespace galeview::platform {
namespace {

constexpr std::size_t kReadChunk = 4096;

std::int64_t MonotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool IsFifo(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// Sets O_NONBLOCK on fd; returns the flags it had, or -1.
int MakeNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return -1;
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    return flags;
}


}  // namespace

// ---- terminal settings ----------------------------------------------------

bool SetTermios(int fd, const termios& t) {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &old);
    int r;
    do {
        r = ::tcsetattr(fd, TCSANOW, &t);
    } while (r == -1 && errno == EINTR);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return r == 0;
}

void MakeRaw(termios& t) {
    t.c_iflag &= static_cast<tcflag_t>(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF));
    t.c_oflag &= static_cast<tcflag_t>(~OPOST);
    t.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
    t.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB));
    t.c_cflag |= CS8 | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

bool SavedTermios::save(int fd) {
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0) return false;
    fd_ = fd;
    saved_ = t;
    return true;
}

void SavedTermios::restore() {
    if (saved_) SetTermios(fd_, *saved_);
    saved_.reset();
    fd_ = -1;
}

// ---- reading and writing ----------------------------------------------------

bool DescriptorIo::attach(int readFd, int writeFd) {
    detach();
    if (readFd < 0 || writeFd < 0 || ::fcntl(readFd, F_GETFL) < 0 || ::fcntl(writeFd, F_GETFL) < 0) return false;
    readFd_ = readFd;
    writeFd_ = writeFd;
    readIsSocket_ = DescriptorIsSocket(readFd);
    writeIsSocket_ = DescriptorIsSocket(writeFd);
    writeIsFifo_ = IsFifo(writeFd);
    writeApart_ = writeFd != readFd && !MaybeSameFile(readFd, writeFd);
    if (writeIsSocket_) {
        // Echoes and prompts are small writes: on a TCP socket they must not
        // wait for the caller's delayed acknowledgement. Sockets of other
        // kinds refuse the option, which changes nothing for them.
        const int one = 1;
        ::setsockopt(writeFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    // Sockets take MSG_DONTWAIT per call, which leaves the descriptor's
    // shared flags as the BBS set them; others need O_NONBLOCK.
    if (!readIsSocket_) readFlags_ = MakeNonBlocking(readFd);
    if (!writeIsSocket_) {
        if (writeFd == readFd) {
            writeFlags_ = -1;  // already done (and restored) through readFlags_
        } else {
            writeFlags_ = MakeNonBlocking(writeFd);
        }
    }
    lost_ = false;
    buffer_.clear();
    pos_ = 0;
    return true;
}

void DescriptorIo::detach() {
    // Restore in reverse order; when both are one file description the
    // read side's saved flags are the original ones.
    if (writeFlags_ >= 0) ::fcntl(writeFd_, F_SETFL, writeFlags_);
    if (readFlags_ >= 0) ::fcntl(readFd_, F_SETFL, readFlags_);
    readFlags_ = writeFlags_ = -1;
    readFd_ = writeFd_ = -1;
    lost_ = false;
    buffer_.clear();
    pos_ = 0;
}

void DescriptorIo::fill() {
    if (readFd_ < 0 || lost_) return;
    if (pos_ == buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
    }
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t n = readIsSocket_ ? ::recv(readFd_, chunk, sizeof chunk, MSG_DONTWAIT)
                                        : ::read(readFd_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(n));
            return;
        }
        if (n == 0) {
            lost_ = true;  // end of file: the other end has gone
            return;
        }
        if (errno == EINTR) continue;
        // EIO (a hung-up terminal), ECONNRESET and the like: gone.
        if (errno != EAGAIN && errno != EWOULDBLOCK) lost_ = true;
        return;
    }
}

bool DescriptorIo::byteWaiting() {
    if (pos_ < buffer_.size()) return true;
    fill();
    return pos_ < buffer_.size();
}

int DescriptorIo::take() {
    if (!byteWaiting()) return -1;
    return static_cast<unsigned char>(buffer_[pos_++]);
}

void DescriptorIo::discardInput() {
    buffer_.clear();
    pos_ = 0;
    std::size_t dropped = 0;
    while (!lost_ && dropped < line::kFlushInputLimit) {
        fill();
        if (buffer_.empty()) break;
        dropped += buffer_.size();
        buffer_.clear();
    }
}

void DescriptorIo::probe() {
    if (readFd_ < 0 || lost_) return;
    pollfd fds[2] = {{readFd_, POLLIN, 0}, {writeFd_, 0, 0}};
    const nfds_t n = writeFd_ == readFd_ ? 1 : 2;
    int r;
    do {
        r = ::poll(fds, n, 0);
    } while (r == -1 && errno == EINTR);
    if (r <= 0) return;
    for (nfds_t i = 0; i < n; ++i)
        if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) lost_ = true;
}

long DescriptorIo::writeSome(const char* p, std::size_t n) {
    if (writeIsSocket_) return ::send(writeFd_, p, n, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (!writeIsFifo_) return ::write(writeFd_, p, n);
    // A pipe whose reader has gone raises SIGPIPE, which would end the
    // door before it could write its records back: hold the signal back
    // for this write and take it off again, so EPIPE is all that is seen.
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    const ssize_t r = ::write(writeFd_, p, n);
    const int err = errno;
    if (r < 0 && err == EPIPE && !sigismember(&old, SIGPIPE)) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE)) {
            const timespec zero{0, 0};
            sigtimedwait(&pipeSet, nullptr, &zero);
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return r;
}

bool DescriptorIo::sendAll(std::string_view bytes, std::chrono::milliseconds stallLimit) {
    if (writeFd_ < 0 || lost_) return false;
    std::int64_t deadline = MonotonicMs() + stallLimit.count();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long n = writeSome(bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            deadline = MonotonicMs() + stallLimit.count();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            lost_ = true;
            return false;
        }
        // Full: wait for room, up to the stall limit since the last progress.
        const std::int64_t left = deadline - MonotonicMs();
        if (left <= 0) {
            lost_ = true;  // the peer has taken nothing for too long
            return false;
        }
        pollfd pfd{writeFd_, POLLOUT, 0};
        const int r = ::poll(&pfd, 1, static_cast<int>(left > 0x7fffffff ? 0x7fffffff : left));
        if (r < 0 && errno != EINTR) {
            lost_ = true;
            return false;
        }
        if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pfd.revents & POLLOUT)) {
            lost_ = true;
            return false;
        }
    }
    return true;
}

long DescriptorIo::queued() const {
    int n = 0;
    // TIOCOUTQ is also a socket's SIOCOUTQ: unread bytes of a local socket,
    // unacknowledged ones of a TCP connection. FIONREAD on a pipe's writing
    // end counts what its reader has not read yet.
    if (writeIsFifo_) return ::ioctl(writeFd_, FIONREAD, &n) == 0 ? n : -1;
    return ::ioctl(writeFd_, TIOCOUTQ, &n) == 0 ? n : -1;
}

bool DescriptorIo::drain(std::chrono::milliseconds limit) {
    if (writeFd_ < 0) return true;
    const std::int64_t deadline = MonotonicMs() + limit.count();
    for (;;) {
        if (lost_) return false;
        const long n = queued();
        if (n <= 0) return true;
        const std::int64_t left = deadline - MonotonicMs();
        if (left <= 0) return false;
        // Nothing announces that a queue has emptied: look again shortly.
        ::poll(nullptr, 0, static_cast<int>(left < 10 ? left : 10));
        probe();
    }
}

// ---- the line -----------------------------------------------------------------

DescriptorLine::DescriptorLine(int readFd, int writeFd, std::chrono::milliseconds stallLimit)
    : readFd_(readFd), writeFd_(writeFd), stallLimit_(stallLimit) {}

DescriptorLine::~DescriptorLine() { close(); }

bool DescriptorLine::open(int port, std::uint16_t& irq, int /*flow*/, int fossil) {
    close();
    if (port == 0) return true;  // inactive, as for a local session
    if (!io_.attach(readFd_, writeFd_)) return false;
    // BBS packages often run doors on a pseudo-terminal left in cooked
    // mode: echo and line editing would swallow the caller's keys and
    // mangle the door's output.
    for (auto [fd, saved] : {std::pair{readFd_, &readTty_}, std::pair{writeFd_, &writeTty_}}) {
        if (saved == &writeTty_ && (writeFd_ == readFd_ || SameTerminal(readFd_, writeFd_))) break;
        if (!saved->save(fd)) continue;
        termios raw = saved->settings();
        MakeRaw(raw);
        SetTermios(fd, raw);
    }
    active_ = true;
    if (fossil == 1) irq = line::kFossilSignature;
    return true;
}

void DescriptorLine::close() {
    writeTty_.restore();
    readTty_.restore();
    io_.detach();
    active_ = false;
}

void DescriptorLine::flushInput() {
    if (active_) io_.discardInput();
}

bool DescriptorLine::charsWaiting() {
    if (!active_) return false;
    if (io_.byteWaiting()) return true;
    if (io_.lost()) raiseCarrierEvent();
    return false;
}

int DescriptorLine::readChar() {
    if (!active_) return 0;
    const int b = io_.take();
    return b < 0 ? 0 : b;
}

void DescriptorLine::send(std::string_view bytes) {
    if (!active_) return;
    if (!io_.sendAll(bytes, stallLimit_)) raiseCarrierEvent();
}

bool DescriptorLine::carrierLost() {
    if (!active_) return false;
    // A hang-up of the line shows in its next read (end of file, EIO, a
    // reset), which charsWaiting makes and raises as the carrier event, so
    // nothing is read here. Only a write side of its own can be gone with
    // nothing to read: that one is looked at.
    if (io_.writeApart()) io_.probe();
    return io_.lost();
}

int DescriptorLine::pollFd() const { return active_ && !io_.lost() ? readFd_ : -1; }

}  // namespace galeview::platform
