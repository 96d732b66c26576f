#include "doorkit/door_init.h"

#include <chrono>
#include <cstdio>

#include "doorkit/door_exit.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"
#include "doorkit/sysinfo.h"

namespace galeview::doorkit {

void SetSessionClocks(Door& d) {
    d.con.CrLf = "\r\n";
    d.con.EscChar = "\x1b";
    d.session.TimeAdjust = 0;
    const auto t = d.sys.clock.now();
    d.session.DoorStartMinute = static_cast<std::int16_t>(t.hour * 60 + t.minute);
    d.in.LastKeyTime = d.ClockSeconds();
    d.in.ArrowKeys = 0;
    d.con.CursorRow = 1;
    d.con.CursorCol = 1;
}

void SetLocalStart(Door& d) {
    auto& s = d.session;
    const auto t = d.sys.clock.now();
    s.CallerName = "SysOp";
    s.FirstName = "SysOp";
    s.MinutesLeft = 999;
    s.TimesOn = 1;
    s.BbsName = "Local";
    s.ComPort = 1;
    s.IsSysop = 1;
    s.LocalMode = 1;
    s.NodeNumber = 1;
    s.LocalDisplay = -1;
    s.LogonTime = platform::timeText(t).substr(0, 5);
    s.LogonMinute = static_cast<std::int16_t>(t.hour * 60 + t.minute);
    char date[16];
    std::snprintf(date, sizeof date, "%02d%02d%02d", t.month % 100, t.day % 100, t.year % 100);
    s.LastCallDate = date;
    s.BaudRate = "LOCAL";
    s.LockedRate = "LOCAL";
    s.AnsiOn = -1;
    s.ColourOn = -1;
}

void OpenLine(Door& d) {
    std::uint16_t irq = d.in.UseFossil == 1 ? 0 : static_cast<std::uint16_t>(d.PortIrq);
    const bool opened = d.sys.line.open(d.session.ComPort, irq, 3, d.in.UseFossil == 1 ? 1 : 0);
    if (d.in.UseFossil == 1 && (!opened || irq != platform::kFossilSignature)) {
        ClearScreen(d);
        PrintMarkup(d, std::string_view("Fossil driver not initialized!"),
                    {.fg = 12, .bg = 0, .blink = 1, .row = 10, .newline = 1, .centre = 1});
        DelaySeconds(d, 5);
        DoorExit(d, "Y");
    }
}

void FlushInput(Door& d, int which) {
    if (which != 2) d.sys.line.flushInput();
    if (which != 1) {
        while (!d.sys.console.readKey().empty()) {
        }
    }
}

namespace {

// The rest of a cursor-position answer ("row;colR") follows the "[" within
// moments; it is read away up to its final "R" (a few characters, a short
// while at most) so that it never reaches an answer as typed keys.
void discardAnswer(Door& d) {
    auto& line = d.sys.line;
    const std::int64_t deadline = d.sys.clock.monotonicMs() + 300;
    for (int taken = 0; taken < 16;) {
        if (line.charsWaiting()) {
            ++taken;
            if (line.readChar() == 'R') return;
            continue;
        }
        const std::int64_t left = deadline - d.sys.clock.monotonicMs();
        if (left <= 0) return;
        d.sys.waiter.wait(std::chrono::milliseconds(left));
    }
}

}  // namespace

void DetectAnsi(Door& d) {
    if (d.session.LocalMode == 1) {
        d.session.AnsiOn = -1;
        return;
    }
    auto& line = d.sys.line;
    for (int attempt = 0; attempt < 2; ++attempt) {
        line.flushInput();
        line.send(d.con.EscChar + "[6n");
        // Up to two seconds for the answer; its "[" is enough to know.
        const std::int64_t deadline = d.sys.clock.monotonicMs() + 2000;
        for (;;) {
            while (line.charsWaiting()) {
                if (line.readChar() == '[') {
                    d.session.AnsiOn = -1;
                    discardAnswer(d);
                    return;
                }
            }
            const std::int64_t left = deadline - d.sys.clock.monotonicMs();
            if (left <= 0) break;
            d.waitForInput(std::chrono::milliseconds(left));
        }
    }
}

}  // namespace galeview::doorkit
