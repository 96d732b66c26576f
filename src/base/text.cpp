/*
 * Byte-wise string helpers that return new strings, plus an escaper that decodes UTF-8 by hand to
 * decide what may be shown as it is. Case and blank tests compare plain byte values, so the locale
 * plays no part. The escaper walks its input once, at each position either copying a whole
 * character or escaping one byte and trying again at the next.
 */
#include "base/text.h"

#include <cstdint>

namespace galeview::base {

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string TrimLeft(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string ShownSafely(std::string_view s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    auto escape = [&](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The length of a whole UTF-8 character starting here (0: none).
        std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // A character cut off by the end of the text counts as none, which also keeps the loop
        // below inside the text.
        if (len == 0 || i + len > s.size()) len = 0;
        std::uint32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; k < len; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) {
                len = 0;
                break;
            }
            // The bytes E2 82 AC build up 2, then 0x82, then 0x20AC.
            cp = (cp << 6) | (t & 0x3F);
        }
        // Two-byte overlong forms need no test here: the lead bytes C0 and C1 already gave length
        // 0.
        const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
        if (len == 0 || overlong || cp < 0xA0 || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Only the lead byte is escaped: C2 9B decodes to 0x9B, below 0xA0, so C2 is escaped
            // now and 9B on the next turn as a stray byte.
            escape(c);
            ++i;
            continue;
        }
        out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

}  // namespace galeview::base
