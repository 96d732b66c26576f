#include "platform/posix/curses_console.h"

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <langinfo.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <vector>

#include "platform/posix/sysop_keys.h"
#include "screen/cp437.h"

namespace galeview::platform {

namespace {

// How long curses waits after an Esc for the rest of a key's sequence: short,
// so a lone Esc answers at once, yet long enough for a sequence sent together.
constexpr int kEscDelayMs = 25;
// Units read from the terminal in one go; bounds the work of one readKey.
constexpr std::size_t kMaxBurst = 4096;

// Curses colour numbers of the PC's eight base colours (black, blue, green,
// cyan, red, magenta, brown, grey); the bright eight are the same plus 8.
constexpr std::array<short, 8> kPcToCurses = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

bool Utf8Ctype() {
    const char* cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

bool PlainLocale(const char* name) { return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0; }

// Glyphs go out as Unicode, which curses encodes in the character type of
// the locale. A program that chose a locale keeps it; otherwise the
// environment's is taken, and when it names none, UTF-8 (what terminals
// speak today) rather than ASCII.
void UseUtf8Ctype() {
    if (Utf8Ctype() || !PlainLocale(std::setlocale(LC_CTYPE, nullptr))) return;
    if (!PlainLocale(std::setlocale(LC_CTYPE, ""))) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C");
}

enum class Palette { kMono, kEight, kSixteen };

}  // namespace

struct CursesConsole::Impl {
    SCREEN* sp = nullptr;
    std::FILE* in = nullptr;
    std::FILE* owned = nullptr;  // the tty we opened, closed at the end
    Palette palette = Palette::kMono;

    // What the terminal shows (or would show, when it is smaller or handed
    // away), and the state it was drawn from.
    std::array<screen::Cell, screen::kScreenCols * screen::kScreenRows> shown{};
    bool drawn = false;  // false: the terminal matches nothing yet
    const screen::TextScreen* lastScreen = nullptr;
    std::uint64_t lastGeneration = 0;
    int cursorRow = 1, cursorCol = 1;
    bool cursorVisible = true;
    bool suspended = false;
    std::deque<std::string> keys;

    void open(std::FILE* input, std::FILE* output, const char* termType);
    void close();
    void setUpColours();
    short pairFor(int fg, int bg) const;
    void paint(int row, int col, screen::Cell c);
    void repaintAll();
    void placeCursor();
};

void CursesConsole::Impl::open(std::FILE* input, std::FILE* output, const char* termType) {
    UseUtf8Ctype();
    in = input;
    sp = newterm(termType, output, input);
    if (!sp) {
        if (owned) std::fclose(owned);
        throw std::runtime_error(std::string("cannot set up the terminal ") + (termType ? termType : "$TERM"));
    }
    set_term(sp);
    raw();  // Ctrl-C, Ctrl-S and Ctrl-Z are keys for the door, not signals
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    typeahead(-1);  // finish every update even while keys wait, since present() skips unchanged screens
    set_escdelay(kEscDelayMs);
    setUpColours();
    // Until the screen has been left once, the terminal library counts it as
    // not yet set up and sends its output after every cursor movement (a
    // write per line of each update). Leaving it here, before anything is
    // drawn, ends that: the first update comes back to it and draws it all.
    endwin();
}

void CursesConsole::Impl::close() {
    if (!sp) return;
    set_term(sp);
    if (!suspended) endwin();
    delscreen(sp);
    sp = nullptr;
    if (owned) std::fclose(owned);
    owned = nullptr;
}

// Colour pairs for every foreground and background the PC has, set up once.
// With 16 colours each PC colour is its own; with 8 the bright foregrounds
// are the base colours in bold. Pair 0 cannot be redefined, only assumed,
// so it stands for grey on black, the most common cell.
void CursesConsole::Impl::setUpColours() {
    palette = Palette::kMono;
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS >= 128) palette = Palette::kSixteen;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64) palette = Palette::kEight;
    else return;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    const int fgs = palette == Palette::kSixteen ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < fgs; ++fg) {
            const short pair = pairFor(fg, bg);
            if (pair == 0) continue;
            const short cfg = static_cast<short>(kPcToCurses[static_cast<std::size_t>(fg & 7)] + (fg & 8));
            init_pair(pair, cfg, kPcToCurses[static_cast<std::size_t>(bg)]);
        }
    }
}

// Pairs are numbered background-major; grey on black and black on black
// trade places so that grey on black is pair 0.
short CursesConsole::Impl::pairFor(int fg, int bg) const {
    const int fgs = palette == Palette::kSixteen ? 16 : 8;
    const int n = bg * fgs + fg;
    return static_cast<short>(n == 7 ? 0 : n == 0 ? 7 : n);
}

