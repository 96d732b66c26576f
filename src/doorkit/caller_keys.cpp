#include "doorkit/caller_keys.h"

namespace galeview::doorkit {

namespace {

// ECMA-48 byte classes of an escape sequence.
bool isIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool isParameter(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool isCsiFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool isEscFinal(unsigned char b) { return b >= 0x30 && b <= 0x7E; }

}  // namespace

// CUU, CUD, CUF, CUB: the final bytes a cursor key ends with.
std::optional<CallerKey> CallerKeyDecoder::cursorKey(unsigned char final) {
    switch (final) {
        case 'A': return CallerKey{CallerKey::kUp, 0};
        case 'B': return CallerKey{CallerKey::kDown, 0};
        case 'C': return CallerKey{CallerKey::kRight, 0};
        case 'D': return CallerKey{CallerKey::kLeft, 0};
        default: return std::nullopt;
    }
}

std::optional<CallerKey> CallerKeyDecoder::feed(unsigned char b, std::int64_t nowMs) {
    expire(nowMs);
    const State was = state_;
    if (was != kGround && was != kAfterCr) {
        lastMs_ = nowMs;
        if (++length_ > kMaxSequence) {
            // Too long to be a key: give up on it without typing what was
            // swallowed; this byte starts afresh.
            state_ = kGround;
            return ground(b, nowMs);
        }
    }
    switch (was) {
        case kGround:
            return ground(b, nowMs);
        case kAfterCr:
            state_ = kGround;
            if (b == '\n' || b == 0) return std::nullopt;  // CR LF, CR NUL: one Enter
            return ground(b, nowMs);
        case kNul:
            // PC terminals send NUL and the scan code of an extended key.
            state_ = kGround;
            switch (b) {
                case 72: return CallerKey{CallerKey::kUp, 0};
                case 80: return CallerKey{CallerKey::kDown, 0};
                case 75: return CallerKey{CallerKey::kLeft, 0};
                case 77: return CallerKey{CallerKey::kRight, 0};
                default: return std::nullopt;
            }
        case kEsc:
            if (b == '[') {
                state_ = kCsi;
                plainCsi_ = true;
            } else if (b == 'O') {
                state_ = kSs3;
            } else if (isIntermediate(b)) {
                state_ = kEscInter;
            } else if (isEscFinal(b)) {
                state_ = kGround;  // a two-byte sequence (ESC 7, Alt-letter ...)
            } else {
                state_ = kGround;
                return ground(b, nowMs);  // ESC ESC restarts; a control counts on its own
            }
            return std::nullopt;
        case kCsi:
            if (isParameter(b)) return std::nullopt;
            if (isIntermediate(b)) {
                plainCsi_ = false;
                return std::nullopt;
            }
            state_ = kGround;
            if (isCsiFinal(b)) return plainCsi_ ? cursorKey(b) : std::nullopt;
            return ground(b, nowMs);
        case kSs3:
            state_ = kGround;
            if (isCsiFinal(b)) return cursorKey(b);  // ESC O P..S (F1-F4) are swallowed
            return ground(b, nowMs);
        case kEscInter:
            if (isIntermediate(b)) return std::nullopt;
            state_ = kGround;
            if (isEscFinal(b)) return std::nullopt;
            return ground(b, nowMs);
    }
    return std::nullopt;
}

std::optional<CallerKey> CallerKeyDecoder::ground(unsigned char b, std::int64_t nowMs) {
    switch (b) {
        case 0x1B:
            state_ = kEsc;
            break;
        case 0:
            state_ = kNul;
            break;
        case '\r':
            state_ = kAfterCr;
            lastMs_ = nowMs;
            return CallerKey{CallerKey::kByte, '\r'};
        case 0x7F:
            // Many terminals send DEL for their Backspace key.
            return CallerKey{CallerKey::kByte, '\b'};
        default:
            return CallerKey{CallerKey::kByte, b};
    }
    lastMs_ = nowMs;
    length_ = 1;
    return std::nullopt;
}

void CallerKeyDecoder::expire(std::int64_t nowMs) {
    if (state_ != kGround && nowMs - lastMs_ >= kEscTimeoutMs) state_ = kGround;
}

std::int64_t CallerKeyDecoder::waitMs(std::int64_t nowMs) const {
    // A CR waiting for its LF needs no wake-up: nothing is held back for it.
    if (state_ == kGround || state_ == kAfterCr) return -1;
    const std::int64_t left = lastMs_ + kEscTimeoutMs - nowMs;
    return left < 0 ? 0 : left;
}

}  // namespace galeview::doorkit
