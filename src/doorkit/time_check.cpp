#include "doorkit/time_check.h"

#include "base/numbers.h"
#include "doorkit/door_exit.h"
#include "doorkit/door_init.h"
#include "doorkit/input.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"
#include "doorkit/sysinfo.h"

namespace galeview::doorkit {

namespace {

bool inResetWindow(std::int32_t idle) {
    return (idle >= kResetWindow1 && idle <= kResetWindow1 + kResetWindowLength) ||
           (idle >= kResetWindow2 && idle <= kResetWindow2 + kResetWindowLength);
}

}  // namespace

std::string KeyboardTimeoutText(std::int32_t limit) {
    return "Keyboard timeout after" + base::IntText(limit / 60) + "." + std::to_string((limit % 60) * 100 / 60) +
           " minutes . . .";
}

void CheckTime(Door& d, std::int32_t& last) {
    const std::int32_t now = d.ClockSeconds();
    if (last < 1) last = now;
    std::int32_t idle = now - last;
    if (idle < 0) idle += 86400;  // the last key was before midnight
    if (d.IdleLimit < 60) d.IdleLimit = 300;

    if (idle > d.IdleLimit) {
        NewLines(d, 2);
        PrintMarkup(d, KeyboardTimeoutText(d.IdleLimit), {.fg = 12, .bg = 0, .bell = 1, .newline = 1, .centre = 1});
        DelaySeconds(d, 3);
        d.endedHow = "typed nothing for " + std::to_string(d.IdleLimit) + " seconds";
        DoorExit(d, "Y");
    }
    if (d.session.TimeLeft < 2) {
        NewLines(d, 1);
        PrintMarkup(d, std::string_view("Sorry, but your time has expired!"),
                    {.fg = 12, .bg = 0, .bell = 1, .newline = 1, .centre = 1});
        d.endedHow = "ran out of time";
        DoorExit(d, "Y");
    }
    d.screen.setCursor(d.con.CursorRow, d.con.CursorCol);
    if (d.session.LocalMode == 0 && d.sys.line.isDevice() && inResetWindow(idle)) {
        // A quiet serial port is closed and opened again, which resets the
        // device and never hangs up the caller. A line without a device (a
        // socket, standard input and output) has nothing to reset.
        d.flushRemote();
        d.sys.line.armCarrierEvent(false);
        d.sys.line.close();
        DelaySeconds(d, 2);
        OpenLine(d);
        if (d.sys.line.carrierLost()) CarrierLost(d);
        d.sys.line.armCarrierEvent(true);
        d.session.LocalMode = 0;
    }
}

}  // namespace galeview::doorkit
