#include "platform/numbers.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace galeview::platform {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

double readRadix(std::string_view t, std::size_t i, int radix) {
    double v = 0;
    for (; i < t.size(); ++i) {
        int d;
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
        if (isDigit(c)) d = c - '0';
        else if (radix == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        if (d >= radix) break;
        v = v * radix + d;
    }
    return v;
}

}  // namespace

double ReadNumber(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n')) ++i;
    if (i + 1 < t.size() && t[i] == '&') {
        char k = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i + 1])));
        if (k == 'H') return readRadix(t, i + 2, 16);
        if (k == 'O') return readRadix(t, i + 2, 8);
    }
    std::string num;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) num += t[i++];
    bool digits = false;
    while (i < t.size() && isDigit(t[i])) { num += t[i++]; digits = true; }
    if (i < t.size() && t[i] == '.') {
        num += t[i++];
        while (i < t.size() && isDigit(t[i])) { num += t[i++]; digits = true; }
    }
    if (!digits) return 0.0;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) exp += t[j++];
        bool expDigits = false;
        while (j < t.size() && isDigit(t[j])) { exp += t[j++]; expDigits = true; }
        if (expDigits) num += exp;
    }
    double v = std::strtod(num.c_str(), nullptr);
    if (!std::isfinite(v)) return v > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    return v;
}

double RoundHalfEven(double v) { return std::nearbyint(v); }  // default rounding mode: to nearest, ties to even

std::int16_t ToInt16Clamped(double v) {
    double r = RoundHalfEven(v);
    if (!(r >= -32768.0)) return -32768;
    if (r > 32767.0) return 32767;
    return static_cast<std::int16_t>(r);
}

std::int32_t ToInt32Clamped(double v) {
    double r = RoundHalfEven(v);
    if (!(r >= -2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    if (r > 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

std::string IntText(long long v) {
    return v < 0 ? std::to_string(v) : " " + std::to_string(v);
}

}  // namespace galeview::platform
