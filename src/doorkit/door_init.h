// Turning a program start into a door session: the constants and clocks, the
// local start or the configuration file and drop file, the record's
// completion, the status line and the line to the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "doorkit/command_line.h"
#include "doorkit/door.h"
#include "doorkit/door_config.h"

namespace galeview::doorkit {

// Turns a program start into a door session: the version check, the
// session clocks, the local start or the configuration file and drop file,
// the record's completion, the status line and the caller's line with its
// carrier watch. Returns with the session record filled, or ends the program.
// A caller's line the drop file names that cannot be the caller's: a
// DOOR32.SYS handle (line 2) that is no number, or 0 (no socket or COM
// handle a BBS hands over; descriptor 0 is the door's own standard input).
// An empty or negative handle is none: the caller is on standard input and
// output. DoorInit ends the start with this problem; --check reports it.
std::optional<StartupProblem> CallerLineProblem(const Door& d, const CommandLine& cl);

// Whether standard error is the caller's screen on a line of this kind: the
// caller on standard input and output, with standard error the same file as
// standard output. A standard error of its own (a BBS's log pipe) is not,
// and gets the door's diagnostics.
bool StderrIsCallersScreen(line::LineKind kind);

void DoorInit(Door& d, const doorkit::CommandLine& cl, const EnvLookup& env);

// Sets the constants and clocks of a new session: CrLf, EscChar, TimeAdjust,
// DoorStartMinute, LastKeyTime, ArrowKeys and the cursor state.
void SetSessionClocks(Door& d);

// Fills the session record with the values of a local session.
void SetLocalStart(Door& d);

// 1: discards the caller's unread input; 2: the sysop's typed-ahead keys;
// anything else: both.
void FlushInput(Door& d, int which);

// Opens the caller's line as start-up does: through the FOSSIL-style
// driver with /FD (ending the session with a message when none answers),
// otherwise directly with the IRQ option. Returns whether the line opened.
// At start-up (atStart) a missing driver is also told as a start-up problem.
bool OpenLine(Door& d, bool atStart = false);

// Asks the caller's terminal for its cursor position and sets AnsiOn to -1
// as soon as the answer starts to arrive. With the charset left to the door
// the charset probe is that question. When the drop file says the caller has
// ANSI, or charsetGiven (the sysop named the caller's charset), it is asked
// once, for at most kToldAnsiWaitMs; otherwise at most twice, about two
// seconds each. With no answer, AnsiOn is -1 when the drop file says the
// caller has ANSI, and is left as it was otherwise. A local session always
// has ANSI.
inline constexpr std::int64_t kToldAnsiWaitMs = 1000;
void DetectAnsi(Door& d, bool charsetGiven = false);

}  // namespace galeview::doorkit
