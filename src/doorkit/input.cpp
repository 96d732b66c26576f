#include "doorkit/input.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "doorkit/door_exit.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"
#include "doorkit/sysop_actions.h"
#include "doorkit/time_check.h"

namespace galeview::doorkit {

namespace {

constexpr std::int32_t kDaySeconds = 86'400;
// Bytes of the caller's line read in one pass at most, so that a flood of
// escape sequences cannot keep the loop from the sysop's keys and the clock.
constexpr int kBytesPerPass = 64;

// What a hot key does to the input that is running.
enum class Outcome { kGoOn, kFinish, kReturn };

// When a hot key counts.
enum class When { kAlways, kArrowsOn, kArrowsOff, kInChat, kNotInChat, kPcboardDrop };

struct HotKey {
    std::uint16_t code;
    When when;
    Outcome (*action)(Door&);  // nullptr: the sysop control is not built yet
};

Outcome endUp(Door& d) { d.in.LastKey = "UP"; return Outcome::kFinish; }
Outcome endDown(Door& d) { d.in.LastKey = "DOWN"; return Outcome::kFinish; }
Outcome endLeft(Door& d) { d.in.LastKey = "LEFT"; return Outcome::kFinish; }
Outcome endRight(Door& d) { d.in.LastKey = "RIGHT"; return Outcome::kFinish; }

// TimeAdjust counts minutes taken off the caller's time, so minus is more time.
Outcome moreTime(Door& d) {
    d.session.TimeAdjust = static_cast<std::int16_t>(d.session.TimeAdjust - 5);
    StatusLine(d);
    return Outcome::kGoOn;
}
Outcome lessTime(Door& d) {
    d.session.TimeAdjust = static_cast<std::int16_t>(d.session.TimeAdjust + 5);
    StatusLine(d);
    return Outcome::kGoOn;
}
Outcome levelUp(Door& d) {
    ++d.session.SecurityLevel;
    StatusLine(d);
    return Outcome::kGoOn;
}
Outcome levelDown(Door& d) {
    --d.session.SecurityLevel;
    StatusLine(d);
    return Outcome::kGoOn;
}
// A sysop control that leaves the input running.
template <void (*Control)(Door&)>
Outcome andGoOn(Door& d) {
    Control(d);
    return Outcome::kGoOn;
}
void sysopNextX(Door& d) { ToggleSysopNext(d, 'X'); }
void sysopNextN(Door& d) { ToggleSysopNext(d, 'N'); }

// The sysop's Esc ends a chat: the chat loop watches for EscChar.
Outcome endChat(Door& d) { d.in.LastKey = d.con.EscChar; return Outcome::kReturn; }

// The sysop's hot keys, first match wins. Only keys of the local keyboard
// come here; the caller's cursor keys are decoded on the line's side. The
// sysop controls (help, toggles, shell, immediate exit, display, chat,
// sysop-next) live in sysop_actions.
constexpr HotKey kHotKeys[] = {
    {kKeyUp, When::kArrowsOn, endUp},
    {kKeyUp, When::kArrowsOff, moreTime},
    {kKeyDown, When::kArrowsOn, endDown},
    {kKeyDown, When::kArrowsOff, lessTime},
    {kKeyLeft, When::kArrowsOn, endLeft},
    {kKeyLeft, When::kArrowsOff, levelDown},
    {kKeyRight, When::kArrowsOn, endRight},
    {kKeyRight, When::kArrowsOff, levelUp},
    {kKeyPgUp, When::kArrowsOn, moreTime},
    {kKeyPgDn, When::kArrowsOn, lessTime},
    {kKeyIns, When::kArrowsOn, levelUp},
    {kKeyDel, When::kArrowsOn, levelDown},
    {kKeyEsc, When::kInChat, endChat},
    {kKeyHome, When::kAlways, andGoOn<HelpLine>},
    {kKeyF3, When::kAlways, andGoOn<TogglePrinter>},
    {kKeyF4, When::kAlways, andGoOn<TogglePageBell>},
    {kKeyF7, When::kAlways, andGoOn<ToggleCallerAlarm>},
    {kKeyF5, When::kAlways, andGoOn<SysopShell>},
    {kKeyF8, When::kAlways, andGoOn<SysopDump>},
    {kKeyF9, When::kAlways, andGoOn<ToggleLocalDisplay>},
    {kKeyF10, When::kNotInChat, andGoOn<SysopChat>},
    {kKeyAltX, When::kPcboardDrop, andGoOn<sysopNextX>},
    {kKeyAltN, When::kPcboardDrop, andGoOn<sysopNextN>},
};

bool holds(const Door& d, When w) {
    switch (w) {
        case When::kAlways: return true;
        case When::kArrowsOn: return d.in.ArrowKeys == 1;
        case When::kArrowsOff: return d.in.ArrowKeys == 0;
        case When::kInChat: return d.in.ChatActive == 1;
        case When::kNotInChat: return d.in.ChatActive == 0;
        case When::kPcboardDrop:
            return d.session.DropType == dropfiles::kDropPcboardSys || d.session.DropType == dropfiles::kDropUsersSys;
    }
    return false;
}

Outcome runHotKey(Door& d, std::uint16_t code) {
    if (code == 0) return Outcome::kGoOn;
    for (const auto& k : kHotKeys) {
        if (k.code != code || !holds(d, k.when)) continue;
        return k.action != nullptr ? k.action(d) : Outcome::kGoOn;
    }
    return Outcome::kGoOn;
}

const char* cursorWord(CallerKey::Kind k) {
    switch (k) {
        case CallerKey::kUp: return "UP";
        case CallerKey::kDown: return "DOWN";
        case CallerKey::kLeft: return "LEFT";
        case CallerKey::kRight: return "RIGHT";
        case CallerKey::kByte: break;
    }
    return "";
}

// The caller's next key, if one is complete. A FOSSIL driver's "*" never
// reaches an answer. lineEmpty tells whether the read stopped because the
// line had nothing more.
std::optional<CallerKey> readCallerKey(Door& d, bool& lineEmpty) {
    auto& line = d.sys.line;
    auto& keys = d.in.CallerKeys;
    keys.expire(d.sys.clock.monotonicMs());
    lineEmpty = false;
    for (int n = 0; n < kBytesPerPass; ++n) {
        if (!line.charsWaiting()) {
            lineEmpty = true;
            break;
        }
        const auto b = static_cast<unsigned char>(line.readChar());
        auto k = keys.feed(b, d.sys.clock.monotonicMs());
        if (!k) continue;
        if (d.in.UseFossil == 1 && k->kind == CallerKey::kByte && k->ch == '*') continue;
        return k;
    }
    return std::nullopt;
}

// One cell back, as the local backspace moves: column 1 goes to the end of
// the row above, the top-left cell stays.
void stepBack(int& row, int& col) {
    if (col > 1) {
        --col;
    } else if (row > 1) {
        --row;
        col = screen::kScreenCols;
    }
}

// Seconds from `from` to `now` (seconds of the day), across midnight.
std::int32_t secondsSince(std::int32_t from, std::int32_t now) {
    const std::int32_t s = now - from;
    return s < 0 ? s + kDaySeconds : s;
}

// Milliseconds the loop may block: until the first whole second at which a
// pass has something to do, or the caller's escape timer, whichever is first.
// A pass acts on whole seconds only: the status line is redrawn when the
// second is a multiple of 30 (which also brings the time left, and with it the
// time limit, up to date); CheckTime acts when the keyboard has been idle past
// its limit or during a line-reset window; the answer times out once `limit`
// seconds have gone by since `start`. Every other second would find nothing
// to do, so the door sleeps through them.
std::chrono::milliseconds idleWait(const Door& d, std::int32_t start, std::int32_t limit) {
    const std::int32_t msOfDay = d.SessionMsOfDay();
    const std::int32_t now = msOfDay / 1000;
    std::int32_t ahead = 30 - now % 30;  // the next status tick
    auto atMost = [&](std::int32_t seconds) {
        if (seconds >= 1 && seconds < ahead) ahead = seconds;
    };
    const std::int32_t idle = secondsSince(d.in.LastKeyTime, now);
    atMost((d.IdleLimit < 60 ? 300 : d.IdleLimit) + 1 - idle);
    if (d.remoteOn() && d.sys.line.isDevice()) {
        for (const std::int32_t window : {kResetWindow1, kResetWindow2})
            atMost(idle >= window && idle <= window + kResetWindowLength ? 1 : window - idle);
    }
    if (limit != 0) atMost(limit + 1 - secondsSince(start, now));

    std::int64_t ms = (ahead - 1) * std::int64_t{1000} + (1000 - msOfDay % 1000);
    const std::int64_t esc = d.in.CallerKeys.waitMs(d.sys.clock.monotonicMs());
    if (esc >= 0) ms = std::min(ms, esc);
    return std::chrono::milliseconds(std::max<std::int64_t>(ms, 1));
}

}  // namespace

std::int16_t KeyCode(Door& d, std::string_view key) {
    const auto lo = static_cast<std::uint16_t>(key.size() > 0 ? static_cast<unsigned char>(key[0]) : 0);
    const auto hi = static_cast<std::uint16_t>(key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0);
    d.in.LastKeyCode = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8));
    return d.in.LastKeyCode;
}

