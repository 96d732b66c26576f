#include "doorkit/markup.h"

#include <algorithm>
#include <cctype>

#include "doorkit/output.h"

namespace galeview::doorkit {

// Provisional: prints the text in its base colour; markup colouring is not interpreted yet.
void PrintMarkup(Door& d, std::string& text, const MarkupArgs& a) {
    if (a.row != 0) d.con.CursorRow = a.row;
    if (a.col != 0) d.con.CursorCol = a.col;
    if (a.caseChange == 1)
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    else if (a.caseChange == -1)
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string s = AnsiColourSeq(d, a.fg, a.bg) + text;
    std::string p = text;
    d.con.CursorRow = std::clamp(d.con.CursorRow, 1, 23);
    d.con.CursorCol = std::clamp(d.con.CursorCol, 1, 80);
    if (a.centre == 1 && p.size() < 81) {
        int pad = 80 - static_cast<int>(p.size());
        d.con.CursorCol = pad > 1 ? pad / 2 : 1;
    }
    std::string o;
    if (d.session.AnsiOn == -1) {
        o = d.con.EscChar + "[" + std::to_string(d.con.CursorRow) + ";" + std::to_string(d.con.CursorCol) + "f" +
            (d.session.ColourOn == -1 ? s : p) + d.con.EscChar + "[0m";
    } else {
        o = p;
    }
    d.writeLocal(d.con.CursorRow, d.con.CursorCol, o);
    if (d.remoteOn()) d.sendRemote(a.bell != 0 ? o + '\x07' : o);
    d.con.CursorCol = std::min(80, d.con.CursorCol + static_cast<int>(p.size()));
    if (a.newline != 0) NewLines(d, 1);
    d.screen.setAttribute(0x0F);
    d.con.MarkupOff = 0;
}

void PrintMarkup(Door& d, std::string_view text, const MarkupArgs& a) {
    std::string copy(text);
    PrintMarkup(d, copy, a);
}

}  // namespace galeview::doorkit
