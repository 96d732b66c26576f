#include "doorkit/sysop_actions.h"

#include <string>

#include "doorkit/door_exit.h"
#include "doorkit/file_display.h"
#include "doorkit/input.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"
#include "doorkit/sysinfo.h"
#include "platform/shell.h"

namespace galeview::doorkit {

namespace {

constexpr std::uint8_t kGreyOnBlack = 0x07;
constexpr std::uint8_t kBar = 0x70;  // the status rows' black on light grey
constexpr std::uint8_t kNoteColour = 0x0E;
constexpr int kNoteRow = 5;
constexpr int kTextRows = 23;
constexpr int kMinutesPerDay = 1440;

// What an action has to put back when it is done.
struct Interrupted {
    int row;
    int col;
    std::string lastKey;
};

Interrupted remember(const Door& d) { return {d.con.CursorRow, d.con.CursorCol, d.in.LastKey}; }

// The cursor to where it was (both screens), and the input's text back.
void putBack(Door& d, const Interrupted& was) {
    d.con.CursorRow = was.row;
    d.con.CursorCol = was.col;
    PrintMarkup(d, std::string_view{}, {.row = was.row, .col = was.col});
    d.in.LastKey = was.lastKey;
}

void toggle(Door& d, std::int16_t& flag) {
    flag = flag == -1 ? 0 : -1;
    d.in.HelpShown = 0;
    HelpLine(d);
}

// The chat's minutes are counted on the session's clock, as its time is.
int minuteOfDay(const Door& d) { return d.SessionMinute(); }

std::string hoursMinutes(const Door& d) { return platform::timeText(d.sys.clock.now()).substr(0, 5); }

void clearWholeLocalScreen(Door& d, std::uint8_t attr) {
    auto& sc = d.screen;
    sc.setWindow(1, screen::kScreenRows);
    sc.setAttribute(attr);
    sc.clear(1, 1, screen::kScreenRows, screen::kScreenCols, attr);
}

// A line for the sysop only, beside what the caller sees.
void localNote(Door& d, std::string_view text) {
    if (!d.localOn()) return;
    LocalText(d, kNoteRow, 1, text, kNoteColour);
}

// The colours of a saved cell, read as PC display memory holds it.
struct CellColours {
    int fg = 0;
    int bg = 0;
    bool blink = false;
    bool operator==(const CellColours&) const = default;
};

std::uint8_t attributeOf(std::int16_t word) { return static_cast<std::uint8_t>(static_cast<std::uint16_t>(word) >> 8); }

CellColours coloursOf(std::int16_t word) {
    const std::uint8_t attr = attributeOf(word);
    return {attr & 0x0F, (attr >> 4) & 0x07, (attr & 0x80) != 0};
}

char characterOf(std::int16_t word) { return static_cast<char>(static_cast<std::uint16_t>(word) & 0xFF); }

void printRun(Door& d, std::string_view run, const CellColours& c, int newline) {
    PrintMarkup(d, run, {.fg = c.fg, .bg = c.bg, .blink = c.blink ? 1 : 0, .newline = newline, .markup = 0});
}

// Rows 1 to 23 in runs of equal colours, with a line break after rows 1 to 22.
void printRuns(Door& d, const ScreenSave& saved) {
    std::string run;
    CellColours previous = coloursOf(saved[0]);
    for (int row = 1; row <= kTextRows; ++row) {
        for (int col = 1; col <= screen::kScreenCols; ++col) {
            const std::int16_t word = saved[static_cast<std::size_t>((row - 1) * screen::kScreenCols + col - 1)];
            const CellColours here = coloursOf(word);
            if (here == previous) {
                run += characterOf(word);
                continue;
            }
            printRun(d, run, previous, 0);
            printRun(d, std::string(1, characterOf(word)), here, 0);
            run.clear();
            previous = here;
        }
        printRun(d, run, previous, row < kTextRows ? 1 : 0);
        run.clear();
    }
}


}  // namespace

void TogglePrinter(Door& d) { toggle(d, d.session.PrinterOn); }
void TogglePageBell(Door& d) { toggle(d, d.session.PageBell); }
void ToggleCallerAlarm(Door& d) { toggle(d, d.session.CallerAlarm); }

void SysopDump(Door& d) {
    d.endedHow = "was sent back by the sysop (F8)";
    DoorExit(d, "Y");
}

void ToggleSysopNext(Door& d, char flag) {
    auto& s = d.session;
    if (s.DropType != dropfiles::kDropPcboardSys && s.DropType != dropfiles::kDropUsersSys) return;
    s.SysopNext = s.SysopNext == std::string(1, flag) ? " " : std::string(1, flag);
    if (d.localOn()) StatusLine(d);
}

void ToggleLocalDisplay(Door& d) {
    auto& sc = d.screen;
    if (!d.localOn()) {
        d.session.LocalDisplay = -1;
        sc.setWindow(1, screen::kScreenRows);
        sc.clear(24, 1, 25, screen::kScreenCols, kBar);
        sc.setAttribute(kGreyOnBlack);
        sc.setWindow(1, kTextRows);
        sc.setCursor(1, 1);
        sc.setCursorVisible(true);
        StatusLine(d);
    } else {
        d.session.LocalDisplay = 0;
        sc.setCursor(1, 1);
        sc.setCursorVisible(false);
        clearWholeLocalScreen(d, kGreyOnBlack);
    }
}

void SysopShell(Door& d) {
    ScreenSave saved{};
    SaveScreen(d, saved, 0, 1);
    const Interrupted was = remember(d);

    NewLines(d, 1);
    PrintMarkup(d, std::string_view{"Sysop has exited to DOS ..."}, {.fg = 12, .bg = 0, .newline = 1});
    NewLines(d, 1);

    clearWholeLocalScreen(d, kGreyOnBlack);
    d.screen.setCursor(1, 1);
    d.flushRemote();  // the caller hears of the shell before it starts
    const screen::ShellResult result = platform::RunShell(d.sys.console, d.sys.shell);
    clearWholeLocalScreen(d, kGreyOnBlack);
    d.in.LastKeyTime = ClockSeconds(d);  // the shell's time is no idleness of the caller's

    ClearScreen(d);
    NewLines(d, 2);
    PrintMarkup(d, std::string_view{"I'm back. Thanks for waiting!"}, {.fg = 11, .bg = 0, .newline = 1, .centre = 1});
    if (result == screen::ShellResult::kNoTerminal) localNote(d, kNoShellNote);
    else if (result == screen::ShellResult::kFailed) localNote(d, kShellFailedNote);
    PressEnter(d);

    RedrawScreen(d, saved);
    putBack(d, was);
}

void SysopChat(Door& d) {
    if (d.in.ChatActive != 0) return;
    auto& s = d.session;
    const std::int16_t display = s.LocalDisplay;
    s.LocalDisplay = -1;
    ScreenSave saved{};
    SaveScreen(d, saved, 0, 1);
    const Interrupted was = remember(d);

    ClearScreen(d);
    PrintMarkup(d, "Sysop CHAT active at " + hoursMinutes(d), {.fg = 15, .bg = 0, .newline = 1});
    const int start = minuteOfDay(d);

    d.in.ChatActive = 1;
    d.con.CursorRow = 3;
    d.con.CursorCol = 1;
    d.screen.setCursor(3, 1);
    const InputArgs line{.maxLen = 0, .timeout = 0, .echoFg = 10, .echoBg = 0, .autoReturn = 1, .prompt = "",
                         .promptFg = 11, .promptBg = 0, .echo = 1};
    do {
        InputField(d, line);
        d.screen.setCursor(d.con.CursorRow, d.con.CursorCol);
    } while (d.in.LastKey != d.con.EscChar);

    d.in.LastKey.clear();
    NewLines(d, 2);
    PrintMarkup(d, "Sysop CHAT ended at " + hoursMinutes(d), {.fg = 15, .bg = 0, .newline = 1});
    int minutes = minuteOfDay(d) - start;
    if (minutes < 0) minutes += kMinutesPerDay;  // the chat ran past midnight
    s.TimeAdjust = static_cast<std::int16_t>(s.TimeAdjust - minutes);
    StatusLine(d);

    d.in.ChatActive = 0;
    s.LocalDisplay = display;
    if (!d.localOn()) clearWholeLocalScreen(d, kGreyOnBlack);
    PressEnter(d);

    RedrawScreen(d, saved);
    putBack(d, was);
}

void RedrawScreen(Door& d, const ScreenSave& saved) {
    ClearScreen(d);
    // The runs go to the caller only. The local screen wraps as soon as a
    // row's last column is written, so a full row followed by its line break
    // would move it down one more row and scroll the window at row 23; its
    // cells are put back as they were saved instead.
    const bool local = d.localOn();
    {
        struct RemoteOnly {
            Door& d;
            std::int16_t display;
            ~RemoteOnly() { d.session.LocalDisplay = display; }
        } remoteOnly{d, d.session.LocalDisplay};
        d.session.LocalDisplay = 0;
        printRuns(d, saved);
    }
    if (!local) return;
    for (int row = 1; row <= kTextRows; ++row) {
        for (int col = 1; col <= screen::kScreenCols; ++col) {
            const std::int16_t word = saved[static_cast<std::size_t>((row - 1) * screen::kScreenCols + col - 1)];
            d.screen.setCell(row, col, {static_cast<std::uint8_t>(characterOf(word)), attributeOf(word)});
        }
    }
    d.screen.setAttribute(0x0F);
    d.screen.setCursor(d.con.CursorRow, d.con.CursorCol);
}

}  // namespace galeview::doorkit
