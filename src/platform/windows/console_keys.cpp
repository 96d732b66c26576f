#include "platform/windows/console_keys.h"

#include <array>
#include <cstdint>

#include "screen/cp437.h"

namespace galeview::platform::windows {
namespace {

// Scan codes of the PC keyboard for the keys the door acts on.
enum Scan : unsigned char {
    kF1 = 59, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
    kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77,
    kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83,
};

struct VirtualKey {
    WORD vk;
    unsigned char scan;
};
constexpr auto kExtendedKeys = std::to_array<VirtualKey>({
    {VK_F1, kF1},       {VK_F2, kF2},     {VK_F3, kF3},     {VK_F4, kF4},       {VK_F5, kF5},
    {VK_F6, kF6},       {VK_F7, kF7},     {VK_F8, kF8},     {VK_F9, kF9},       {VK_F10, kF10},
    {VK_HOME, kHome},   {VK_UP, kUp},     {VK_PRIOR, kPgUp}, {VK_LEFT, kLeft},  {VK_RIGHT, kRight},
    {VK_END, kEnd},     {VK_DOWN, kDown}, {VK_NEXT, kPgDn}, {VK_INSERT, kIns},  {VK_DELETE, kDel},
});

// PC scan codes of the letter keys, A to Z.
constexpr std::array<unsigned char, 26> kLetterScan = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A-M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N-Z
};

std::string Extended(unsigned char scan) { return std::string(1, '\0') + static_cast<char>(scan); }

}  // namespace

std::string PcKeyForConsoleKey(const KEY_EVENT_RECORD& key) {
    if (!key.bKeyDown) return {};
    const DWORD state = key.dwControlKeyState;
    const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    const wchar_t ch = key.uChar.UnicodeChar;
    if (alt && !ctrl) {
        // Alt with a letter, whatever character the layout would type.
        if (key.wVirtualKeyCode >= 'A' && key.wVirtualKeyCode <= 'Z')
            return Extended(kLetterScan[static_cast<std::size_t>(key.wVirtualKeyCode - 'A')]);
    }
    for (const auto& k : kExtendedKeys)
        if (k.vk == key.wVirtualKeyCode && (ch == 0 || k.vk >= VK_F1)) return Extended(k.scan);
    if (alt && !ctrl) return {};  // Alt with a key the door has no use for
    if (ch == 0) return {};       // Shift, Ctrl, Caps Lock and other keys of no character
    if (ch == '\n') return "\r";  // Ctrl-Enter
    if (ch < 0x80) return std::string(1, static_cast<char>(ch));
    const int b = screen::UnicodeToCp437(static_cast<char32_t>(ch));
    if (b < 0x80) return {};  // not in the code page's upper half
    return std::string(1, static_cast<char>(b));
}

CHAR_INFO ConsoleCell(screen::Cell c) {
    CHAR_INFO out{};
    out.Char.UnicodeChar = static_cast<wchar_t>(screen::Cp437ToUnicode(c.ch));
    out.Attributes = c.attr;
    return out;
}

}  // namespace galeview::platform::windows
