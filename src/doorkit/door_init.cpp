#include "doorkit/door_init.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "base/numbers.h"
#include "base/text.h"
#include "doorkit/door_exit.h"
#include "doorkit/drop_io.h"
#include "doorkit/error_trap.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"
#include "doorkit/sysinfo.h"
#include "dropfiles/drop_files.h"
#include "platform/files.h"
#include "platform/system_facts.h"

namespace galeview::doorkit {

void SetSessionClocks(Door& d) {
    d.con.CrLf = "\r\n";
    d.con.EscChar = "\x1b";
    d.session.TimeAdjust = 0;
    d.anchorClock();
    d.session.DoorStartMinute = static_cast<std::int16_t>(d.SessionMinute());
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

namespace {

// The configuration file as configured, or a run-time error the start-up's
// error handler reports (53 when missing, 62 when shorter than four lines).
DoorConfig readConfig(const std::string& path, const EnvLookup& env, std::optional<int> node) {
    const auto located = LocateConfiguredFile(path);
    if (!located) throw base::RuntimeError{53, "configuration file not found"};
    const auto text = platform::ReadWholeFile(*located, kConfigFileCap);
    if (!text && (errno == base::kNotRegularFile || errno == base::kOverCap))
        throw base::RuntimeError{base::ErrorNumberForErrno(errno),
                                     platform::ReadFailureText(*located, errno, kConfigFileCap)};
    if (!text) throw base::RuntimeError{53, "configuration file cannot be read"};
    auto config = ParseDoorConfig(*text, env, node);
    if (!config) throw base::RuntimeError{62, "configuration file has fewer than four lines"};
    return *config;
}

// Error numbers of the start-up failures that have no run-time error of
// their own, as the error log records them.
constexpr int kErrNoConfigPath = 53;     // no configuration file named: none to open
constexpr int kErrUnknownFormat = 64;    // the drop file's name is of no known format
constexpr int kErrLocalNoKeyboard = 68;  // a local logon with no sysop's keyboard
constexpr int kErrNoLine = 68;           // the caller's line could not be opened

// The configuration file's run-time error at start-up, in words.
StartupProblem configProblem(const std::string& path, const base::RuntimeError& e) {
    StartupProblem p{e.number, kExitUsage, "the configuration file " + path + " cannot be read", ""};
    if (e.number == 75) {
        p.what = "the configuration file " + path + " " + e.detail;
        p.fix = "make it a plain file of a few lines";
    } else if (e.number == 62) {
        p.what = "the configuration file " + path + " has fewer than four lines";
        p.fix = "give it four lines: the drop file's path, the BBS's name, the sysop's first name and last name "
                "(data/galeview.cfg is an example)";
    } else if (!LocateConfiguredFile(path)) {
        p.what = "the configuration file " + path + " is not there";
        p.fix = "name the configuration file by its full path, or leave it out and give the drop file with --dropfile";
    } else {
        p.fix = "let the user the BBS runs the door as read it";
    }
    return p;
}

// The caller's line in words, as the session would open it.
std::string lineWords(const Door& d, const CommandLine& cl, const line::LineChoice& c) {
    using line::LineKind;
    switch (c.kind) {
        case LineKind::Stdio: return "standard input and output";
        case LineKind::Fd: return "descriptor " + std::to_string(c.fd);
        case LineKind::Tty: return c.path;
        case LineKind::Tcp: return "the connection to " + c.host + ":" + std::to_string(c.port);
        case LineKind::None: return "no line";
        case LineKind::NotGiven: break;
    }
    return "COM" + std::to_string(d.session.ComPort) + " (" + ComDevicePath(cl, d.session.ComPort) + ")";
}

// The configuration file, or (with --dropfile and no configuration file)
// an empty one that --dropfile completes.
DoorConfig startConfig(Door& d, const doorkit::CommandLine& cl, const EnvLookup& env) {
    DoorConfig config;
    if (!cl.configPath.empty()) {
        try {
            config = readConfig(cl.configPath, env, cl.node);
        } catch (const base::RuntimeError& e) {
            d.screen.clear(1, 1, 23, screen::kScreenCols, 0x07);
            StartupErrorTrap(d, configProblem(cl.configPath, e));
        }
    } else if (cl.dropFile.empty()) {
        d.screen.clear(1, 1, 23, screen::kScreenCols, 0x07);
        BigText(d, "ERROR!", "#", 8, 20, AttrFromColours(31, 4));
        LocalText(d, 20, 20, "No Configuration file has been specified!", 0x0F);
        StartupPause(d, 3);
        EndStartup(d, {kErrNoConfigPath, kExitUsage, "the door's command names neither a configuration file nor a drop file",
                       "add --dropfile and the BBS's placeholder for the drop file's path (or the configuration "
                       "file's path) to the door's command"});
    }
    if (!cl.dropFile.empty()) {
        config.openPath = cl.dropFile;
        config.DropPath = base::Trim(base::Upper(cl.dropFile));
    }
    return config;
}

// Without a configuration file the BBS and sysop names are the drop file's,
// where it has them, else plain words that read well in the goodbye.
void namesFromDropFile(dropfiles::Session& s) {
    s.BbsName = base::Trim(s.DropBbsName);
    if (s.BbsName.empty()) s.BbsName = "the BBS";
    if (!base::Trim(s.SysopFirst + s.SysopLast).empty()) return;  // the reader set them (TRIBBS.SYS)
    if (s.DropType == dropfiles::kDropTribbs && !base::Trim(s.SysopFull).empty()) {
        // A one-word name TRIBBS.SYS gave: kept, since its line is written back from it.
        s.SysopFirst = s.SysopFull;
        return;
    }
    const std::string first = base::Trim(s.BbsSysopFirst), last = base::Trim(s.BbsSysopLast);
    const std::string full = base::Trim(s.BbsSysopName);
    if (!first.empty() || !last.empty()) {
        s.SysopFirst = first;
        s.SysopLast = last;
    } else if (const auto blank = full.find(' '); blank != std::string::npos) {
        s.SysopFirst = full.substr(0, blank);
        s.SysopLast = base::Trim(full.substr(blank + 1));
    } else {
        s.SysopFirst = full.empty() ? "Sysop" : full;
    }
    s.SysopFull = s.SysopLast.empty() ? s.SysopFirst : s.SysopFirst + " " + s.SysopLast;
}

// DOOR32.SYS names the caller's line itself: comm type 2 is a telnet
// socket the BBS handed over, 1 a serial line, both by their handle; a
// handle of -1 (or none) is a door on standard input and output, 0 being
// refused before this by CallerLineProblem (the terminal
// there is then the caller's, never the sysop's). A line named on the
// command line always wins. The line the session will have goes into
// *chosen. Returns false when the line cannot be told apart from the
// sysop's terminal (no handle, and the sysop's terminal was already taken
// on standard input and output, as --sysop-terminal on does).
bool lineFromDoor32(Door& d, const doorkit::CommandLine& cl, line::LineChoice* chosen) {
    using line::LineKind;
    const auto& s = d.session;
    *chosen = cl.line;
    if (s.DropType != dropfiles::kDropDoor32 || cl.line.kind != LineKind::NotGiven || !d.sys.chooseLine) return true;
    if (s.CommType != 1 && s.CommType != 2) return true;  // a local logon: no line
    line::LineChoice& c = *chosen;                     // --charset and --telnet stay
    if (s.CommHandle > 0) {
        c.kind = LineKind::Fd;
        c.fd = static_cast<int>(s.CommHandle);
        // Telnet without offers (unless --telnet asks for them): the BBS
        // has negotiated already, the door only answers.
        if (s.CommType == 2) c.telnet = true;
    } else {
        if (d.sys.console.interactive()) return false;
        c.kind = LineKind::Stdio;
        d.stderrIsCaller = StderrIsCallersScreen(LineKind::Stdio);
    }
    d.sys.chooseLine(c);
    d.lineNamed = true;
    return true;
}

// A text from a file, fit to quote in a sentence: short, and no byte that
// would act on a terminal.
std::string inQuotes(std::string_view text) {
    std::string q;
    for (char ch : text.substr(0, 24)) {
        const auto u = static_cast<unsigned char>(ch);
        q += u >= 32 && u < 127 ? ch : '?';
    }
    return "\"" + q + (text.size() > 24 ? "...\"" : "\"");
}

}  // namespace

bool StderrIsCallersScreen(line::LineKind kind) {
    return kind == line::LineKind::Stdio && platform::MaybeSameFile(platform::kStandardError, platform::kStandardOutput);
}

std::optional<StartupProblem> CallerLineProblem(const Door& d, const CommandLine& cl) {
    const auto& s = d.session;
    if (s.DropType != dropfiles::kDropDoor32 || cl.line.kind != line::LineKind::NotGiven) return std::nullopt;
    if (s.CommType != 1 && s.CommType != 2) return std::nullopt;  // a local logon: no line
    const auto& lines = d.dropKept.lines;
    const std::string handle = base::Trim(lines.size() > 1 ? lines[1] : std::string());
    const char* fix = "set the BBS to write there the socket (or COM) handle it hands the door, or -1 for a door on "
                      "standard input and output; or name the caller's line with --line";
    const std::size_t digits = handle.find_first_not_of("0123456789", handle.rfind('-', 0) == 0 ? 1 : 0);
    const bool number = digits == std::string::npos && handle.find_first_of("0123456789") != std::string::npos;
    if (!handle.empty() && !number)
        return StartupProblem{kErrNoLine, kExitNoLine,
                              "DOOR32.SYS line 2 gives the caller's handle as " + inQuotes(handle) + ", which is no number",
                              fix};
    if (number && s.CommHandle == 0)
        return StartupProblem{kErrNoLine, kExitNoLine,
                              "DOOR32.SYS line 2 gives the caller's handle as 0, which is no line a BBS hands over "
                              "(descriptor 0 is the door's own standard input)",
                              fix};
    return std::nullopt;
}

void DoorInit(Door& d, const doorkit::CommandLine& cl, const EnvLookup& env) {
    auto& s = d.session;
    if (platform::GetDosVersion().major < 3) {
        d.screen.clear(1, 1, 23, screen::kScreenCols, 0x07);
        d.screen.setCursor(1, 1);
        LocalLine(d, "", 0x07);
        LocalLine(d, "This program requires the use of DOS 3.x and above!!", 0x07);
        DelaySeconds(d, 3);
        DoorExit(d, "N");
    }
    SetSessionClocks(d);
    d.in.UseFossil = cl.fossil ? 1 : 0;
    const auto irq = env("IRQ");
    d.PortIrq = static_cast<std::int16_t>(cl.portIrq(irq ? irq->c_str() : nullptr));

    using line::LineKind;
    // A line named on the command line is the caller's from the start, so a
    // start that fails can still tell the caller.
    d.lineNamed = !cl.local && (cl.line.kind == LineKind::Stdio || cl.line.kind == LineKind::Fd ||
                                cl.line.kind == LineKind::Tty || cl.line.kind == LineKind::Tcp);
    if (cl.local) {
        SetLocalStart(d);
    } else {
        DoorConfig config = startConfig(d, cl, env);
        const bool configLess = cl.configPath.empty();
        if (!configLess) d.configFile = LocateConfiguredFile(cl.configPath).value_or("");
        s.DropPath = config.DropPath;
        s.BbsName = config.BbsName;
        s.SysopFirst = config.SysopFirst;
        s.SysopLast = config.SysopLast;
        s.SysopFull = s.SysopFirst + " " + s.SysopLast;
        // The format the sysop names wins; else the file's name tells it, and
        // a name that fits none (a BBS's own, such as XTRN.DAT) leaves it to
        // what the file holds, when that is beyond doubt.
        auto format = dropfiles::RecogniseDropFormat(s.DropPath);
        const auto named = dropfiles::DropFormatNamed(cl.dropFileFormat);
        if (!named && format == dropfiles::kDropNone) {
            if (const auto standIn = StandInDropFile(config.openPath)) {
                const std::string note = "The drop file " + base::ShownSafely(config.openPath) +
                                         " is not there; the door started with " + base::ShownSafely(*standIn) +
                                         ", the one drop file in its folder.";
                d.startupNotes.push_back(note);
                AppendErrorLog(d, note);
                d.diagnostic(note);
                config.openPath = *standIn;
                config.DropPath = base::Trim(base::Upper(*standIn));
                s.DropPath = config.DropPath;
                format = dropfiles::RecogniseDropFormat(s.DropPath);
            }
        }
        if (named) format = *named;
        else if (format == dropfiles::kDropNone) format = DropFormatByContent(config);
        if (format == dropfiles::kDropNone) {
            const std::string file = config.openPath;
            const bool found = LocateConfiguredFile(file).has_value();
            for (const std::string& line :
                 {std::string(), std::string("Configuration error!  You must specify the path to one of the following:"),
                  std::string("USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,"),
                  std::string("DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS, DOOR32.SYS or CHAIN.TXT"),
                  "The drop file " + file + " has none of these names, and " +
                      (found ? "what it holds is not" : "it cannot be found, so it"),
                  std::string(found ? "plainly one of them: name its format with --dropfile-format."
                                    : "cannot be told by what it holds either.")})
                LocalLine(d, line, 0x07);
            StartupPause(d, 3);
            if (!found)
                EndStartup(d, {53, kExitDropFile, "the drop file " + file + " is not there",
                               "check that the BBS writes this node's drop file there (--dropfile, or line 1 of the "
                               "configuration file, must name it); where the BBS names one file and writes another, "
                               "name the one it writes (for example %nDOOR.SYS)"});
            // The sentence (standard error too) names every format read.
            EndStartup(d, {kErrUnknownFormat, kExitDropFile,
                           "the drop file " + file + " is of no format the door can tell by its name or by what it holds",
                           "name the file by its format (" + dropfiles::DropFormatList() +
                               ", in any letter case), or name its format with --dropfile-format NAME"});
        }
        ReadDropFile(d, config, format, env, cl.node);
        if (configLess) namesFromDropFile(s);
    }
    dropfiles::CompleteSessionRecord(s);
    if (const auto problem = CallerLineProblem(d, cl)) {
        // A session on a line that is not the caller's would reach nobody.
        LocalLine(d, problem->what, 0x07);
        EndStartup(d, *problem);
    }
    line::LineChoice chosen;
    if (!lineFromDoor32(d, cl, &chosen)) {
        LocalLine(d, "DOOR32.SYS gives no handle for the caller's line; name it with --line.", 0x07);
        EndStartup(d, {kErrNoLine, kExitNoLine,
                       "DOOR32.SYS gives no handle, so the caller is on standard input and output, but "
                       "--sysop-terminal on takes that terminal for the sysop's",
                       "leave out --sysop-terminal on, or name the caller's line with --line"});
    }
    if (d.sys.settleConsole) d.sys.settleConsole(chosen);
    if (d.lineNamed && s.LocalMode == 1 && base::ReadNumber(s.SpeedWithoutPort) > 0) {
        // BBS packages that hand the caller over on a descriptor often write
        // COM0 into the drop file; a real speed there is a caller, not a
        // local logon.
        s.BaudRate = s.SpeedWithoutPort;
        s.LocalMode = 0;
    }
    if (!cl.local && s.LocalMode == 1 && !d.sys.console.interactive()) {
        // A local logon is the sysop at the keyboard; with no keyboard the
        // session would wait for nobody until its time ran out.
        LocalLine(d, "The drop file describes a local logon, but there is no sysop's keyboard.", 0x07);
        EndStartup(d, {kErrLocalNoKeyboard, kExitDropFile,
                       "the drop file " + d.dropFile + " describes a local logon (no caller's line), but there is no "
                       "sysop's keyboard",
                       d.lineNamed ? "check the drop file the BBS writes for this node: its speed says LOCAL, or it "
                                     "gives no COM port and no speed"
                                   : "when a caller is on standard input and output, say so with --line stdio; "
                                     "otherwise check the BBS writes this node's drop file for the caller"});
    }
    StatusLine(d);
    d.con.CursorRow = std::min(d.screen.cursorRow(), 23);
    d.con.CursorCol = d.screen.cursorCol();
    if (s.LocalMode == 1) return;
    if (!OpenLine(d, true)) {
        // No caller can be reached: a session would only wait for its time
        // to run out, and the BBS would log a door that ran.
        LocalLine(d, "The caller's line cannot be opened.", 0x07);
        EndStartup(d, {kErrNoLine, kExitNoLine, "the caller's line, " + lineWords(d, cl, chosen) + ", cannot be opened",
                       chosen.kind == line::LineKind::Fd
                           ? "the BBS hands the door no open descriptor there: check the handle in DOOR32.SYS or --line fd:N"
                           : "check the device exists and the user the BBS runs the door as may open it (--com N=PATH "
                             "maps a COM port to a device)"});
    }
    d.sys.line.armCarrierEvent(true);
}

bool OpenLine(Door& d, bool atStart) {
    std::uint16_t irq = d.in.UseFossil == 1 ? 0 : static_cast<std::uint16_t>(d.PortIrq);
    // A line the sysop named is opened as port 1 when the drop file gave none.
    const int port = d.session.ComPort == 0 && d.lineNamed ? 1 : d.session.ComPort;
    const bool opened = d.sys.line.open(port, irq, 3, d.in.UseFossil == 1 ? 1 : 0);
    if (d.in.UseFossil == 1 && (!opened || irq != line::kFossilSignature)) {
        ClearScreen(d);
        PrintMarkup(d, std::string_view("Fossil driver not initialized!"),
                    {.fg = 12, .bg = 0, .blink = 1, .row = 10, .newline = 1, .centre = 1});
        DelaySeconds(d, 5);
        if (atStart)
            TellStartupProblem(d, {kErrNoLine, kExitNoLine, "/FD asks for the caller's line as a FOSSIL port, and no line could be had",
                                   "check the line the drop file or --line names; /FD needs nothing more on this machine"});
        // The session never had a line: the error log says so and the BBS
        // sees a failure, not a caller who left.
        d.pendingErrorNumber = kErrNoLine;
        d.endedHow = "had no line (/FD and no FOSSIL port)";
        d.pendingErrorLine = kLineSerial;
        DoorExit(d, "Y", kExitNoLine);
    }
    return opened;
}

void FlushInput(Door& d, int which) {
    if (which != 2) {
        d.sys.line.flushInput();
        d.in.CallerKeys.reset();  // a half-read key sequence goes with the rest
    }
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

// A cursor-position answer's column: "ESC [ row ; col R" read from the line
// for up to waitMs. Bytes before its "[" are dropped; nullopt when none came
// whole in time.
std::optional<int> answeredColumn(Door& d, std::int64_t waitMs) {
    auto& line = d.sys.line;
    const std::int64_t deadline = d.sys.clock.monotonicMs() + waitMs;
    enum { kBefore, kRow, kCol } at = kBefore;
    int col = 0;
    for (int taken = 0; taken < 64;) {
        if (!line.charsWaiting()) {
            const std::int64_t left = deadline - d.sys.clock.monotonicMs();
            if (left <= 0) return std::nullopt;
            d.sys.waiter.wait(std::chrono::milliseconds(left));
            continue;
        }
        ++taken;
        const int c = line.readChar();
        if (c == '[') {
            at = kRow;
            col = 0;
        } else if (at == kRow && c == ';') {
            at = kCol;
        } else if (at == kCol && c >= '0' && c <= '9' && col < 1000) {
            col = col * 10 + (c - '0');
        } else if (at == kCol && c == 'R') {
            return col;
        } else if (at != kBefore && !(c >= '0' && c <= '9')) {
            at = kBefore;  // not an answer after all
        }
    }
    return std::nullopt;
}

// The caller's charset, when the line leaves it to the door. At the start of
// the row, a character that is two bytes in UTF-8 (the cent sign, one column
// wide everywhere), then a cursor-position query: a UTF-8 terminal draws one
// character and answers column 2, a terminal of code page 437 draws the two
// bytes as two characters and answers column 3. The cells the probe drew
// are blanked again. It goes out ahead of what the door has gathered for
// the caller so far, which then goes in the charset found. A terminal that
// does not answer within waitMs is taken for code page 437. True when the
// terminal answered: it then understands ANSI too.
bool probeCharset(Door& d, std::int64_t waitMs) {
    auto& line = d.sys.line;
    line.flushInput();
    line.send("\r\xC2\xA2\x1b[6n");
    const std::optional<int> col = answeredColumn(d, waitMs);
    line.decideCharset(col == 2);
    const int drawn = col && *col >= 2 && *col <= 3 ? *col - 1 : 2;
    line.send("\r" + std::string(static_cast<std::size_t>(drawn), ' ') + "\r");
    return col.has_value();
}

// One cursor-position query and up to waitMs for its answer, whose "[" is
// enough to know; the rest of the answer is read away.
bool queryAnswered(Door& d, std::int64_t waitMs) {
    auto& line = d.sys.line;
    line.flushInput();
    // The query goes out at once, after what came before it.
    d.sendRemote(d.con.EscChar + "[6n");
    d.flushRemote();
    const std::int64_t deadline = d.sys.clock.monotonicMs() + waitMs;
    for (;;) {
        while (line.charsWaiting()) {
            if (line.readChar() == '[') {
                discardAnswer(d);
                return true;
            }
        }
        const std::int64_t left = deadline - d.sys.clock.monotonicMs();
        if (left <= 0) return false;
        d.waitForInput(std::chrono::milliseconds(left));
    }
}

}  // namespace

void DetectAnsi(Door& d, bool charsetGiven) {
    if (d.session.LocalMode == 1) {
        d.session.AnsiOn = -1;
        return;
    }
    // When the drop file or the sysop has said what the caller's terminal
    // is, one question with a short wait is enough: a terminal that never
    // answers then starts within a second, on that word.
    const bool toldAlready = d.session.DropSaysAnsi == -1 || charsetGiven;
    const int tries = toldAlready ? 1 : 2;
    const std::int64_t waitMs = toldAlready ? kToldAnsiWaitMs : 2000;
    auto& line = d.sys.line;
    bool answered = false;
    int asked = 0;
    // The charset probe is a cursor-position query itself: its answer tells
    // the charset and that the terminal understands ANSI, in one round trip.
    if (line.charsetUndecided()) {
        answered = probeCharset(d, waitMs);
        ++asked;
    }
    while (!answered && asked < tries) {
        answered = queryAnswered(d, waitMs);
        ++asked;
    }
    if (answered) {
        d.session.AnsiOn = -1;
        return;
    }
    // No answer: some terminals (and some BBS packages in between) never
    // answer the request; the drop file's word on the caller's terminal
    // then decides.
    if (d.session.DropSaysAnsi == -1) d.session.AnsiOn = -1;
}

}  // namespace galeview::doorkit
