// Decoding the sysop's keys: what a terminal sends, turned into the PC form
// the door kit reads (see sysop_console.h). No terminal I/O here, so every
// mapping can be tested on its own.
//
// Input arrives as "units", the values curses' wgetch delivers: a byte
// (0-255) or a curses key code (KEY_MIN and above) for a function key that
// the terminal description knows. Bytes are the terminal's UTF-8.
#pragma once

#include <string>
#include <vector>

namespace galeview::platform {

// The PC key of a curses key code, or "" when the door has no use for it.
std::string PcKeyForCursesCode(int code);

// The PC key for Alt held with a letter (either case), or "" for any other character.
std::string PcAltKey(int ch);

// Turns units that arrived together into PC keys, in order. Esc followed
// in the same burst by a letter is Alt with that letter; a lone Esc is Esc.
// Escape sequences the terminal description did not turn into key codes are
// decoded from a table of common ones or dropped whole. A UTF-8 character
// becomes its code page 437 byte when the code page has it (upper half only),
// otherwise it is dropped; a byte that cannot start UTF-8 is taken as an
// 8-bit meta key. Unknown keys are dropped.
std::vector<std::string> DecodeSysopKeys(const std::vector<int>& units);

}  // namespace galeview::platform