void CursesConsole::Impl::paint(int row, int col, screen::Cell c) {
    if (row > getmaxy(stdscr) || col > getmaxx(stdscr)) return;  // off a small terminal
    const int fg = c.attr & 0x0F, bg = (c.attr >> 4) & 0x07;
    attr_t attrs = (c.attr & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    switch (palette) {
        case Palette::kSixteen: pair = pairFor(fg, bg); break;
        case Palette::kEight:
            if (fg & 8) attrs |= A_BOLD;
            pair = pairFor(fg & 7, bg);
            break;
        case Palette::kMono:
            if (fg & 8) attrs |= A_BOLD;
            if (bg != 0) attrs |= A_REVERSE;
            break;
    }
    const wchar_t text[2] = {static_cast<wchar_t>(screen::Cp437ToUnicode(c.ch)), L'\0'};
    cchar_t cc;
    if (setcchar(&cc, text, attrs, pair, nullptr) == ERR) return;
    // Writes without moving the cursor, so the bottom-right cell cannot scroll.
    mvwadd_wchnstr(stdscr, row - 1, col - 1, &cc, 1);
}

void CursesConsole::Impl::placeCursor() {
    curs_set(cursorVisible ? 1 : 0);
    if (cursorRow <= getmaxy(stdscr) && cursorCol <= getmaxx(stdscr)) wmove(stdscr, cursorRow - 1, cursorCol - 1);
}

// Draws every cell again from what the terminal should show, after it was
// resized or handed back.
void CursesConsole::Impl::repaintAll() {
    werase(stdscr);
    if (drawn) {
        for (int r = 1; r <= screen::kScreenRows; ++r)
            for (int c = 1; c <= screen::kScreenCols; ++c) paint(r, c, shown[static_cast<std::size_t>((r - 1) * screen::kScreenCols + c - 1)]);
    }
    placeCursor();
    clearok(curscr, TRUE);
    wrefresh(stdscr);
}

CursesConsole::CursesConsole(std::FILE* in, std::FILE* out, const char* termType) : impl_(std::make_unique<Impl>()) {
    impl_->open(in, out, termType);
}

CursesConsole::CursesConsole(const std::string& ttyPath, const char* termType) : impl_(std::make_unique<Impl>()) {
    std::FILE* f = std::fopen(ttyPath.c_str(), "r+e");  // close-on-exec: the sysop's shell must not inherit it
    if (!f) throw std::runtime_error("cannot open the terminal " + ttyPath + ": " + std::strerror(errno));
    impl_->owned = f;
    impl_->open(f, f, termType);
}

CursesConsole::~CursesConsole() { impl_->close(); }

void CursesConsole::present(const screen::TextScreen& screen) {
    Impl& m = *impl_;
    const bool cellsChanged = !m.drawn || &screen != m.lastScreen || screen.generation() != m.lastGeneration;
    const bool cursorChanged = screen.cursorRow() != m.cursorRow || screen.cursorCol() != m.cursorCol ||
                               screen.cursorVisible() != m.cursorVisible;
    if (!cellsChanged && !cursorChanged) return;
    m.lastScreen = &screen;
    m.lastGeneration = screen.generation();
    m.cursorRow = screen.cursorRow();
    m.cursorCol = screen.cursorCol();
    m.cursorVisible = screen.cursorVisible();
    set_term(m.sp);
    const bool full = !m.drawn;
    for (int r = 1; r <= screen::kScreenRows; ++r) {
        for (int c = 1; c <= screen::kScreenCols; ++c) {
            screen::Cell& was = m.shown[static_cast<std::size_t>((r - 1) * screen::kScreenCols + c - 1)];
            const screen::Cell now = screen.cell(r, c);
            if (!full && now == was) continue;
            was = now;
            if (!m.suspended) m.paint(r, c, now);
        }
    }
    m.drawn = true;
    if (m.suspended) return;  // resume() shows it all
    m.placeCursor();
    wrefresh(stdscr);
}

std::string CursesConsole::readKey() {
    Impl& m = *impl_;
    if (m.keys.empty() && !m.suspended) {
        set_term(m.sp);
        bool more = true;
        while (m.keys.empty() && more) {
            std::vector<int> units;
            more = false;
            for (int ch; (ch = wgetch(stdscr)) != ERR;) {
                if (ch == KEY_RESIZE) {
                    m.repaintAll();
                    continue;
                }
                units.push_back(ch);
                if (units.size() == kMaxBurst) {
                    more = true;
                    break;
                }
            }
            for (auto& k : DecodeSysopKeys(units)) m.keys.push_back(std::move(k));
        }
    }
    if (m.keys.empty()) return {};
    std::string k = std::move(m.keys.front());
    m.keys.pop_front();
    return k;
}

int CursesConsole::pollFd() const { return impl_->in ? fileno(impl_->in) : -1; }

void CursesConsole::suspend() {
    Impl& m = *impl_;
    if (m.suspended) return;
    set_term(m.sp);
    endwin();
    m.suspended = true;
}

void CursesConsole::resume() {
    Impl& m = *impl_;
    if (!m.suspended) return;
    set_term(m.sp);
    m.suspended = false;
    m.repaintAll();
}

}  // namespace galeview::platform
