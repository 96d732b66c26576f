#include "doorkit/output.h"

#include <array>

#include "doorkit/markup.h"
#include "doorkit/status_line.h"

namespace galeview::doorkit {

namespace {

// Foreground sequences by colour number, without the leading ESC.
constexpr std::array<const char*, 16> kForeground = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;",
};
// Background sequences by colour number; only 1-7 are backgrounds, the rest is black.
constexpr std::array<const char*, 8> kBackground = {
    "40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m",
};

}  // namespace

void AnsiColour(const Door& d, int fg, int bg, std::string& fgSeq, std::string& bgSeq) {
    if (d.session.ColourOn == 0) {
        fgSeq = d.con.EscChar + kForeground[15];
        bgSeq = kBackground[0];
        return;
    }
    fgSeq = d.con.EscChar + (fg >= 0 && fg <= 15 ? kForeground[fg] : kForeground[15]);
    bgSeq = (bg >= 1 && bg <= 7) ? kBackground[bg] : kBackground[0];
}

std::string AnsiColourSeq(const Door& d, int fg, int bg) {
    std::string f, b;
    AnsiColour(d, fg, bg, f, b);
    return f + b;
}

void ClearScreen(Door& d, int& colour) {
    d.con.CursorRow = 1;
    d.con.CursorCol = 1;
    if (colour >= 8 && colour <= 15) colour -= 8;
    else if (colour >= 16 && colour <= 23) colour -= 16;
    else if (colour >= 24 && colour <= 31) colour -= 24;
    else if (colour >= 32) colour = 0;

    const std::string s = AnsiColourSeq(d, 15, colour) + d.con.EscChar + "[2J";
    const bool ansi = d.session.AnsiOn == -1;
    // Many caller terminals (xterm and its kin, most telnet clients) leave the
    // cursor where it was on ESC[2J; the home sequence after it puts theirs at
    // 1,1 where the kit's cursor state now is. The local screen homes by itself.
    if (d.remoteOn()) d.sendRemote(ansi ? s + d.con.EscChar + "[H" : std::string(1, '\x0c'));
    if (d.localOn()) {
        if (ansi) {
            d.writeLocal(1, 1, s + "\r\n");
        } else {
            const int bg = colour >= 1 && colour <= 7 ? colour : 0;
            d.screen.clear(d.screen.windowTop(), 1, d.screen.windowBottom(), screen::kScreenCols,
                           static_cast<std::uint8_t>(bg << 4 | 15));
            d.screen.setCursor(1, 1);
        }
        StatusLine(d);
    }
}

void ClearScreen(Door& d) {
    int black = 0;
    ClearScreen(d, black);
}

void NewLines(Door& d, int count) {
    if (count < 1) return;
    for (int i = 0; i < count; ++i) {
        d.sendRemote(d.con.CrLf);
        if (d.localOn()) {
            d.screen.teletype('\r');
            d.screen.teletype('\n');
        }
        if (++d.con.CursorRow > 23) {
            // The caller's screen scrolled one line further than the kit's row
            // count shows, unless the break came from the caller's own Enter.
            if (d.in.LastKey != "\r") d.sendRemote(d.con.CrLf);
            d.con.CursorRow = 23;
        }
    }
    d.con.CursorCol = 1;
}

void ClearToEol(Door& d, int row, int col, int bg) {
    if (row < 1 || row > 23 || col < 1 || col > 80) return;
    const std::string s = AnsiColourSeq(d, 15, bg) + d.con.EscChar + "[0K";
    MarkupArgs at{.fg = 0, .bg = 0, .markup = 0};
    // No line break after it locally: on row 23 it would scroll the sysop's
    // text area away from what the caller sees.
    if (d.localOn()) d.writeLocal(row, col, s);
    if (d.remoteOn()) {
        at.row = row;
        at.col = col;
        PrintMarkup(d, std::string_view{}, at);
        d.sendRemote(s);
    }
    at.row = d.con.CursorRow;
    at.col = d.con.CursorCol;
    PrintMarkup(d, std::string_view{}, at);
    d.screen.setCursor(d.con.CursorRow, d.con.CursorCol);
}

}  // namespace galeview::doorkit
