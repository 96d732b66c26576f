// The caller's keys: turns the bytes a caller's terminal sends into keys.
//
// No I/O here: bytes go in with their arrival time (milliseconds of a steady
// clock), keys come out, and waitMs() tells the input loop how long it may
// block before the escape timer needs a look.
//
// What terminals send and what it becomes:
//   ESC [ A/B/C/D, ESC O A/B/C/D, NUL 72/80/75/77   one cursor key (Up, Down, Right, Left)
//   ESC [ 1;5A and the like (modifiers)              the same cursor key
//   any other ESC sequence (F-keys, Home, reports)   nothing: swallowed whole
//   NUL followed by another scan code                nothing
//   a lone ESC (nothing follows within kEscTimeoutMs) nothing
//   CR, CR LF, CR NUL                                one Enter (byte 13)
//   DEL (127), as BS (8)                             one Backspace (byte 8)
//   every other byte, capitals included              itself
// A sequence that runs longer than kMaxSequence bytes without its final byte
// is given up: those bytes stay swallowed, the next one is read afresh.
// A control character inside a sequence ends it and counts on its own, so a
// half-sent sequence cannot eat an Enter or a Backspace.
#pragma once

#include <cstdint>
#include <optional>

namespace galeview::doorkit {

struct CallerKey {
    enum Kind : std::uint8_t { kByte, kUp, kDown, kLeft, kRight };
    Kind kind = kByte;
    unsigned char ch = 0;  // the byte, for kByte
    bool operator==(const CallerKey&) const = default;
};

class CallerKeyDecoder {
public:
    // How long a started sequence may pause between two bytes before it is
    // taken as a lone ESC (or a lone NUL) and dropped.
    static constexpr std::int64_t kEscTimeoutMs = 500;
    // The longest escape sequence read as one; longer runs are given up.
    static constexpr int kMaxSequence = 32;

    // One byte arriving at nowMs; the key it completes, if any.
    std::optional<CallerKey> feed(unsigned char b, std::int64_t nowMs);
    // Drops a started sequence whose time is up (a lone ESC is ignored).
    void expire(std::int64_t nowMs);
    // Milliseconds until expire() has work to do, or -1 when nothing is pending.
    std::int64_t waitMs(std::int64_t nowMs) const;
    // Forgets a started sequence (after the caller's input was flushed).
    void reset() { state_ = kGround; }

private:
    enum State : std::uint8_t {
        kGround,
        kAfterCr,   // CR taken as Enter; a LF or NUL right after belongs to it
        kEsc,       // ESC seen
        kCsi,       // ESC [ and its parameters
        kSs3,       // ESC O: one final byte follows
        kEscInter,  // ESC and intermediate bytes (0x20-0x2F)
        kNul,       // NUL seen: a scan code follows
    };
    std::optional<CallerKey> ground(unsigned char b, std::int64_t nowMs);
    static std::optional<CallerKey> cursorKey(unsigned char final);
    State state_ = kGround;
    std::int64_t lastMs_ = 0;  // arrival of the latest byte of a pending sequence
    int length_ = 0;           // bytes of the pending sequence so far
    bool plainCsi_ = true;     // no intermediate bytes in the CSI so far
};

}  // namespace galeview::doorkit
