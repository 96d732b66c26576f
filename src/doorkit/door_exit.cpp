#include "doorkit/door_exit.h"

#include <algorithm>

#include "base/text.h"
#include "doorkit/drop_io.h"
#include "doorkit/error_trap.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"
#include "doorkit/sysinfo.h"

namespace galeview::doorkit {

namespace {


// Prints a goodbye line: centred with ANSI, otherwise led by the blanks that
// centre its measuring text.
void goodbyeLine(Door& d, const std::string& measure, const std::string& shown, int fg, int newline) {
    if (d.session.AnsiOn == -1) {
        PrintMarkup(d, shown, {.fg = fg, .bg = 0, .newline = newline, .centre = 1});
    } else {
        const int lead = std::max(0, (80 - static_cast<int>(measure.size())) / 2);
        PrintMarkup(d, std::string(static_cast<std::size_t>(lead), ' ') + shown, {.fg = fg, .bg = 0, .newline = newline});
    }
}

}  // namespace

void DoorExit(Door& d, std::string_view mode, int exitStatus) {
    d.ending = true;
    auto& s = d.session;
    const bool goodbye = mode == "Y" || mode == "y";
    if (d.commandLineLocal) {
        LocalLine(d, "", 0x07);
        LocalLine(d, "Returning you to DOS", 0x07);
    } else {
        if (goodbye) {
            NewLines(d, 1);
            goodbyeLine(d, ("Thank YOU FOR USING " + s.DoorTitle).substr(0, 78), "Thank you for using ^" + s.DoorTitle + "^",
                        14, 1);
            NewLines(d, 1);
            const std::string bbs = base::Trim(s.BbsName);
            goodbyeLine(d, "PLEASE WAIT WHILE " + bbs + " RELOADS.", "Please wait while |" + bbs + "| reloads.", 11, 0);
            PrintMarkup(d, std::string_view(" "), {.fg = 15, .bg = 0, .newline = 1});
        }
        // The goodbye leaves before the disk work below, so the caller's last
        // screen never waits on the write-back's syncs.
        d.flushRemote();
    }
    // The time fields written back, and the minutes the log line gives, are
    // those of this moment on the session's clock.
    dropfiles::UpdateDerivedTimes(s, d.SessionMinute());
    if (!d.commandLineLocal) {
        // A dry run (galeview --check) writes nothing back.
        switch (d.dryRun ? DropWrite::kNothingToWrite : WriteDropFile(d)) {
            case DropWrite::kWritten:
            case DropWrite::kNothingToWrite:
                break;
            case DropWrite::kChangedMeanwhile:
                // The BBS gets the drop-file status: its file was not written.
                exitStatus = kExitDropFile;
                break;
            case DropWrite::kUnknownFormat:
                ShowErrorBanner(d);
                LocalText(d, 20, 20, "Error writing System File!!", 0x0F);
                DelaySeconds(d, 4);
                break;
        }
    }
    if (d.pendingErrorNumber != 0)
        AppendErrorLog(d, DoorExitLogLine(d.pendingErrorNumber, d.pendingErrorLine, d.sys.clock.now()));
    // One line for every session that ran, so the sysop can tell a caller
    // who left from one who hung up or ran out of time.
    if (s.DropType != dropfiles::kDropNone || d.commandLineLocal)
        AppendErrorLog(d, SessionEndLogLine(s, d.endedHow, d.sys.clock.now()));
    d.present();
    if (s.LocalMode == 0) {
        // A BBS may stop reading the line the moment the door has ended:
        // what the caller was sent must have left first.
        d.sys.line.drain(kDrainLimit);
        d.sys.line.armCarrierEvent(false);
        d.sys.line.close();
    }
    throw SessionEnd{exitStatus};
}

}  // namespace galeview::doorkit
