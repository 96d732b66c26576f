// The caller's line over descriptors: stdin/stdout, or an inherited socket or
// terminal that the BBS hands to the door (--line stdio, --line fd:N).
//
// Nothing here ever blocks the door: reads take only what has arrived, and a
// send that finds the descriptor full waits in poll(2) for room, giving up
// (and counting the carrier as lost) when the peer takes nothing for a while.
// End of file, EIO, a reset connection and a hang-up are carrier loss.
// The descriptors are borrowed: closing the line never closes them and never
// hangs up the caller, so the door can close and reopen its line at will.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "line/line.h"

namespace galeview::platform {

// How long a send may go without the peer taking a byte before the caller
// counts as gone.
inline constexpr std::chrono::milliseconds kSendStallLimit{30000};

// A terminal's settings, saved when the line takes it over and put back when
// it lets go.
class SavedTermios {
public:
    // Saves fd's settings when fd is a terminal; false when it is not.
    bool save(int fd);
    // Puts the saved settings back (once) and forgets them.
    void restore();
    bool saved() const { return saved_.has_value(); }
    const termios& settings() const { return *saved_; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::optional<termios> saved_;
};

// tcsetattr without being stopped by SIGTTOU when the door runs in a
// background process group of that terminal.
bool SetTermios(int fd, const termios& t);
// Raw data path, like cfmakeraw: no echo, no line editing, no signals, no
// output processing, 8 data bits; the speed is kept. Reads return as soon as
// one byte has arrived.
void MakeRaw(termios& t);

// The reading and writing shared by the descriptor and serial lines: a
// receive buffer over a read descriptor, a bounded send over a write
// descriptor, and the carrier-lost mark. The descriptors are borrowed.
class DescriptorIo {
public:
    ~DescriptorIo() { detach(); }

    // Starts using the descriptors: non-blocking (sockets through per-call
    // flags, others by O_NONBLOCK, saved for detach). False when a
    // descriptor is not open.
    bool attach(int readFd, int writeFd);
    // Stops using them: restores their flags, drops unread bytes, clears the
    // lost mark.
    void detach();
    bool attached() const { return readFd_ >= 0; }
    int readFd() const { return readFd_; }
    int writeFd() const { return writeFd_; }

    bool lost() const { return lost_; }
    void markLost() { lost_ = true; }
    // True when the write descriptor is another file than the read one
    // (two pipes, say), so it can fail on its own.
    bool writeApart() const { return writeApart_; }

    // Takes in whatever has arrived (never waits); notices carrier loss.
    void fill();
    // True when a received byte is waiting (fills when the buffer is empty).
    bool byteWaiting();
    // The next received byte, or -1.
    int take();
    // Drops unread bytes, also those already waiting on the descriptor.
    void discardInput();
    // Looks for a hang-up or an error without reading.
    void probe();
    // Sends all of bytes; false (and lost) when the carrier went.
    bool sendAll(std::string_view bytes, std::chrono::milliseconds stallLimit);
    // Waits, at most limit, until the bytes written are no longer queued on
    // this side: read by the other end of a pipe or a local socket,
    // acknowledged on a TCP connection, sent out of a terminal. True when
    // they are, or when the descriptor cannot tell.
    bool drain(std::chrono::milliseconds limit);

private:
    long writeSome(const char* p, std::size_t n);
    // Bytes written and still queued, or -1 when the descriptor cannot tell.
    long queued() const;
    int readFd_ = -1, writeFd_ = -1;
    bool readIsSocket_ = false, writeIsSocket_ = false, writeIsFifo_ = false, writeApart_ = false;
    int readFlags_ = -1, writeFlags_ = -1;  // saved O_ flags, -1 = untouched
    bool lost_ = false;
    std::string buffer_;
    std::size_t pos_ = 0;
};

class DescriptorLine final : public line::Line {
public:
    // readFd and writeFd may be the same descriptor. They are not owned.
    DescriptorLine(int readFd, int writeFd, std::chrono::milliseconds stallLimit = kSendStallLimit);
    ~DescriptorLine() override;
    DescriptorLine(const DescriptorLine&) = delete;
    DescriptorLine& operator=(const DescriptorLine&) = delete;

    // Port 0 leaves the line inactive. Otherwise takes the descriptors and
    // puts a terminal among them into raw mode; flow control is the
    // terminal's or socket's own, so flow is not used. With fossil, irq
    // becomes kFossilSignature when the line could be had.
    bool open(int port, std::uint16_t& irq, int flow, int fossil) override;
    // Puts a terminal's settings back and forgets unread bytes; the
    // descriptors stay open and the caller stays connected.
    void close() override;
    void flushInput() override;
    bool charsWaiting() override;
    int readChar() override;
    void send(std::string_view bytes) override;
    bool carrierLost() override;
    bool drain(std::chrono::milliseconds limit) override { return !active_ || io_.drain(limit); }
    // The read descriptor while the line is open and the carrier is there
    // (a hung-up descriptor would wake a waiter at once, forever).
    int pollFd() const override;

    bool active() const { return active_; }

private:
    int readFd_, writeFd_;
    std::chrono::milliseconds stallLimit_;
    bool active_ = false;
    DescriptorIo io_;
    SavedTermios readTty_, writeTty_;
};

}  // namespace galeview::platform
