// Text functions of the door's runtime: letter case and blank trimming.
//
// Only the ASCII letters change case and only blanks are trimmed, whatever
// the locale: every other byte is a code page 437 glyph and stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace galeview::base {

std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string Trim(std::string_view s);

// Text from outside (a drop file, a configuration, the command line) as it
// may be printed on the sysop's terminal: every control byte and every code
// a terminal would act on (C0, DEL, the C1 codes 0x80-0x9F as bytes or as
// UTF-8) and every byte of no whole UTF-8 character shown escaped, as \x1B.
// Printable ASCII and whole UTF-8 characters from U+00A0 on stay as they are.
std::string ShownSafely(std::string_view s);

}  // namespace galeview::base
