// The end of every run-time error: the error screen, the error log
// PORTICO.ERR, and the end of the program.
#pragma once

#include <chrono>
#include <string>

#include "doorkit/door.h"
#include "doorkit/exit_status.h"

namespace galeview::doorkit {

// Where an error happened, for the log. Errors at the places numbered 10 to
// 70 are those while the caller's line may be unusable or not yet open; for
// them the door stops using the line before it shows the error.
enum ErrorLine : int {
    kLineUnknown = 0,
    kLineSerial = 10,     // opening, using or closing the caller's line
    kLineStartup = 20,    // reading the configuration file or the drop file at start-up
    kLineDropWrite = 40,  // writing the drop file back at exit (the goodbye has been sent)
    kLineApplication = 100,  // a feature of the application
    kLineDoorKit = 110,      // the door kit's own routines
};

// How long the caller's one line about a failure stays on the caller's
// screen before the door ends, and how long the door waits at its end for
// the line to take what it was sent.
inline constexpr int kFailureHoldMs = 3000;
inline constexpr std::chrono::milliseconds kDrainLimit{5000};

// The text the error screen shows for a run-time error number.
std::string ErrorText(int number);

// The two forms of the error log line, without the line break.
std::string ErrorTrapLogLine(int number, int line, const platform::LocalTime& t);
std::string DoorExitLogLine(int number, int line, const platform::LocalTime& t);

// The line each session end leaves in the error log: who, on which node, how
// the session ended and the minutes used, with the date and time.
std::string SessionEndLogLine(const dropfiles::Session& s, const std::string& how, const platform::LocalTime& t);

// Appends one line (CR LF added) to PORTICO.ERR in the door's directory;
// false (with errno in *err) when it cannot.
bool AppendToErrorLogFile(const std::string& line, int* err);

// Appends one line to PORTICO.ERR through the door.
// When the log itself cannot be written, the line goes to the system log
// and to the door's diagnostics instead; the door never loops on that.
void AppendErrorLog(Door& d, const std::string& line);

// Shows the error on the local screen, logs it and ends the program without
// writing the drop file, with the given exit status. Never returns.
[[noreturn]] void ErrorTrap(Door& d, int number, int line, int exitStatus = kExitRuntimeError);

// Tells of a start that cannot go on, at once: the plain sentence on
// standard error unless that is the caller's screen and, when a caller is
// known to be on the line, the caller's one line (kCannotStartText) on it.
// The door keeps the problem (startupProblem) for galeview --check.
void TellStartupProblem(Door& d, const StartupProblem& p);

// A failed start's pause on its local message (units as DelaySeconds). The
// caller, when known, is told first, at once; the pause is taken only when
// the sysop's terminal shows the local screen, since nobody else sees it.
void StartupPause(Door& d, int units);

// A start-up failure that has shown its own message: tells of it, logs the
// error line in ErrorTrap's form with the plain sentence as a line of its
// own after it, and ends the program with the problem's exit status.
[[noreturn]] void EndStartup(Door& d, const StartupProblem& p);

// A run-time error at start-up (the configuration file or the drop file):
// tells of it, then the error trap with the problem's number and exit
// status, and the plain sentence after the trap's log line.
[[noreturn]] void StartupErrorTrap(Door& d, const StartupProblem& p, int line = kLineStartup);

// The local error screen: cleared, a beep, "ERROR!" in block letters at row 8.
void ShowErrorBanner(Door& d);

}  // namespace galeview::doorkit
