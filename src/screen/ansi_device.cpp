#include "screen/ansi_device.h"

#include <algorithm>
#include <iterator>

namespace galeview::screen {

int AnsiEvent::param(int i, int def) const {
    if (i >= count) return def;
    const int v = params[static_cast<std::size_t>(i)];
    return v <= 0 ? def : v;
}

// ---------------------------------------------------------------------------
// Parser. Each state is a list of (byte range, action, next state), searched
// in order; the first range holding the byte decides. The grammar is the
// ECMA-48 one cut down to what a PC console meets: ESC [ parameters
// (0x30-0x3F), intermediates (0x20-0x2F), a final byte (0x40-0x7E).

namespace {

enum class Action : std::uint8_t {
    Print,      // ground: a glyph
    Execute,    // ground: a control that acts
    Ignore,     // consumed, nothing to report
    EnterEsc,   // ESC: start a sequence (also restarts one in progress)
    EnterCsi,   // ESC [: clear the parameters
    Digit,      // a parameter digit
    Separator,  // ';'
    Private,    // a private marker or an intermediate: not a sequence this device knows
    Dispatch,   // the final byte of a CSI
    Reground,   // a byte that cannot continue the sequence: drop the sequence, take the byte afresh
};

using PState = AnsiParser::State;

struct Transition {
    std::uint8_t lo, hi;
    Action action;
    PState next;
};

// A byte of any value other than ESC that breaks a sequence is taken afresh
// in the ground state, so a cut-off sequence costs nothing but itself.
constexpr Transition kGround[] = {
    {0x1B, 0x1B, Action::EnterEsc, PState::Escape},
    {0x07, 0x0A, Action::Execute, PState::Ground},  // BEL, BS, TAB, LF
    {0x0D, 0x0D, Action::Execute, PState::Ground},  // CR
    {0x00, 0xFF, Action::Print, PState::Ground},
};
constexpr Transition kEscape[] = {
    {'[', '[', Action::EnterCsi, PState::CsiParam},
    {0x1B, 0x1B, Action::EnterEsc, PState::Escape},
    {0x20, 0x2F, Action::Ignore, PState::EscIntermediate},
    {0x30, 0x7E, Action::Ignore, PState::Ground},  // a two-byte escape: none is known here
    {0x00, 0xFF, Action::Reground, PState::Ground},
};
constexpr Transition kEscIntermediate[] = {
    {0x1B, 0x1B, Action::EnterEsc, PState::Escape},
    {0x20, 0x2F, Action::Ignore, PState::EscIntermediate},
    {0x30, 0x7E, Action::Ignore, PState::Ground},
    {0x00, 0xFF, Action::Reground, PState::Ground},
};
constexpr Transition kCsiParam[] = {
    {'0', '9', Action::Digit, PState::CsiParam},
    {';', ';', Action::Separator, PState::CsiParam},
    {':', ':', Action::Private, PState::CsiParam},
    {'<', '?', Action::Private, PState::CsiParam},
    {0x20, 0x2F, Action::Private, PState::CsiParam},
    {0x40, 0x7E, Action::Dispatch, PState::Ground},
    {0x1B, 0x1B, Action::EnterEsc, PState::Escape},
    {0x00, 0xFF, Action::Reground, PState::Ground},
};
// A sequence that grew too long: consumed up to its final byte, never acted on.
constexpr Transition kCsiIgnore[] = {
    {0x20, 0x3F, Action::Ignore, PState::CsiIgnore},
    {0x40, 0x7E, Action::Ignore, PState::Ground},
    {0x1B, 0x1B, Action::EnterEsc, PState::Escape},
    {0x00, 0xFF, Action::Reground, PState::Ground},
};

struct StateTable {
    const Transition* begin;
    const Transition* end;
};

template <std::size_t N>
constexpr StateTable Table(const Transition (&t)[N]) { return {t, t + N}; }

// Indexed by AnsiParser::State.
constexpr StateTable kStates[] = {
    Table(kGround), Table(kEscape), Table(kEscIntermediate), Table(kCsiParam), Table(kCsiIgnore),
};

const Transition& Lookup(PState s, std::uint8_t b) {
    const StateTable& t = kStates[static_cast<std::size_t>(s)];
    for (const Transition* p = t.begin; p != t.end; ++p)
        if (b >= p->lo && b <= p->hi) return *p;
    return t.end[-1];  // every table ends with a catch-all
}

}  // namespace

void AnsiParser::reset() {
    state_ = State::Ground;
    length_ = 0;
}

// The first parameter byte opens parameter 1 (until then there are none).
void AnsiParser::openParams() {
    if (csi_.count > 0) return;
    csi_.count = 1;
    csi_.params[0] = AnsiEvent::kMissing;
}

bool AnsiParser::push(std::uint8_t b, AnsiEvent& out) {
    if (state_ == State::CsiParam && ++length_ > kMaxSequence) state_ = State::CsiIgnore;
    for (;;) {
        const Transition& t = Lookup(state_, b);
        state_ = t.next;
        switch (t.action) {
            case Action::Print:
                out = AnsiEvent{};
                out.kind = AnsiEvent::Kind::Glyph;
                out.byte = b;
                return true;
            case Action::Execute:
                out = AnsiEvent{};
                out.kind = AnsiEvent::Kind::Control;
                out.byte = b;
                return true;
            case Action::Ignore:
            case Action::EnterEsc:
                return false;
            case Action::EnterCsi:
                csi_ = AnsiEvent{};
                csi_.kind = AnsiEvent::Kind::Csi;
                length_ = 0;
                return false;
            case Action::Digit: {
                openParams();
                if (csi_.count <= AnsiEvent::kMaxParams) {
                    auto& p = csi_.params[static_cast<std::size_t>(csi_.count - 1)];
                    const int v = (p < 0 ? 0 : p) * 10 + (b - '0');
                    p = static_cast<std::int16_t>(std::min(v, kMaxParamValue));
                }
                return false;
            }
            case Action::Separator:
                // Every ';' opens one more parameter, empty until a digit comes.
                // Past the limit the count stops one above it and the rest is dropped.
                openParams();
                if (csi_.count <= AnsiEvent::kMaxParams) {
                    ++csi_.count;
                    if (csi_.count <= AnsiEvent::kMaxParams)
                        csi_.params[static_cast<std::size_t>(csi_.count - 1)] = AnsiEvent::kMissing;
                }
                return false;
            case Action::Private:
                csi_.privateForm = true;
                return false;
            case Action::Dispatch:
                csi_.count = std::min(csi_.count, AnsiEvent::kMaxParams);
                csi_.final = static_cast<char>(b);
                out = csi_;
                return true;
            case Action::Reground:
                continue;  // state_ is Ground now; look the byte up there
        }
        return false;
    }
}

// ---------------------------------------------------------------------------
// Interpreter.

namespace {

// ANSI colour order (30-37, 40-47: black, red, green, yellow, blue, magenta,
// cyan, white) to the PC's colour numbers.
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kTabWidth = 8;

// What the device remembers between sequences.
struct Registers {
    int savedRow = 1, savedCol = 1;
    // The colours as SGR sets them, before reverse video swaps them, and the
    // attribute last put on the screen from them. When the screen's attribute
    // no longer matches (the door set a colour directly) the screen's value
    // is taken as the new starting point.
    std::uint8_t fg = 7, bg = 0;
    bool bold = false, blink = false, reverse = false;
    std::uint8_t shown = 0x07;
};

}  // namespace

struct AnsiDevice::State {
    AnsiParser parser;
    Registers regs;
};

AnsiDevice::AnsiDevice(TextScreen& screen) : screen_(screen), state_(new State) {}
AnsiDevice::~AnsiDevice() { delete state_; }

void AnsiDevice::reset() { state_->parser.reset(); }
int AnsiDevice::savedRow() const { return state_->regs.savedRow; }
int AnsiDevice::savedCol() const { return state_->regs.savedCol; }

namespace {

// The cursor kept inside the text window rows and the screen's columns.
void MoveTo(TextScreen& s, int row, int col) {
    s.setCursor(std::clamp(row, s.windowTop(), s.windowBottom()), std::clamp(col, 1, kScreenCols));
}

// Each sequence is one small function; kCsi below maps final bytes to them.

// CUU - cursor up (ECMA-48 8.3.22)
void Cuu(TextScreen& s, Registers&, const AnsiEvent& e) { MoveTo(s, s.cursorRow() - e.param(0, 1), s.cursorCol()); }
// CUD - cursor down (8.3.19)
void Cud(TextScreen& s, Registers&, const AnsiEvent& e) { MoveTo(s, s.cursorRow() + e.param(0, 1), s.cursorCol()); }
// CUF - cursor forward (8.3.20)
void Cuf(TextScreen& s, Registers&, const AnsiEvent& e) { MoveTo(s, s.cursorRow(), s.cursorCol() + e.param(0, 1)); }
// CUB - cursor backward (8.3.18)
void Cub(TextScreen& s, Registers&, const AnsiEvent& e) { MoveTo(s, s.cursorRow(), s.cursorCol() - e.param(0, 1)); }

// CUP, HVP - cursor position (8.3.21, 8.3.63). Rows count from the top of
// the screen and are clamped into the window.
void Cup(TextScreen& s, Registers&, const AnsiEvent& e) { MoveTo(s, e.param(0, 1), e.param(1, 1)); }

// ED - erase in page (8.3.39): only 2, the whole window, which a PC console
// follows by homing the cursor.
void Ed(TextScreen& s, Registers&, const AnsiEvent& e) {
    if (e.raw(0) != 2) return;
    s.clear(s.windowTop(), 1, s.windowBottom(), kScreenCols, s.attribute());
    MoveTo(s, s.windowTop(), 1);
}

// EL - erase in line (8.3.41): only 0, from the cursor to the end of the line.
void El(TextScreen& s, Registers&, const AnsiEvent& e) {
    if (e.raw(0) != 0) return;
    s.clear(s.cursorRow(), s.cursorCol(), s.cursorRow(), kScreenCols, s.attribute());
}

// Save and restore the cursor position (SCOSC, SCORC); the colour is not saved.
void Save(TextScreen& s, Registers& r, const AnsiEvent&) {
    r.savedRow = s.cursorRow();
    r.savedCol = s.cursorCol();
}
void Restore(TextScreen& s, Registers& r, const AnsiEvent&) { MoveTo(s, r.savedRow, r.savedCol); }

// SGR - select graphic rendition (8.3.117), the PC's subset: 0 reset,
// 1 bold (bright foreground), 5 blink, 7 reverse, 30-37 and 40-47 colours.
void Sgr(TextScreen& s, Registers& r, const AnsiEvent& e) {
    if (s.attribute() != r.shown) {
        const std::uint8_t a = s.attribute();
        r.fg = a & 7;
        r.bold = (a & 0x08) != 0;
        r.bg = (a >> 4) & 7;
        r.blink = (a & 0x80) != 0;
        r.reverse = false;
    }
    const int n = std::max(e.count, 1);  // ESC [ m is ESC [ 0 m
    for (int i = 0; i < n; ++i) {
        const int p = e.raw(i);
        if (p == 0) {
            r.fg = 7;
            r.bg = 0;
            r.bold = r.blink = r.reverse = false;
        } else if (p == 1) {
            r.bold = true;
        } else if (p == 5) {
            r.blink = true;
        } else if (p == 7) {
            r.reverse = true;
        } else if (p >= 30 && p <= 37) {
            r.fg = kAnsiToPc[p - 30];
        } else if (p >= 40 && p <= 47) {
            r.bg = kAnsiToPc[p - 40];
        } else if ((p == 38 || p == 48) && i + 1 < n) {
            // Extended colours are not shown, but their arguments must not be
            // read as attributes (38;5;n would otherwise turn on blink).
            i += e.raw(i + 1) == 5 ? 2 : e.raw(i + 1) == 2 ? 4 : 1;
        }
    }
    const int fg = r.reverse ? r.bg : r.fg;
    const int bg = r.reverse ? r.fg : r.bg;
    r.shown = static_cast<std::uint8_t>((r.blink ? 0x80 : 0) | (bg << 4) | (r.bold ? 0x08 : 0) | fg);
    s.setAttribute(r.shown);
}

struct CsiEntry {
    char final;
    void (*handler)(TextScreen&, Registers&, const AnsiEvent&);
};

// Sorted by final byte.
constexpr CsiEntry kCsi[] = {
    {'A', Cuu}, {'B', Cud}, {'C', Cuf}, {'D', Cub}, {'H', Cup}, {'J', Ed},
    {'K', El},  {'f', Cup}, {'m', Sgr}, {'s', Save}, {'u', Restore},
};

}  // namespace

void AnsiDevice::apply(const AnsiEvent& e) {
    TextScreen& s = screen_;
    // Output starts inside the window even if the cursor was left outside it;
    // every action below keeps it there.
    MoveTo(s, s.cursorRow(), s.cursorCol());
    switch (e.kind) {
        case AnsiEvent::Kind::Glyph:
            s.putGlyph(e.byte);
            break;
        case AnsiEvent::Kind::Control:
            switch (e.byte) {
                case '\r': s.setCursor(s.cursorRow(), 1); break;
                case '\n': s.lineFeed(); break;
                case '\b': s.setCursor(s.cursorRow(), s.cursorCol() - 1); break;
                case '\t': s.setCursor(s.cursorRow(), (s.cursorCol() - 1) / kTabWidth * kTabWidth + kTabWidth + 1); break;
                default: break;  // BEL: the sysop's screen stays silent
            }
            break;
        case AnsiEvent::Kind::Csi: {
            if (e.privateForm) break;
            const auto* it = std::lower_bound(std::begin(kCsi), std::end(kCsi), e.final,
                                              [](const CsiEntry& c, char f) { return c.final < f; });
            if (it != std::end(kCsi) && it->final == e.final) it->handler(s, state_->regs, e);
            break;
        }
    }
}

void AnsiDevice::write(std::string_view bytes) {
    AnsiEvent e;
    for (char c : bytes)
        if (state_->parser.push(static_cast<std::uint8_t>(c), e)) apply(e);
}

}  // namespace galeview::screen
