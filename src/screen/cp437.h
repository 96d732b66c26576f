// Code page 437, the PC's character set: every byte is a glyph.
#pragma once

#include <cstdint>
#include <string>

namespace galeview::screen {

// The Unicode character that shows byte b (0x00-0x1F and 0x7F as their PC pictures).
char32_t Cp437ToUnicode(std::uint8_t b);
// The byte that shows u, or -1 when code page 437 has no such glyph.
int UnicodeToCp437(char32_t u);
// u encoded as UTF-8.
std::string Utf8(char32_t u);

}  // namespace galeview::screen
