#include "doorkit/error_trap.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/numbers.h"
#include "base/text.h"
#include "doorkit/sysinfo.h"
#include "platform/files.h"

namespace galeview::doorkit {

namespace {

struct ErrorEntry {
    int number;
    const char* text;
};

constexpr ErrorEntry kErrorTexts[] = {
    {1, "NEXT without FOR"},      {2, "Syntax Error"},           {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},           {5, "Illegal Function Call"},  {6, "Overflow"},
    {7, "Out of Memory"},         {9, "Subscript out of range"}, {10, "Duplicate Definition"},
    {11, "Division by Zero"},     {13, "Type Mismatch"},         {14, "Out of String Space"},
    {24, "Device Timeout"},       {26, "FOR without NEXT"},      {29, "WHILE without WEND"},
    {30, "WEND without WHILE"},   {50, "FIELD overflow"},        {52, "Bad File Number"},
    {53, "File not found"},       {54, "Bad File Mode"},         {55, "File already OPEN"},
    {57, "Device I/O Error"},     {58, "File Already Exists"},   {61, "Disk Full"},
    {62, "Input Past End"},       {63, "Bad record number"},     {64, "Bad file name"},
    {68, "Device unavailable"},   {70, "Permission denied"},     {75, "Path/File access error"},
    {76, "Path not found"},
};

// A number as the log writes it: sign place (blank or minus), digits, one trailing blank.
std::string logNumber(int n) { return base::IntText(n) + " "; }

bool stopsUsingTheLine(int line) { return line >= 10 && line <= 70 && line % 10 == 0; }

}  // namespace

std::string ErrorText(int number) {
    for (const auto& e : kErrorTexts)
        if (e.number == number) return e.text;
    return "Undefined error";
}

std::string ErrorTrapLogLine(int number, int line, const platform::LocalTime& t) {
    return "Portico: ERROR # " + logNumber(number) + " in Line" + logNumber(line) + " ON " + platform::dateText(t) +
           " AT " + platform::timeText(t);
}

std::string DoorExitLogLine(int number, int line, const platform::LocalTime& t) {
    return "Portico: ERROR # " + logNumber(number) + " AT LINE " + logNumber(line) + " ON " + platform::dateText(t) +
           " AT " + platform::timeText(t);
}

std::string SessionEndLogLine(const dropfiles::Session& s, const std::string& how, const platform::LocalTime& t) {
    std::string who;
    for (char ch : s.CallerName.substr(0, 40)) {
        const auto u = static_cast<unsigned char>(ch);
        who += u >= 32 && u != 127 ? ch : '?';  // nothing from the drop file acts on a terminal
    }
    return "Galeview: SESSION END, " + base::Trim(who) + " on node " + std::to_string(s.NodeNumber) + " " + how +
           ", " + std::to_string(s.MinutesInDoor) + " minutes used ON " + platform::dateText(t) + " AT " +
           platform::timeText(t);
}

namespace {
std::filesystem::path errorLogPath() {
    std::error_code ec;
    return platform::PathFor(std::filesystem::current_path(ec), "PORTICO.ERR");
}
}  // namespace

bool AppendToErrorLogFile(const std::string& line, int* err) {
    return platform::AppendToFile(errorLogPath(), line + "\r\n", err);
}

void AppendErrorLog(Door& d, const std::string& line) {
    if (d.dryRun) {
        d.dryRun(line);
        return;
    }
    const auto path = errorLogPath();
    int err = 0;
    if (platform::AppendToFile(path, line + "\r\n", &err)) return;
    // The entry must survive somewhere: a full or read-only disk would
    // otherwise leave no trace of why the door ended.
    d.systemLog(line);
    d.diagnostic("cannot write the error log " + path.string() + ": " + std::strerror(err) + "; the entry was: " + line);
}

void ShowErrorBanner(Door& d) {
    auto& sc = d.screen;
    sc.setWindow(1, 23);
    sc.clear(1, 1, 23, screen::kScreenCols, 0x07);
    sc.setCursor(1, 1);
    BigText(d, "ERROR!", "#", 8, 20, AttrFromColours(31, 4));
}

// Escaped as --check prints it: the sentence may carry a drop file's path
// or a configuration's text, and goes to the sysop's terminal or log.
std::string ProblemSentence(const StartupProblem& p) {
    std::string s = "Galeview cannot start: " + p.what + ".";
    if (!p.fix.empty()) s += " What to do: " + p.fix + ".";
    return base::ShownSafely(s);
}

namespace {

// Whether a caller is known to be on the line: one named on the command
// line or by the drop file, unless the drop file describes a local logon.
bool callerLineKnown(const Door& d) { return d.lineNamed && d.session.LocalMode != 1; }

// The caller's one line about a failure, after what was already on its
// way: waited on until it has left, and its time kept for the hold.
void sendCallersLine(Door& d, std::string_view text) {
    d.flushRemote();
    d.sys.line.send(std::string(d.con.CrLf) + std::string(text) + d.con.CrLf);
    d.sys.line.drain(kDrainLimit);
    d.callerToldAtMs = d.sys.clock.monotonicMs();
}

// The caller's one line, once, on a line that may not be open yet. Failing
// to open it (the problem itself, perhaps) is no reason for more trouble.
void tellCaller(Door& d) {
    if (d.callerToldAtMs || !callerLineKnown(d)) return;
    auto& line = d.sys.line;
    std::uint16_t irq = 0;
    if (!line.open(d.session.ComPort > 0 ? d.session.ComPort : 1, irq, 3, 0)) return;
    sendCallersLine(d, kCannotStartText);
    line.close();
}

// Keeps the caller's one line up until kFailureHoldMs have passed since it
// was sent; nothing when the caller was not told.
void holdCallersLine(Door& d) {
    if (!d.callerToldAtMs) return;
    const std::int64_t left = *d.callerToldAtMs + kFailureHoldMs - d.sys.clock.monotonicMs();
    if (left > 0) d.sleep(std::chrono::milliseconds(left));
}

}  // namespace

void TellStartupProblem(Door& d, const StartupProblem& p) {
    d.startupProblem = p;
    d.diagnostic(ProblemSentence(p));
    tellCaller(d);
}

void StartupPause(Door& d, int units) {
    tellCaller(d);
    if (d.sys.console.interactive()) DelaySeconds(d, units);
}

void EndStartup(Door& d, const StartupProblem& p) {
    TellStartupProblem(d, p);
    AppendErrorLog(d, ErrorTrapLogLine(p.number, kLineStartup, d.sys.clock.now()));
    AppendErrorLog(d, ProblemSentence(p));
    holdCallersLine(d);
    throw SessionEnd{p.exitStatus};
}

void StartupErrorTrap(Door& d, const StartupProblem& p, int line) {
    TellStartupProblem(d, p);
    try {
        ErrorTrap(d, p.number, line, p.exitStatus);
    } catch (const SessionEnd&) {
        // The sentence goes right after the error trap's own line.
        AppendErrorLog(d, ProblemSentence(p));
        throw;
    }
}

void ErrorTrap(Door& d, int number, int line, int exitStatus) {
    d.ending = true;
    if (stopsUsingTheLine(line)) {
        d.session.LocalMode = 1;
        d.session.LocalDisplay = -1;
    } else if (d.remoteOn() && !d.callerToldAtMs) {
        // The caller is told at once, in one line, rather than left looking
        // at a screen that stopped; the error screen stays the sysop's.
        sendCallersLine(d, kRuntimeErrorText);
    }
    if (!d.startupProblem)
        d.diagnostic("the session ended on run-time error " + std::to_string(number) + " (" + ErrorText(number) +
                     ") at place " + std::to_string(line) + "; PORTICO.ERR has the line");
    // The error screen is the sysop's alone: nothing more goes to the caller.
    ShowErrorBanner(d);
    const int col = LocalText(d, 20, 20, ErrorText(number), static_cast<std::uint8_t>(AttrFromColours(28, 0)));
    LocalText(d, 20, col, "  Aborting.......", static_cast<std::uint8_t>(AttrFromColours(15, 0)));
    d.screen.setCursor(21, 1);

    // Two seconds, or until the sysop presses a key: only where the sysop's
    // terminal shows the error screen.
    const std::int64_t deadline = d.sys.clock.monotonicMs() + 2000;
    while (d.sys.console.interactive()) {
        if (!d.sys.console.readKey().empty()) break;
        const std::int64_t left = deadline - d.sys.clock.monotonicMs();
        if (left <= 0) break;
        d.waitForInput(std::chrono::milliseconds(left));
    }
    AppendErrorLog(d, ErrorTrapLogLine(number, line, d.sys.clock.now()));
    holdCallersLine(d);
    throw SessionEnd{exitStatus};
}

}  // namespace galeview::doorkit
