// Reading what the caller was sent as text, for assertions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace galeview::testing {

// The bytes as the caller reads them in order: CSI sequences (cursor
// placing, colours) and bells taken out.
inline std::string PlainText(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            i += 2;
            while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e)) ++i;
            continue;
        }
        if (c == '\x07') continue;
        out += c;
    }
    return out;
}

// How often needle stands in hay (overlaps counted).
inline std::size_t CountOf(std::string_view hay, std::string_view needle) {
    std::size_t n = 0;
    for (auto p = hay.find(needle); p != std::string_view::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

}  // namespace galeview::testing
