// The sysop's keys and screen on the Win32 console, as pure functions: a
// console key event turned into the PC key the door kit reads (see
// sysop_console.h), and a text-screen cell turned into a console cell. No
// console I/O here, so every mapping can be tested on its own.
#pragma once

#include <windows.h>

#include <string>

#include "screen/text_screen.h"

namespace galeview::platform::windows {

// The PC key of a console key event, or "" when the door has no use for it
// (a key release, a lone Shift, Alt with a key that is not a letter). The
// Win32 console already reports what a PC keyboard does: a character, or
// for the extended keys a virtual key, which is mapped to its PC scan code.
// Alt with a letter is its Alt key; AltGr (Ctrl and Alt together) gives the
// character it types. Characters outside code page 437 are dropped.
std::string PcKeyForConsoleKey(const KEY_EVENT_RECORD& key);

// The console cell that shows a screen cell: its code page 437 glyph as
// Unicode, and its PC attribute, which the console's colour bits share
// (the blink bit shows as a bright background, as on a PC with blink off).
CHAR_INFO ConsoleCell(screen::Cell c);

}  // namespace galeview::platform::windows