std::int32_t ClockSeconds(const Door& d) { return d.ClockSeconds(); }

void LocalBackspace(Door& d, int& row, int& col) {
    int r = d.screen.cursorRow();
    int c = d.screen.cursorCol();
    stepBack(r, c);
    d.screen.setCell(r, c, {' ', d.screen.attribute()});
    d.screen.setCursor(r, c);
    row = r;
    col = c;
}

void CarrierLost(Door& d) {
    if (d.localOn()) {
        ClearScreen(d);
        auto put = [&](std::string_view text, std::uint8_t attr) {
            d.screen.setAttribute(attr);
            for (char ch : text) d.screen.putGlyph(static_cast<std::uint8_t>(ch));
        };
        d.screen.setCursor(10, 20);
        put("Carrier lost ...", 0x0C);
        put(" Loading " + d.session.BbsName, 0x0B);
        d.screen.teletype('\r');
        d.screen.teletype('\n');
    }
    if (d.endedHow == "left") d.endedHow = "hung up";
    DoorExit(d, "N");
}

void InputField(Door& d, const InputArgs& a) {
    auto& in = d.in;
    d.screen.setCursorVisible(true);
    in.LastKey.clear();
    in.CallerCursor = false;
    // Whether the previous answer completed itself, and whether this input's
    // prompt has gone out: it goes out when the loop first waits, so a key read
    // before that had already been received when this input began.
    bool afterCompleted = std::exchange(in.CompletedItself, false);
    bool promptOut = false;
    const std::int32_t start = ClockSeconds(d);
    in.LastKeyTime = start;
    const std::int32_t limit = std::abs(a.timeout);

    std::vector<std::string> wrapped;
    std::size_t wrappedLen = 0;
    if (!a.promptShown)
        PrintMarkup(d, std::string_view{a.prompt},
                    {.fg = a.promptFg, .bg = a.promptBg, .row = a.promptRow, .col = a.promptCol, .markup = 1});
    // Where the first typed character goes: a reopened first line ends there.
    const int entryCol = d.con.CursorCol;
    // The second whose status tick was drawn: a tick is drawn once, however
    // many passes fall in its second, and passes may be 30 seconds apart.
    std::int32_t tickDrawnAt = -1;
    const MarkupArgs echoAt{.fg = a.echoFg, .bg = a.echoBg, .markup = 0};

    auto total = [&] { return static_cast<int>(in.LastKey.size() + wrappedLen); };
    auto finish = [&] {
        if (in.SkipNewLine == 1) in.SkipNewLine = 0;
        else NewLines(d, 1);
        if (!wrapped.empty()) {
            std::string all;
            for (const auto& l : wrapped) all += l;
            in.LastKey = all + in.LastKey;
        }
    };

    for (;;) {
        CheckTime(d, in.LastKeyTime);

        const std::int32_t now = ClockSeconds(d);
        if (now % 30 == 0 && now != tickDrawnAt) {
            StatusLine(d);
            tickDrawnAt = now;
        }

        if (d.sys.line.takeCarrierEvent()) CarrierLost(d);
        if (d.remoteOn() && d.sys.line.carrierLost()) CarrierLost(d);

        // One key a pass. The sysop's comes first; the caller's bytes then
        // wait on the line for the next pass, so neither typist loses a key.
        const std::string loc = d.sys.console.readKey();
        std::optional<CallerKey> rem;
        bool lineEmpty = false;
        if (loc.empty() && d.remoteOn()) rem = readCallerKey(d, lineEmpty);

        if (rem && rem->kind != CallerKey::kByte) {
            if (in.ArrowKeys == 1) {
                in.LastKey = cursorWord(rem->kind);
                in.CallerCursor = true;
                finish();
                return;
            }
            rem.reset();  // cursor keys mean nothing to a plain answer
        }

        int ch = -1;  // the typed character of this pass
        if (loc.size() == 1) ch = static_cast<unsigned char>(loc[0]);
        else if (rem) ch = rem->ch;

        if (afterCompleted && ch >= 0) {
            // The first key of this answer: an Enter that closely follows the
            // last answer, which completed itself, is that answer's, not this
            // one's; so is one already received before this prompt went out.
            afterCompleted = false;
            const bool soon = d.sys.clock.monotonicMs() - in.CompletedAtMs <= kOwnEnterMs;
            if (ch == '\r' && (soon || !promptOut)) ch = -1;
        }

        if (ch == '\b') {
            if (!in.LastKey.empty()) {
                // Only what was echoed is erased: a hidden answer leaves the
                // prompt on the screen intact.
                if (a.echo == 1) {
                    if (d.localOn()) LocalBackspace(d, d.con.CursorRow, d.con.CursorCol);
                    else stepBack(d.con.CursorRow, d.con.CursorCol);
                    d.sendRemote("\b \b");
                }
                in.LastKey.pop_back();
                if (d.localOn()) {
                    d.screen.setCursor(d.con.CursorRow, d.con.CursorCol);
                    d.screen.setCursorVisible(true);
                }
            }
            if (in.LastKey.empty() && !wrapped.empty()) {
                // Back into the line above: it becomes the text being typed.
                in.LastKey = wrapped.back();
                wrapped.pop_back();
                wrappedLen -= in.LastKey.size();
                d.con.CursorCol = static_cast<int>(in.LastKey.size()) + (wrapped.empty() ? entryCol : 1);
                d.con.CursorRow = std::max(1, d.con.CursorRow - 1);
                PrintMarkup(d, std::string_view{},
                            {.fg = a.echoFg, .bg = a.echoBg, .row = d.con.CursorRow, .col = d.con.CursorCol,
                             .markup = 0});
            }
        } else if (ch == '\r') {
            finish();
            return;
        } else if (ch > 31 && ch <= 127) {
            in.LastKeyTime = ClockSeconds(d);
            if (a.maxLen > 0 && total() >= a.maxLen && a.autoReturn == 0) {
                PrintMarkup(d, std::string_view{}, {.fg = 15, .bg = 0, .bell = 1});
            } else {
                const char c = static_cast<char>(ch);
                if (a.echo == 1) PrintMarkup(d, std::string_view{&c, 1}, echoAt);
                in.LastKey += c;
                // Word wrap at the right edge, for the echo's sake: a hidden
                // answer has no line to wrap and must not be shown.
                if (a.echo == 1 && d.con.CursorCol >= 80) {
                    const auto blank = in.LastKey.rfind(' ');
                    if (blank != std::string::npos) {
                        if (static_cast<int>(wrapped.size()) >= kMaxWrappedLines) {
                            finish();
                            return;
                        }
                        const std::size_t i = blank + 1;  // the blank goes with the line
                        wrapped.push_back(in.LastKey.substr(0, i));
                        wrappedLen += i;
                        const std::string tail = in.LastKey.substr(i);
                        d.con.CursorCol = d.con.CursorCol - static_cast<int>(in.LastKey.size() - i);
                        MarkupArgs wipe = echoAt;
                        wipe.row = d.con.CursorRow;
                        wipe.col = d.con.CursorCol;
                        wipe.newline = 1;
                        PrintMarkup(d, std::string(in.LastKey.size() - i, ' '), wipe);
                        MarkupArgs again = echoAt;
                        again.row = d.con.CursorRow;
                        again.col = d.con.CursorCol;
                        PrintMarkup(d, tail, again);
                        in.LastKey = tail;
                    }
                }
                if (a.maxLen > 0 && total() >= a.maxLen && a.autoReturn == 1) {
                    // A hidden key (a hot key) is no typed answer: the caller
                    // adds no Enter to it, and a quick one is meant for what follows.
                    in.CompletedItself = a.echo == 1;
                    in.CompletedAtMs = d.sys.clock.monotonicMs();
                    finish();
                    return;
                }
            }
        }

        if (!loc.empty()) {
            in.LastKeyTime = ClockSeconds(d);
            switch (runHotKey(d, static_cast<std::uint16_t>(KeyCode(d, loc)))) {
                case Outcome::kGoOn: break;
                case Outcome::kFinish: finish(); return;
                case Outcome::kReturn: return;
            }
        }

        if (limit != 0) {
            std::int32_t waited = now - start;
            if (waited < 0) waited += kDaySeconds;  // the input ran past midnight
            if (waited > limit) {
                in.LastKey = "-1";
                return;
            }
        }

        // A line this pass found empty is not asked again before the wait: a
        // byte arriving meanwhile wakes it at once. A hang-up that read found
        // ends the session now, not after the wait.
        const bool busy = !loc.empty() || rem.has_value() || (d.remoteOn() && !lineEmpty);
        if (!busy) {
            if (d.sys.line.takeCarrierEvent()) CarrierLost(d);
            d.waitForInput(idleWait(d, start, limit));
            promptOut = true;
        }
    }
}

}  // namespace galeview::doorkit
