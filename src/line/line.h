// The line to the caller: the door's serial port interface.
//
// Seven operations, as the door kit uses them, plus the descriptor a waiter
// watches and the carrier-loss event. Backends: none (port 0 and local
// sessions), a descriptor (stdin/stdout, an inherited socket or tty) and a
// serial device. Encoding and telnet framing live below this interface.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace galeview::line {

// Flow-control bits of open(): 1 = XON/XOFF, 2 = RTS/CTS, 3 = both.
enum FlowControl : int { kFlowXonXoff = 1, kFlowRtsCts = 2 };

// The word a FOSSIL driver leaves in the IRQ argument when it answers.
inline constexpr std::uint16_t kFossilSignature = 0x1954;

// Bytes flushInput reads away at most in one call, on every layer, so a
// caller who never stops sending cannot keep the door there (the rest is
// dropped unread).
inline constexpr std::size_t kFlushInputLimit = 1 << 16;

class Line {
public:
    virtual ~Line() = default;

    // SerialOpen: port 0 leaves the line inactive (sends do nothing, nothing
    // waits, carrier present). irq is in and out: with fossil = 1 it holds
    // kFossilSignature afterwards when a line could be had. Returns false when
    // no line could be had.
    virtual bool open(int port, std::uint16_t& irq, int flow, int fossil) = 0;
    // SerialClose: releases the line. Never hangs up a caller on its own.
    virtual void close() = 0;
    // SerialFlushInput: discards received bytes not yet read, reading away
    // at most kFlushInputLimit more.
    virtual void flushInput() = 0;
    // SerialCharsWaiting: true when a received byte is waiting.
    virtual bool charsWaiting() = 0;
    // SerialReadChar: the next byte 0..255, or 0 at once when none waits.
    virtual int readChar() = 0;
    // SerialSendString: sends the bytes in order; stops early when the
    // carrier is gone.
    virtual void send(std::string_view bytes) = 0;
    // SerialCarrierLost: true when the carrier is down; false while inactive.
    virtual bool carrierLost() = 0;

    // The descriptor a waiter polls for input, or -1.
    virtual int pollFd() const { return -1; }
    // Waits until what was sent has left this side of the line (taken by the
    // other end, or gone out of a serial port), at most limit; true when it
    // has, or when there is no telling. A parent that stops reading once the
    // door has ended loses whatever is still under way.
    virtual bool drain(std::chrono::milliseconds /*limit*/) { return true; }
    // True when the line is a device (a serial port) that closing and opening
    // again resets. A socket, a pipe or a terminal handed over has nothing to
    // reset, so the door never closes and reopens it while the caller is idle.
    virtual bool isDevice() const { return false; }
    // With the charset left to the door (--charset auto): true until the door
    // has told the line what the caller's terminal reads. Until then bytes
    // pass both ways as they are.
    virtual bool charsetUndecided() { return false; }
    // The door's finding: the caller's terminal reads UTF-8 (true) or code
    // page 437 (false), from now on.
    virtual void decideCharset(bool /*utf8*/) {}

    // The carrier-loss event: raised when charsWaiting() or send() notices a
    // lost carrier while the line is open and the event is armed; taken (and
    // cleared) by the door kit at its polling points.
    void armCarrierEvent(bool on) { armed_ = on; if (!on) pending_ = false; }
    bool takeCarrierEvent() { bool p = pending_; pending_ = false; return p; }

protected:
    void raiseCarrierEvent() { if (armed_) pending_ = true; }

private:
    bool armed_ = false;
    bool pending_ = false;
};

}  // namespace galeview::line
