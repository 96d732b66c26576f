/*
 * Converts between text, reals and the fixed-size integers of the door. ReadNumber collects the
 * accepted characters and leaves the decimal conversion to strtod, or goes to readRadix for "&H"
 * and "&O". The integer stores share RoundHalfEven and differ in what they do with a value out of
 * range: clamp it or return nothing. IntText and NumberText go the other way and produce the
 * printed form.
 */
#include "base/numbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace galeview::base {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

double clampFinite(double v) {
    // A number too large for a double, such as 1E999, becomes the largest finite one, so callers
    // of ReadNumber get no infinity.
    if (!std::isfinite(v)) return v > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    return v;
}

double readRadix(std::string_view t, std::size_t i, int radix) {
    double v = 0;
    for (; i < t.size(); ++i) {
        int d;
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
        if (isDigit(c)) d = c - '0';
        else if (radix == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        // Ends an octal number at an 8 or 9: "&O18" reads as 1.
        if (d >= radix) break;
        v = v * radix + d;
    }
    return clampFinite(v);
}

}  // namespace

double ReadNumber(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n')) ++i;
    // The prefix must come before any sign, so "-&H10" reads as 0, while "&HFF" reads as 255.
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
    // A lone sign or point is no number.
    if (!digits) return 0.0;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) exp += t[j++];
        bool expDigits = false;
        while (j < t.size() && isDigit(t[j])) { exp += t[j++]; expDigits = true; }
        // An exponent counts only when it has digits, so "5E" reads as 5. D is rewritten as e, the
        // letter strtod knows.
        if (expDigits) num += exp;
    }
    return clampFinite(std::strtod(num.c_str(), nullptr));
}

double RoundHalfEven(double v) { return std::nearbyint(v); }  // default rounding mode: to nearest, ties to even

std::int16_t ToInt16Clamped(double v) {
    double r = RoundHalfEven(v);
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here
    // and gives the lowest value.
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

std::optional<std::int16_t> ToInt16IfFits(double v) {
    double r = RoundHalfEven(v);
    // NaN fails this test too and gives nothing.
    if (!(r >= -32768.0 && r <= 32767.0)) return std::nullopt;
    return static_cast<std::int16_t>(r);
}

std::int16_t WrapInt16(long long v) {
    // For example, 70000 becomes 4464 and 40000 becomes -25536.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned long long>(v) & 0xFFFFu));
}

float ToReal32(double v) { return static_cast<float>(v); }

std::string IntText(long long v) {
    return v < 0 ? std::to_string(v) : " " + std::to_string(v);
}

std::string NumberText(float v) {
    const std::string sign = std::signbit(v) && v != 0.0f ? "-" : " ";
    if (v == 0.0f) return " 0";
    if (!std::isfinite(v)) return sign + (std::isnan(v) ? "NAN" : "INF");  // never stored by the door itself

    // "%.6e" rounds the exact value to 7 significant digits: d.ddddddE+xx.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6e", std::fabs(static_cast<double>(v)));
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (isDigit(*p)) digits += *p;
    const int exp = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    // The value is 0.d1d2...dn * 10^(exp + 1).
    const int n = static_cast<int>(digits.size());
    // 743.7716 has n = 7 and exp = 2, so 4 places; 90 has the single digit 9 and exp = 1, so -1,
    // meaning a zero must be added before the point.
    const int placesAfterPoint = n - 1 - exp;
    std::string out = sign;
    // 7.629395E-06 would need 12 places and 1E+07 has exp = 7, so both take the exponent form
    // below.
    if (exp <= 6 && placesAfterPoint <= 7) {
        if (exp >= 0) {
            const auto whole = static_cast<std::size_t>(exp + 1);
            if (digits.size() <= whole) {
                out += digits + std::string(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole) + "." + digits.substr(whole);
            }
        } else {
            // No zero is printed before the point: .05 has exp = -2 and gets one zero after it.
            out += "." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (n > 1) out += "." + digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "E%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    return out + e;
}

}  // namespace galeview::base
