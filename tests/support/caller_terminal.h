// The caller's terminal in tests: an independent emulator (libvterm) that
// renders the bytes the door sent to the caller as an 80x25 screen of code
// page 437 characters and PC colours, so tests assert what a caller sees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace galeview::testing {

struct TermCell {
    std::uint8_t ch = ' ';  // code page 437 byte of the glyph shown
    int fg = 7;             // PC colour number 0-15 (bold maps 0-7 to 8-15)
    int bg = 0;             // 0-7
    bool blink = false;
};

class CallerTerminal {
public:
    // What the bytes on the line are: code page 437 (an ANSI-BBS terminal),
    // or UTF-8 (a terminal of today, for a door sending --charset utf8).
    // Either way the ANSI-BBS meanings of the sequences are kept.
    enum class Encoding { Cp437, Utf8 };

    CallerTerminal(int rows = 25, int cols = 80, Encoding encoding = Encoding::Cp437);
    ~CallerTerminal();
    CallerTerminal(const CallerTerminal&) = delete;
    CallerTerminal& operator=(const CallerTerminal&) = delete;

    // Off: ESC [ 2 J leaves the cursor where it was, as xterm-class
    // terminals (and libvterm itself) do; on (the default): it homes too.
    void setHomeOnClear(bool on);

    // Feeds bytes as the caller's terminal receives them (CP437).
    void feed(std::string_view bytes);

    TermCell cell(int row, int col) const;   // 1-based
    char32_t glyph(int row, int col) const;  // the Unicode character shown there (0: none)
    std::string rowText(int row) const;      // CP437 bytes, trailing blanks kept
    int cursorRow() const;                   // 1-based
    int cursorCol() const;
    // 25 text rows plus a colour map, for failure messages.
    std::string dump() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace galeview::testing
