// The console's ANSI device: an interpreter of the ANSI.SYS-style sequences
// that door output and BBS screen files use, drawing into a TextScreen.
//
// Recognised: SGR 0, 1, 5, 7, 30-37, 40-47 (several parameters at once),
// CUP (H, f), CUU, CUD, CUF, CUB, ED 2 (also homes the cursor), EL (K),
// save and restore cursor (s, u), and CR, LF, BS, BEL, TAB. Every other byte,
// controls included, is drawn as its code page 437 glyph. Unknown or
// malformed sequences are consumed, never shown. Bytes may arrive split
// across calls; a sequence continues where the last write stopped.
#pragma once

#include <string_view>

#include "platform/text_screen.h"

namespace galeview::platform {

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

private:
    struct State;
    TextScreen& screen_;
    State* state_;
};

}  // namespace galeview::platform
