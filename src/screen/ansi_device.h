// The console's ANSI device: an interpreter of the ANSI.SYS-style sequences
// that door output and BBS screen files use, drawing into a TextScreen.
//
// Recognised: SGR 0, 1, 5, 7, 30-37, 40-47 (several parameters at once),
// CUP (H, f), CUU, CUD, CUF, CUB, ED 2 (also homes the cursor), EL (K),
// save and restore cursor (s, u), and CR, LF, BS, BEL, TAB. Every other byte,
// controls included, is drawn as its code page 437 glyph. Unknown or
// malformed sequences are consumed, never shown. Bytes may arrive split
// across calls; a sequence continues where the last write stopped.
//
// Cursor positioning stays inside the screen's text window rows, so output
// through this device never reaches rows outside it (the sysop's status line).
//
// Two parts: AnsiParser turns bytes into events (bounded: at most
// kMaxParams parameters, each clamped to kMaxParamValue, sequences longer
// than kMaxSequence bytes dropped), and AnsiDevice applies the events to the
// screen.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "screen/text_screen.h"

namespace galeview::screen {

// One thing the parser recognised.
struct AnsiEvent {
    enum class Kind : std::uint8_t {
        Glyph,    // byte: draw its code page 437 glyph
        Control,  // byte: CR, LF, BS, BEL or TAB
        Csi,      // ESC [ params final
    };
    static constexpr int kMaxParams = 16;
    static constexpr int kMissing = -1;

    Kind kind = Kind::Glyph;
    std::uint8_t byte = 0;     // Glyph and Control
    char final = 0;            // Csi: the final byte
    bool privateForm = false;  // Csi: had a private marker (< = > ? :) or intermediates
    int count = 0;             // Csi: parameters given (missing ones count)
    std::array<std::int16_t, kMaxParams> params{};

    // Parameter i, or def when it is missing, not given or zero (zero means
    // the default for every sequence this device knows, SGR aside).
    int param(int i, int def) const;
    // Parameter i as SGR reads it: missing counts as 0.
    int raw(int i) const { return i < count && params[static_cast<std::size_t>(i)] >= 0 ? params[static_cast<std::size_t>(i)] : 0; }
};

// Bytes to events, one byte at a time; keeps its state between calls.
class AnsiParser {
public:
    static constexpr int kMaxParamValue = 9999;
    static constexpr int kMaxSequence = 64;  // bytes after ESC [ before a sequence is dropped

    // Feeds one byte; true when it completed an event (written to out).
    bool push(std::uint8_t b, AnsiEvent& out);
    // Forgets a half-received sequence.
    void reset();
    // Whether the parser is in the middle of a sequence.
    bool inSequence() const { return state_ != State::Ground; }

    enum class State : std::uint8_t { Ground, Escape, EscIntermediate, CsiParam, CsiIgnore };

private:
    State state_ = State::Ground;
    void openParams();
    AnsiEvent csi_;
    int length_ = 0;  // bytes since ESC [
};

class AnsiDevice {
public:
    explicit AnsiDevice(TextScreen& screen);
    ~AnsiDevice();
    AnsiDevice(const AnsiDevice&) = delete;
    AnsiDevice& operator=(const AnsiDevice&) = delete;

    void write(std::string_view bytes);

    // Forgets a half-received sequence.
    void reset();

    // Cursor position saved by ESC [ s (1-based).
    int savedRow() const;
    int savedCol() const;

    // Applies one event to the screen (what write does for every event).
    void apply(const AnsiEvent& e);

private:
    struct State;
    TextScreen& screen_;
    State* state_;
};

}  // namespace galeview::screen
