// The door's elementary output on both channels: colour sequences, clearing
// the screens, line breaks and erasing to the end of a line.
//
// Every routine writes to the caller when LocalMode is 0 and to the sysop's
// screen when LocalDisplay is -1.
#pragma once

#include <string>

#include "doorkit/door.h"

namespace galeview::doorkit {

// The ANSI colour sequences for foreground fg (0-15) and background bg
// (0-7): fgSeq is ESC "[i;3xm"-style without its final letter ("\x1b[1;33;"),
// bgSeq finishes it ("44m"). Out-of-range foregrounds give bright white,
// out-of-range backgrounds black; with ColourOn 0 the answer is always
// bright white on black.
void AnsiColour(const Door& d, int fg, int bg, std::string& fgSeq, std::string& bgSeq);
// The two sequences joined: one complete 10-character SGR sequence.
std::string AnsiColourSeq(const Door& d, int fg, int bg);

// Clears both screens to bright white on the given background and homes the
// cursor state. colour is folded into 0-7 in place (8-15, 16-23 and 24-31 lose
// their high part, 32 and above become 0, values below 8 stay).
void ClearScreen(Door& d, int& colour);
void ClearScreen(Door& d);  // on black

// count line breaks on both channels; the cursor row stops at 23.
void NewLines(Door& d, int count);

// Erases (row, col) to the end of its line in background bg on both channels.
void ClearToEol(Door& d, int row, int col, int bg);

}  // namespace galeview::doorkit
