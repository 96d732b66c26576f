// The door kit's context: everything one session shares.
//
// One Door is made in main (or by a test on a fake platform) and passed by
// reference to every door-kit routine. It owns the session record, the
// console state, the input state and the local screen, and reaches the
// machine only through the platform services handed to it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/runtime_error.h"
#include "doorkit/caller_keys.h"
#include "doorkit/startup_problem.h"
#include "dropfiles/drop_files.h"
#include "dropfiles/session.h"
#include "line/line.h"
#include "line/line_choice.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "platform/system_log.h"
#include "platform/waiter.h"
#include "screen/ansi_device.h"
#include "screen/sysop_console.h"
#include "screen/text_screen.h"

namespace galeview::doorkit {

// The machine as the door sees it.
struct Services {
    platform::Clock& clock;
    platform::Waiter& waiter;
    line::Line& line;
    screen::SysopConsole& console;
    // Runs the sysop's shell on the terminal (a test puts in a stand-in).
    platform::ShellProcess shell = platform::RunInteractiveShell;
    // The console again, when it offers the session to sysop's monitors (null: it does not).
    monitor::MonitorOffer* monitor = nullptr;
    // Replaces the caller's line before it is first opened, when start-up
    // learns (from the drop file) what the line really is. Empty when the
    // line is fixed, as in most tests.
    std::function<void(const line::LineChoice&)> chooseLine{};
    // Decides the sysop's console once start-up knows the caller's line (a
    // terminal the door was started on may turn out to be the caller's).
    // Empty when the console was fixed before the session began.
    std::function<void(const line::LineChoice&)> settleConsole{};
};

// The kit's own idea of the cursor and the constant strings of output.
struct ConsoleState {
    int CursorRow = 1;  // 1..23
    int CursorCol = 1;  // 1..80
    std::string EscChar = "\x1b";
    std::string CrLf = "\r\n";
    int MarkupOff = 0;  // one-shot: the next PrintMarkup prints markers as typed
};

// The input routine's shared state.
struct InputState {
    std::string LastKey;
    std::int16_t LastKeyCode = 0;
    std::int32_t LastKeyTime = 0;
    std::int16_t ArrowKeys = 0;
    std::int16_t SkipNewLine = 0;
    std::int16_t ChatActive = 0;
    std::int16_t UseFossil = 0;
    std::int16_t HelpShown = 0;
    // The caller's half-received escape sequence, kept from one input to the next.
    CallerKeyDecoder CallerKeys;
    // The last answer is a cursor word ("UP" ...) from the caller's terminal,
    // not from the sysop's keyboard.
    bool CallerCursor = false;
    // The last answer, echoed, ended by itself at its length (at CompletedAtMs
    // of the steady clock): an Enter that follows it closely still belongs to
    // it (see kOwnEnterMs). Cleared by the next input's first key.
    bool CompletedItself = false;
    std::int64_t CompletedAtMs = 0;
};

// Ends the session: thrown by the routines that never return (DoorExit,
// ErrorTrap, CarrierLost, fatal start-up checks) and caught in main, so that
// destructors run, files close and the terminal is restored.
struct SessionEnd {
    int exitCode = 0;
};

// A run-time error with the runtime's error number (base/runtime_error.h).
using base::RuntimeError;

class Door {
public:
    explicit Door(Services services);
    // Whatever is still gathered for the caller goes out before the line is released.
    ~Door();
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    Services sys;
    dropfiles::Session session;
    ConsoleState con;
    InputState in;
    std::int32_t IdleLimit = 0;  // seconds of keyboard inactivity allowed

    // From the command line: the upper-cased words as given, and what they ask.
    std::string CommandLine;
    bool commandLineLocal = false;  // "LOCAL" was one of the words
    std::int16_t PortIrq = 0;
    // The sysop named the caller's line on the command line (--line stdio,
    // fd:N or tty:PATH): the caller is on it whatever COM port the drop file gives.
    bool lineNamed = false;

