// The door's one input routine and its small helpers.
//
// InputField reads the caller's line and the sysop's keyboard as one typist,
// echoes, wraps long lines, enforces a length and a time-out, runs the time
// checks, refreshes the status line every 30 seconds, watches the carrier and
// dispatches the sysop's hot keys. The answer is left in d.in.LastKey: the
// typed text, "UP", "DOWN", "LEFT", "RIGHT", "-1" on a time-out, or EscChar
// when the sysop's Esc ends a chat.
//
// It never spins: a pass that finds no key blocks in Door::waitForInput until
// input may have arrived or the next deadline (the next whole second of the
// clock, which also serves the time-out, or the caller's escape timer).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/door.h"

namespace galeview::doorkit {

struct InputArgs {
    int maxLen = 0;             // longest answer, wrapped lines included; 0 or less: no limit
    std::int32_t timeout = 0;   // seconds until the answer is "-1"; 0: never; the sign is ignored
    int echoFg = 15;            // colour of the echoed text
    int echoBg = 0;
    int autoReturn = 0;         // 1: the answer ends by itself at maxLen; else a full field rings
    std::string prompt{};       // printed first, with colour markup
    int promptFg = 15;
    int promptBg = 0;
    int promptRow = 0;          // 0: the current row
    int promptCol = 0;          // 0: the current column
    int echo = 1;               // 1: typed characters are shown on both screens
    // Nothing is printed first, not even the cursor's place: a key read again
    // at a prompt already on the screen, so that a caller's stream of keys
    // that mean nothing there gets no stream of redraws back.
    bool promptShown = false;
};

// At most this many lines wrap within one answer. When a 21st line would
// wrap, the answer is complete as if Enter had been pressed: the text typed so
// far (all of it) is the answer. This keeps a chat line or an unlimited answer
// bounded without ringing at a caller who is only typing on.
inline constexpr int kMaxWrappedLines = 20;

// An answer the caller saw typed (echoed) that ends by itself at its length
// leaves behind the Enter a typist adds out of habit. That Enter belongs to
// the answer, not to the next input: it is dropped when it is the next
// input's first key and it came within kOwnEnterMs of the answer's last key,
// or had already been received before the next prompt went out. Telnet
// clients send each key in a packet of its own, so the Enter may come in the
// same read as the answer or in a later one. Only one Enter is taken so; an
// Enter after that window, or after a key that was not echoed (a menu's hot
// key, a page break), is the next input's.
inline constexpr std::int64_t kOwnEnterMs = 500;

void InputField(Door& d, const InputArgs& a);

// The code of a key: its first two bytes (padded with zeros), first byte low.
// A character gives its code, NUL + scan code gives scan code x 256.
// Sets and returns d.in.LastKeyCode.
std::int16_t KeyCode(Door& d, std::string_view key);

// The local extended keys the hot-key table knows.
enum HotKeyCode : std::uint16_t {
    kKeyUp = 0x4800, kKeyDown = 0x5000, kKeyLeft = 0x4B00, kKeyRight = 0x4D00,
    kKeyHome = 0x4700, kKeyPgUp = 0x4900, kKeyPgDn = 0x5100, kKeyIns = 0x5200,
    kKeyDel = 0x5300, kKeyEsc = 27, kKeyF3 = 0x3D00, kKeyF4 = 0x3E00,
    kKeyF5 = 0x3F00, kKeyF7 = 0x4100, kKeyF8 = 0x4200, kKeyF9 = 0x4300,
    kKeyF10 = 0x4400, kKeyAltX = 0x2D00, kKeyAltN = 0x3100,
};

// Seconds since midnight.
std::int32_t ClockSeconds(const Door& d);

// The caller hung up: says so on the local screen and ends the session
// without the farewell. Never returns.
[[noreturn]] void CarrierLost(Door& d);

// Moves the local cursor one cell back (from column 1 to the end of the row
// above; the top-left cell stays), blanks that cell and stores its position
// in row and col.
void LocalBackspace(Door& d, int& row, int& col);

}  // namespace galeview::doorkit
