#include "caller_terminal.h"

#include <vterm.h>

#include <array>
#include <climits>
#include <stdexcept>

#include "screen/cp437.h"

namespace galeview::testing {

namespace {

// vterm's palette indexes 0-7 are in ANSI order (black, red, green, yellow,
// blue, magenta, cyan, white); the PC numbers the same colours 0,4,2,6,1,5,3,7.
constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr unsigned char kEsc = 0x1B;

// Controls that a caller's ANSI terminal acts on; every other byte below 32
// is a code page 437 picture and is shown as its glyph.
bool isControl(unsigned char b) {
    switch (b) {
        case 7: case 8: case 9: case 10: case 12: case 13: case kEsc: return true;
        default: return false;
    }
}

}  // namespace

struct CallerTerminal::Impl {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;
    int rows = 25, cols = 80;
    bool utf8 = false;  // the line's bytes are UTF-8 already
    bool homeOnClear = true;  // ESC [ 2 J homes the cursor, as on a PC terminal

    // Where the escape pass-through stands: outside a sequence, just after
    // ESC, inside a CSI (ESC [), or among the intermediates of a short escape.
    enum class Seq { None, Esc, Csi, EscIntermediate } seq = Seq::None;

    std::string out;  // UTF-8 and controls for vterm, built per feed()
    std::string csi;  // parameter bytes of the CSI being passed through
    VTermPos saved{0, 0};  // the cursor saved by ESC [ s

    void push(unsigned char b) {
        switch (seq) {
            case Seq::None: break;
            case Seq::Esc:
                if (b == '[') { seq = Seq::Csi; csi.clear(); return; }
                if (b >= 0x20 && b <= 0x2F) { seq = Seq::EscIntermediate; out += '\x1b'; out += static_cast<char>(b); return; }
                if (b >= 0x30 && b <= 0x7E) { seq = Seq::None; out += '\x1b'; out += static_cast<char>(b); return; }
                // ESC followed by ESC, a control or a high byte: the lone ESC
                // is dropped and that byte taken on its own.
                seq = Seq::None;
                break;
            case Seq::Csi:
                // Parameters and intermediates are held until the final byte so
                // the few ANSI-BBS meanings vterm lacks can be put in; C0
                // controls inside a CSI are acted on at once, as terminals do.
                if (b >= 0x20 && b <= 0x3F) {
                    if (csi.size() < 64) csi += static_cast<char>(b);
                    return;
                }
                if (b >= 0x40 && b <= 0x7E) {
                    seq = Seq::None;
                    finishCsi(static_cast<char>(b));
                    return;
                }
                if (b < 0x20 && b != kEsc) { out += static_cast<char>(b); return; }
                seq = Seq::None;
                break;
            case Seq::EscIntermediate:
                if (b >= 0x20 && b <= 0x2F) { out += static_cast<char>(b); return; }
                if (b >= 0x30 && b <= 0x7E) { seq = Seq::None; out += static_cast<char>(b); return; }
                seq = Seq::None;
                break;
        }
        if (b == kEsc) { seq = Seq::Esc; return; }
        if (b == 0) return;  // NUL is padding; terminals ignore it
        if (b == 12) {       // a form feed clears an ANSI-BBS terminal and homes its cursor
            out += "\x1b[2J\x1b[H";
            return;
        }
        if (isControl(b)) { out += static_cast<char>(b); return; }
        if (utf8) { out += static_cast<char>(b); return; }
        out += screen::Utf8(screen::Cp437ToUnicode(b));
    }

    void flush() {
        if (!out.empty()) vterm_input_write(vt, out.data(), out.size());
        out.clear();
    }

    // A complete CSI with its final byte. ESC [ s and ESC [ u save and
    // restore only the cursor position on a PC terminal (vterm reads s as
    // margins), and ESC [ 2 J also homes the cursor there (vterm, like xterm,
    // leaves it where it was).
    void finishCsi(char final) {
        if (final == 's' && csi.empty()) {
            flush();
            vterm_state_get_cursorpos(state, &saved);
            return;
        }
        if (final == 'u' && csi.empty()) {
            out += "\x1b[" + std::to_string(saved.row + 1) + ";" + std::to_string(saved.col + 1) + "H";
            return;
        }
        out += "\x1b[" + csi + final;
        if (final == 'J' && csi == "2" && homeOnClear) out += "\x1b[H";
    }

