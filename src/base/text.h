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

}  // namespace galeview::base