    // The drop file the session was read from: what was kept of it for the
    // writer, and the files as found on this machine (empty when none).
    dropfiles::DropKept dropKept;
    std::string dropFile;        // the drop file itself (USERINFO.DAT for that format)
    std::string pcboardSysFile;  // the PCBOARD.SYS read with USERS.SYS
    std::string usersFile;       // the PCBoard user file, when one was found
    std::string configFile;      // the door's configuration file as found (empty when none)
    // Each file the write-back writes over, as start-up read it: which file
    // it was and its bytes. Nothing is written over one that another program
    // changed, replaced or deleted since.
    struct FileAsRead {
        std::string path;
        std::optional<platform::FileIdentity> identity;
        std::string bytes;
    };
    std::vector<FileAsRead> filesAsRead;

    // What the caller is doing, for the sysop's list of running nodes.
    std::string activity = "starting";

    // A run-time error still to be logged when the session ends (0 = none).
    int pendingErrorNumber = 0;
    int pendingErrorLine = 0;

    // An end of the session is under way (DoorExit, ErrorTrap or a
    // signal's): a signal now ends the program at once.
    bool ending = false;
    // How the session ends, for the error log's session-end line: what the
    // routine that ends it says (the caller left, unless told otherwise).
    std::string endedHow = "left";

    // Where the door's own diagnostics go when the error log cannot take
    // them; silent when standard error is the caller's line.
    bool stderrIsCaller = false;
    void diagnostic(std::string_view text) const;
    // A dry run (galeview --check): when set, nothing is written anywhere;
    // error-log lines and diagnostics go here instead, and the drop file is
    // not written back.
    std::function<void(std::string_view line)> dryRun{};
    // What start-up did that the sysop should know, in sentences (a drop
    // file taken in place of one that is not there); --check shows them.
    std::vector<std::string> startupNotes;
    // The start-up problem that ended the session, in words (none: it started).
    std::optional<StartupProblem> startupProblem;
    // When (steady clock) the caller was told in one line that the door
    // cannot go on; none: not told. The line stays up a while before the
    // door ends, since many BBSes clear the caller's screen at once.
    std::optional<std::int64_t> callerToldAtMs;
    // The system log, for error-log lines that PORTICO.ERR could not take.
    void (*systemLog)(std::string_view line) = platform::WriteSystemLog;

    // The sysop's screen and its ANSI device.
    screen::TextScreen screen;
    screen::AnsiDevice cons;

    // The two channels. sendRemote writes to the caller when LocalMode is 0;
    // writeLocal renders through the ANSI device at (row, col) when
    // LocalDisplay is -1.
    //
    // The caller's bytes are gathered and go out in one write when the door
    // shows the local screen (every wait, sleep and end does), or once
    // kGatherBytes have piled up. So the sysop's terminal never shows what
    // the caller has not been sent, and a screen costs a few system calls
    // instead of one per piece of text.
    static constexpr std::size_t kGatherBytes = 4096;
    void sendRemote(std::string_view bytes);
    // Sends what is gathered, now. Call it before anything that talks to the
    // line directly (a query, closing it) or blocks.
    void flushRemote();
    void writeLocal(int row, int col, std::string_view bytes);
    bool remoteOn() const { return session.LocalMode == 0; }
    bool localOn() const { return session.LocalDisplay == -1; }

    // Sends what is gathered for the caller, then shows the local screen on
    // the sysop's terminal.
    void present();
    // present(), then blocks until input may be waiting or the timeout passes.
    void waitForInput(std::chrono::milliseconds timeout);
    // present(), then sleeps the whole duration.
    void sleep(std::chrono::milliseconds duration);

    // The session's time of day, for measuring how long things take (the
    // idle keyboard, an answer's time-out, the minutes in the door, a chat).
    // From anchorClock() on it is the time of day the wall clock showed then,
    // run on by the monotonic clock: a daylight-saving change or the system
    // clock set an hour back or on moves what the caller is shown, never how
    // long the caller has been here. Before anchorClock() it is the wall
    // clock's own time of day.
    void anchorClock();
    // Milliseconds since midnight (0..86,399,999) on that clock.
    std::int32_t SessionMsOfDay() const;
    // Seconds since midnight on that clock.
    std::int32_t ClockSeconds() const;
    // The minute of the day (0..1439) on that clock, for the session's time fields.
    int SessionMinute() const;

private:
    std::string gathered_;  // bytes for the caller not yet sent
    struct ClockAnchor {
        std::int64_t monotonicMs;  // the monotonic clock then
        std::int64_t msOfDay;      // the wall clock's time of day then
    };
    std::optional<ClockAnchor> anchor_;
};

}  // namespace galeview::doorkit
