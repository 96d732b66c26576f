#include "platform/posix/sysop_keys.h"

#define NCURSES_NOMACROS 1
#include <curses.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "screen/cp437.h"

namespace galeview::platform {

namespace {

// Scan codes of the PC keyboard for the keys the door acts on.
enum Scan : unsigned char {
    kF1 = 59, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
    kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77,
    kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83,
};

std::string Extended(unsigned char scan) { return std::string(1, '\0') + static_cast<char>(scan); }

struct CodeKey {
    int code;
    unsigned char scan;  // 0: a one-byte key, given in `byte`
    char byte;
};

// Curses key codes to PC keys. The keypad's corner keys stand for the
// cursor keys printed on them; Find and Select are what some terminals call
// the Home and End keys of their editing block.
constexpr auto kCursesKeys = std::to_array<CodeKey>({
    {KEY_UP, kUp, 0},         {KEY_DOWN, kDown, 0},    {KEY_LEFT, kLeft, 0},  {KEY_RIGHT, kRight, 0},
    {KEY_HOME, kHome, 0},     {KEY_END, kEnd, 0},      {KEY_PPAGE, kPgUp, 0}, {KEY_NPAGE, kPgDn, 0},
    {KEY_IC, kIns, 0},        {KEY_DC, kDel, 0},       {KEY_A1, kHome, 0},    {KEY_A3, kPgUp, 0},
    {KEY_C1, kEnd, 0},        {KEY_C3, kPgDn, 0},      {KEY_FIND, kHome, 0},  {KEY_SELECT, kEnd, 0},
    {KEY_BACKSPACE, 0, '\b'}, {KEY_ENTER, 0, '\r'},    {KEY_F(1), kF1, 0},    {KEY_F(2), kF2, 0},
    {KEY_F(3), kF3, 0},       {KEY_F(4), kF4, 0},      {KEY_F(5), kF5, 0},    {KEY_F(6), kF6, 0},
    {KEY_F(7), kF7, 0},       {KEY_F(8), kF8, 0},      {KEY_F(9), kF9, 0},    {KEY_F(10), kF10, 0},
});

// PC scan codes of the letter keys, A to Z.
constexpr std::array<unsigned char, 26> kLetterScan = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N-Z
};

// Escape sequences of common terminals (xterm, VT220, the Linux console),
// for keys the terminal description lacks; the text after the Esc.
struct SeqKey {
    std::string_view seq;
    unsigned char scan;
    char byte;
};
constexpr auto kSequences = std::to_array<SeqKey>({
    {"[A", kUp, 0},    {"[B", kDown, 0},  {"[C", kRight, 0}, {"[D", kLeft, 0},  {"[H", kHome, 0},
    {"[F", kEnd, 0},   {"OA", kUp, 0},    {"OB", kDown, 0},  {"OC", kRight, 0}, {"OD", kLeft, 0},
    {"OH", kHome, 0},  {"OF", kEnd, 0},   {"OM", 0, '\r'},   {"OP", kF1, 0},    {"OQ", kF2, 0},
    {"OR", kF3, 0},    {"OS", kF4, 0},    {"[1~", kHome, 0}, {"[2~", kIns, 0},  {"[3~", kDel, 0},
    {"[4~", kEnd, 0},  {"[5~", kPgUp, 0}, {"[6~", kPgDn, 0}, {"[7~", kHome, 0}, {"[8~", kEnd, 0},
    {"[11~", kF1, 0},  {"[12~", kF2, 0},  {"[13~", kF3, 0},  {"[14~", kF4, 0},  {"[15~", kF5, 0},
    {"[17~", kF6, 0},  {"[18~", kF7, 0},  {"[19~", kF8, 0},  {"[20~", kF9, 0},  {"[21~", kF10, 0},
    {"[[A", kF1, 0},   {"[[B", kF2, 0},   {"[[C", kF3, 0},   {"[[D", kF4, 0},   {"[[E", kF5, 0},
});

std::string KeyOf(unsigned char scan, char byte) { return scan ? Extended(scan) : std::string(1, byte); }

// The PC key of a single ASCII byte. Enter sends CR (LF too on some
// terminals), Backspace sends DEL or BS; NUL has no one-byte PC form.
std::string PcKeyForByte(int b) {
    switch (b) {
        case 0: return {};
        case '\n':
        case '\r': return "\r";
        case 0x7F:
        case '\b': return "\b";
        default: return std::string(1, static_cast<char>(b));
    }
}

bool IsByte(int u) { return u >= 0 && u < 256; }
bool IsContinuation(int u) { return u >= 0x80 && u <= 0xBF; }

// Decodes the UTF-8 character starting at units[i]; returns its length, or 0
// when the bytes there are not a valid, complete character.
std::size_t DecodeUtf8(const std::vector<int>& units, std::size_t i, char32_t& out) {
    const int lead = units[i];
    std::size_t len;
    char32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2, cp = static_cast<char32_t>(lead & 0x1F);
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3, cp = static_cast<char32_t>(lead & 0x0F);
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4, cp = static_cast<char32_t>(lead & 0x07);
    } else {
        return 0;
    }
    if (i + len > units.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if (!IsContinuation(units[i + k])) return 0;
        cp = (cp << 6) | static_cast<char32_t>(units[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    out = cp;
    return len;
}

// Length of the escape sequence whose introducer ('[' or 'O') is at
// units[i], or 0 when no complete sequence is there. CSI: parameter and
// intermediate bytes, then one final byte (the Linux console's function keys
// add a second '['); SS3: one final byte. Bounded, so a stream of parameter
// bytes cannot swallow the keys after it.
std::size_t SequenceLength(const std::vector<int>& units, std::size_t i) {
    constexpr std::size_t kMaxSequence = 16;
    const auto final_at = [&](std::size_t k) { return k < units.size() && units[k] >= 0x40 && units[k] <= 0x7E; };
    if (units[i] == 'O') return final_at(i + 1) ? 2 : 0;
    std::size_t k = i + 1;
    if (k < units.size() && units[k] == '[') return final_at(k + 1) ? 3 : 0;
    while (k < units.size() && k - i < kMaxSequence && units[k] >= 0x20 && units[k] <= 0x3F) ++k;
    return final_at(k) ? k - i + 1 : 0;
}

std::string PcKeyForSequence(const std::vector<int>& units, std::size_t i, std::size_t len) {
    std::string seq;
    for (std::size_t k = 0; k < len; ++k) seq += static_cast<char>(units[i + k]);
    for (const auto& s : kSequences)
        if (s.seq == seq) return KeyOf(s.scan, s.byte);
    return {};
}

bool IsLetter(int u) { return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'); }

}  // namespace

std::string PcKeyForCursesCode(int code) {
    for (const auto& k : kCursesKeys)
        if (k.code == code) return KeyOf(k.scan, k.byte);
    return {};
}

std::string PcAltKey(int ch) {
    if (!IsLetter(ch)) return {};
    const int index = (ch | 0x20) - 'a';
    return Extended(kLetterScan[static_cast<std::size_t>(index)]);
}

std::vector<std::string> DecodeSysopKeys(const std::vector<int>& units) {
    std::vector<std::string> keys;
    const auto emit = [&](std::string k) {
        if (!k.empty()) keys.push_back(std::move(k));
    };
    std::size_t i = 0;
    while (i < units.size()) {
        const int u = units[i];
        if (!IsByte(u)) {
            emit(PcKeyForCursesCode(u));
            ++i;
        } else if (u == 0x1B) {
            const bool more = i + 1 < units.size();
            const int next = more ? units[i + 1] : -1;
            if (next == '[' || next == 'O') {
                if (const std::size_t len = SequenceLength(units, i + 1)) {
                    emit(PcKeyForSequence(units, i + 1, len));
                    i += 1 + len;
                    continue;
                }
            }
            if (IsLetter(next)) {
                emit(PcAltKey(next));
                i += 2;
            } else if (next >= 0x20 && next < 0x7F) {
                i += 2;  // Alt with a key the door has no use for
            } else {
                emit("\x1b");  // alone, or before a key of its own
                ++i;
            }
        } else if (u < 0x80) {
            emit(PcKeyForByte(u));
            ++i;
        } else {
            char32_t cp = 0;
            if (const std::size_t len = DecodeUtf8(units, i, cp)) {
                const int b = screen::UnicodeToCp437(cp);
                if (b >= 0x80) emit(std::string(1, static_cast<char>(b)));
                i += len;
            } else {
                emit(PcAltKey(u & 0x7F));  // a terminal that sets the 8th bit for Alt
                ++i;
            }
        }
    }
    return keys;
}

}  // namespace galeview::platform
