#include "doorkit/markup.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "base/text.h"
#include "doorkit/output.h"

namespace galeview::doorkit {

namespace {

// The marker characters and the colour of the text between a pair of each.
constexpr std::string_view kMarkers = "@^|{}~`";
constexpr std::array<int, 7> kMarkerColour = {11, 12, 13, 14, 15, 9, 10};

int markerIndex(char c) {
    const auto at = kMarkers.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}
bool isMarker(char c) { return markerIndex(c) >= 0; }
bool isModifier(char c) { return c == '*' || c == '%'; }


// The colour prefix of a part, made blinking: a bright colour keeps its bold
// sequence in front and gets a blinking copy after it (the 13th character,
// the copy's intensity digit, becomes 5); a dark one has its own intensity
// digit (the 3rd character) replaced by 5.
std::string blinking(std::string prefix, int colour) {
    if (colour > 7) {
        prefix += prefix;
        if (prefix.size() >= 13) prefix[12] = '5';
    } else if (prefix.size() >= 3) {
        prefix[2] = '5';
    }
    return prefix;
}

// Takes the modifier codes out of the plain form: a "%*" or "*%" pair, then
// a single "*" or "%", each only when a marker follows. One pass from the
// left; what lies left of the pass is never looked at again.
std::string withoutModifiers(std::string_view p) {
    std::string out;
    out.reserve(p.size());
    std::size_t d = 0;
    while (d < p.size()) {
        if (p.size() - d >= 3 && ((p[d] == '%' && p[d + 1] == '*') || (p[d] == '*' && p[d + 1] == '%')) &&
            isMarker(p[d + 2]))
            d += 3;
        if (p.size() - d >= 2 && isModifier(p[d]) && isMarker(p[d + 1])) d += 2;
        if (d < p.size()) out += p[d++];
    }
    return out;
}

// Colours the marked parts of s. Each pair of one marker becomes
//   ESC[0m <marker colour> inner ESC[0m <base colour> rest
// with the modifiers in front of the opening marker dropped, and the scan
// goes on from the opening marker, so the inner part and everything after it
// are scanned again (nested markers are coloured too).
//
// Everything left of the scan point is final, so it is kept in `head`; the
// rest of s is kept reversed in `tail` (its next character at the back), so
// that stepping on and rewriting at the scan point cost only the distance to
// the closing marker. Every pair turns two markers into sequences that hold
// none, so the work is bounded by the text's length.
//
// removed[k] counts how many occurrences of marker k leave the plain form.
std::string colourMarkedParts(const Door& d, const std::string& s, const MarkupArgs& a,
                              std::array<std::size_t, 7>& removed) {
    const std::string reset = d.con.EscChar + "[0m";
    std::string base = AnsiColourSeq(d, a.fg, a.bg);
    if (a.blink != 0) base = blinking(base, a.fg);
    const std::string closing = reset + base;
    const std::string closingReversed(closing.rbegin(), closing.rend());

    // Each pair uses up two of the markers the text came with. The sequences
    // put in hold none, so this only bites if EscChar were ever given a
    // marker character: then the colouring stops instead of feeding itself.
    std::size_t markersLeft = static_cast<std::size_t>(std::count_if(s.begin(), s.end(), isMarker));

    std::string head;
    head.reserve(s.size() * 2);
    std::string tail(s.rbegin(), s.rend());
    while (!tail.empty()) {
        const char m = tail.back();
        const int k = markersLeft >= 2 ? markerIndex(m) : -1;
        // The partner is the next occurrence of m, nearest the back of tail.
        const std::size_t partner = k < 0 || tail.size() < 2 ? std::string::npos : tail.rfind(m, tail.size() - 2);
        if (partner == std::string::npos) {  // not a marker, or a lone one: it stays as text
            head += m;
            tail.pop_back();
            continue;
        }
        removed[static_cast<std::size_t>(k)] += 2;
        markersLeft -= 2;

        int colour = kMarkerColour[static_cast<std::size_t>(k)];
        bool blinkPart = false;
        std::size_t drop = 0;  // modifier characters in front of the marker
        const std::size_t h = head.size();
        if (h >= 2 && ((head[h - 2] == '%' && head[h - 1] == '*') || (head[h - 2] == '*' && head[h - 1] == '%'))) {
            drop = 2;
            colour -= 8;
            blinkPart = true;
        } else if (h >= 1 && head[h - 1] == '*') {
            drop = 1;
            colour -= 8;
        } else if (h >= 1 && head[h - 1] == '%') {
            drop = 1;
            blinkPart = true;
        }
        std::string opening = AnsiColourSeq(d, colour, a.bg);
        if (blinkPart) opening = blinking(opening, colour);

        head.resize(h - drop);
        head += reset;
        tail.replace(partner, 1, closingReversed);
        tail.pop_back();  // the opening marker
        tail.append(opening.rbegin(), opening.rend());
    }
    return head;
}

// Drops the first removed[k] occurrences of each marker k.
std::string withoutPairedMarkers(std::string_view p, std::array<std::size_t, 7> removed) {
    std::string out;
    out.reserve(p.size());
    for (char c : p) {
        const int k = markerIndex(c);
        if (k >= 0 && removed[static_cast<std::size_t>(k)] > 0) {
            --removed[static_cast<std::size_t>(k)];
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

MarkupForms RenderMarkup(const Door& d, std::string_view text, const MarkupArgs& a, bool markupOff) {
    const std::string prefix = AnsiColourSeq(d, a.fg, a.bg);
    std::string s = (a.blink != 0 ? blinking(prefix, a.fg) : prefix) + std::string(text);
    std::string p(text);
    if (a.markup != 0) {
        if (p.find_first_of("*%") != std::string::npos) p = withoutModifiers(p);
        if (!markupOff) {
            std::array<std::size_t, 7> removed{};
            s = colourMarkedParts(d, s, a, removed);
            p = withoutPairedMarkers(p, removed);
        }
    }
    return {std::move(s), std::move(p)};
}

void PrintMarkup(Door& d, std::string& text, const MarkupArgs& a) {
    auto& con = d.con;
    if (a.row != 0) con.CursorRow = a.row;
    if (a.col != 0) con.CursorCol = a.col;
    if (a.caseChange == 1) text = base::Upper(text);
    else if (a.caseChange == -1) text = base::Lower(text);

    const MarkupForms forms = RenderMarkup(d, text, a, con.MarkupOff != 0);
    const std::string& p = forms.plain;

    con.CursorRow = std::clamp(con.CursorRow, 1, 23);
    con.CursorCol = std::clamp(con.CursorCol, 1, 80);
    if (a.centre == 1 && p.size() < 81) {
        const int pad = 80 - static_cast<int>(p.size());
        con.CursorCol = pad > 1 ? pad / 2 : 1;
    }

    std::string o;
    if (d.session.AnsiOn == -1) {
        o = con.EscChar + "[" + std::to_string(con.CursorRow) + ";" + std::to_string(con.CursorCol) + "f";
        o += d.session.ColourOn == -1 ? forms.coloured : p;
        o += con.EscChar + "[0m";
    } else {
        o = p;
    }
    d.writeLocal(con.CursorRow, con.CursorCol, o);
    if (d.remoteOn()) {
        if (a.bell != 0) o += '\x07';
        d.sendRemote(o);
    }

    const std::size_t col = static_cast<std::size_t>(con.CursorCol) + p.size();
    con.CursorCol = col > 80 ? 80 : static_cast<int>(col);
    if (a.newline != 0) NewLines(d, 1);
    d.screen.setAttribute(0x0F);
    con.MarkupOff = 0;
}

void PrintMarkup(Door& d, std::string_view text, const MarkupArgs& a) {
    std::string copy(text);
    PrintMarkup(d, copy, a);
}

}  // namespace galeview::doorkit