    // The PC colour number of a vterm colour: palette entries directly,
    // anything else (default or RGB) by its nearest palette entry.
    int pcColour(VTermColor c, bool foreground) const {
        if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&c)) return 7;
        if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&c)) return 0;
        if (VTERM_COLOR_IS_INDEXED(&c)) {
            const int idx = c.indexed.idx;
            if (idx < 16) return (idx >= 8 ? 8 : 0) + kAnsiToPc[static_cast<std::size_t>(idx & 7)];
            vterm_screen_convert_color_to_rgb(screen, &c);
        }
        int best = 7, bestDistance = INT_MAX;
        for (int i = 0; i < 16; ++i) {
            VTermColor p;
            vterm_state_get_palette_color(state, i, &p);
            vterm_screen_convert_color_to_rgb(screen, &p);
            const int dr = p.rgb.red - c.rgb.red, dg = p.rgb.green - c.rgb.green, db = p.rgb.blue - c.rgb.blue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) { bestDistance = d; best = (i >= 8 ? 8 : 0) + kAnsiToPc[static_cast<std::size_t>(i & 7)]; }
        }
        return best;
    }
};

void CallerTerminal::setHomeOnClear(bool on) { impl_->homeOnClear = on; }

CallerTerminal::CallerTerminal(int rows, int cols, Encoding encoding) : impl_(std::make_unique<Impl>()) {
    impl_->rows = rows;
    impl_->cols = cols;
    impl_->utf8 = encoding == Encoding::Utf8;
    impl_->vt = vterm_new(rows, cols);
    if (impl_->vt == nullptr) throw std::runtime_error("vterm_new failed");
    vterm_set_utf8(impl_->vt, 1);
    impl_->state = vterm_obtain_state(impl_->vt);
    impl_->screen = vterm_obtain_screen(impl_->vt);
    vterm_screen_reset(impl_->screen, 1);
}

CallerTerminal::~CallerTerminal() {
    if (impl_->vt != nullptr) vterm_free(impl_->vt);
}

void CallerTerminal::feed(std::string_view bytes) {
    impl_->out.clear();
    for (char c : bytes) impl_->push(static_cast<unsigned char>(c));
    impl_->flush();
}

TermCell CallerTerminal::cell(int row, int col) const {
    TermCell t;
    if (row < 1 || row > impl_->rows || col < 1 || col > impl_->cols) return t;
    VTermScreenCell c{};
    if (vterm_screen_get_cell(impl_->screen, VTermPos{row - 1, col - 1}, &c) == 0) return t;
    if (c.chars[0] != 0) {
        const int b = screen::UnicodeToCp437(c.chars[0]);
        t.ch = b < 0 ? static_cast<std::uint8_t>('?') : static_cast<std::uint8_t>(b);
    }
    int fg = impl_->pcColour(c.fg, true);
    int bg = impl_->pcColour(c.bg, false) & 7;  // no bright backgrounds on a PC caller
    // Bold is the intensity bit of an ANSI.SYS-style caller's foreground.
    if (c.attrs.bold && fg < 8) fg += 8;
    if (c.attrs.reverse) {
        const int intensity = fg & 8;
        const int f = fg & 7;
        fg = bg | intensity;
        bg = f;
    }
    t.fg = fg;
    t.bg = bg;
    t.blink = c.attrs.blink != 0;
    return t;
}

char32_t CallerTerminal::glyph(int row, int col) const {
    if (row < 1 || row > impl_->rows || col < 1 || col > impl_->cols) return 0;
    VTermScreenCell c{};
    if (vterm_screen_get_cell(impl_->screen, VTermPos{row - 1, col - 1}, &c) == 0) return 0;
    return c.chars[0];
}

std::string CallerTerminal::rowText(int row) const {
    std::string s;
    for (int c = 1; c <= impl_->cols; ++c) s += static_cast<char>(cell(row, c).ch);
    return s;
}

int CallerTerminal::cursorRow() const {
    VTermPos p;
    vterm_state_get_cursorpos(impl_->state, &p);
    return p.row + 1;
}

int CallerTerminal::cursorCol() const {
    VTermPos p;
    vterm_state_get_cursorpos(impl_->state, &p);
    return p.col + 1;
}

std::string CallerTerminal::dump() const {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int r = 1; r <= impl_->rows; ++r) {
        std::string text, colours;
        for (int c = 1; c <= impl_->cols; ++c) {
            const TermCell x = cell(r, c);
            text += (x.ch >= 32 && x.ch < 127) ? static_cast<char>(x.ch) : '.';
            colours += hex[(x.bg & 7) | (x.blink ? 8 : 0)];
            colours += hex[x.fg & 15];
        }
        out += text + " | " + colours + "\n";
    }
    out += "cursor " + std::to_string(cursorRow()) + "," + std::to_string(cursorCol()) + "\n";
    return out;
}

}  // namespace galeview::testing
