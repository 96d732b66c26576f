#include "app/check.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/cities/city_db.h"
#include "app/storms/live_data.h"
#include "app/storms/storm_viewer.h"
#include "base/text.h"
#include "doorkit/door.h"
#include "doorkit/door_init.h"
#include "doorkit/error_trap.h"
#include "doorkit/exit_status.h"
#include "doorkit/monitor_link.h"
#include "dropfiles/drop_files.h"
#include "monitor/monitor_folders.h"
#include "platform/files.h"
#include "platform/system.h"

namespace galeview::app {

namespace {

using line::LineChoice;
using line::LineKind;

// Time of day as the machine has it, and time that passes only when the
// start-up waits: its pauses (the error screen's, the messages') take none.
class DryClock final : public platform::Clock {
public:
    platform::LocalTime now() const override { return system_.now(); }
    std::int64_t monotonicMs() const override { return ms_; }
    void advance(std::int64_t ms) { ms_ += std::max<std::int64_t>(ms, 1); }

private:
    platform::SystemClock system_;
    std::int64_t ms_ = 0;
};

class DryWaiter final : public platform::Waiter {
public:
    explicit DryWaiter(DryClock& clock) : clock_(clock) {}
    void wait(std::chrono::milliseconds timeout) override { clock_.advance(timeout.count()); }
    void sleep(std::chrono::milliseconds duration) override { clock_.advance(duration.count()); }

private:
    DryClock& clock_;
};

// The caller's line, looked at but never opened: what the session would
// open, and whether it could be had. A descriptor the BBS hands over, or a
// port it opens for the door, exists only under the BBS, so those count as
// there; a device must be there now.
class DryLine final : public line::Line {
public:
    explicit DryLine(const doorkit::CommandLine& cl) : cl_(cl), choice_(cl.line) {
        if (cl.local || cl.editor) choice_.kind = LineKind::None;
    }
    void choose(const LineChoice& c) { choice_ = c; }
    const LineChoice& choice() const { return choice_; }
    int port() const { return port_; }
    const std::string& sent() const { return sent_; }

    bool open(int port, std::uint16_t& irq, int, int fossil) override {
        port_ = port;
        bool usable = true;
        if (choice_.kind == LineKind::Tty) usable = platform::KindOfPath(choice_.path) == platform::PathKind::kCharDevice;
        if (choice_.kind == LineKind::NotGiven && port > 0)
            usable = platform::KindOfPath(doorkit::ComDevicePath(cl_, port)) == platform::PathKind::kCharDevice;
        if (usable && fossil == 1) irq = line::kFossilSignature;
        return usable;
    }
    void close() override {}
    void flushInput() override {}
    bool charsWaiting() override { return false; }
    int readChar() override { return 0; }
    void send(std::string_view bytes) override { sent_ += bytes; }
    bool carrierLost() override { return false; }

private:
    const doorkit::CommandLine& cl_;
    LineChoice choice_;
    int port_ = 0;
    std::string sent_;
};

// The sysop's console as decided, showing nothing.
class DryConsole final : public screen::SysopConsole {
public:
    void present(const screen::TextScreen&) override {}
    std::string readKey() override { return {}; }
    bool interactive() const override { return interactive_; }
    bool interactive_ = false;
};

void noSystemLog(std::string_view) {}

std::string formatName(std::int16_t type) {
    const std::string name = dropfiles::DropFormatName(static_cast<dropfiles::DropFormat>(type));
    return name.empty() ? "format " + std::to_string(type) : name;
}

// The caller's line in words, and how it was chosen.
std::string lineText(const doorkit::CommandLine& cl, const doorkit::Door& d, const DryLine& line) {
    const LineChoice& c = line.choice();
    const auto& s = d.session;
    const bool fromDoor32 = cl.line.kind == LineKind::NotGiven && (c.kind == LineKind::Stdio || c.kind == LineKind::Fd);
    const std::string door32 = "DOOR32.SYS comm type " + std::to_string(s.CommType);
    switch (c.kind) {
        case LineKind::None: return cl.local ? "none: LOCAL, a session for the sysop" : "none (--line none)";
        case LineKind::Stdio:
            return "standard input and output (" +
                   (fromDoor32 ? door32 + " with no handle, " + std::to_string(s.CommHandle) : std::string("--line stdio")) + ")";
        case LineKind::Fd: {
            std::string t = "descriptor " + std::to_string(c.fd) + " (" +
                            (fromDoor32 ? door32 + ", handle " + std::to_string(c.fd) : "--line fd:" + std::to_string(c.fd)) +
                            ")";
            if (!platform::DescriptorIsOpen(c.fd)) t += "; not open here, which is right: the BBS opens it for the door";
            return t;
        }
        case LineKind::Tty: return c.path + " (--line tty:)";
        case LineKind::Tcp:
            return "a connection to " + c.host + ":" + std::to_string(c.port) +
                   " (--line tcp:); not tried here: the BBS opens that port just before it starts the door";
        case LineKind::NotGiven: break;
    }
    const int port = line.port() > 0 ? line.port() : s.ComPort;
    return "COM" + std::to_string(port) + ", the serial device " + doorkit::ComDevicePath(cl, port) +
           " (the drop file's COM port, no --line; --com " + std::to_string(port) + "=PATH maps it elsewhere)";
}

std::string telnetText(const LineChoice& c) {
    if (!c.telnet) return "no";
    return c.telnetOffer ? "yes, and the door offers its options (--telnet)"
                         : "yes, answering only: the BBS has negotiated (DOOR32.SYS comm type 2)";
}

std::string charsetText(const LineChoice& c) {
    switch (c.charset) {
        case line::Charset::Cp437: return "cp437: the PC's bytes as they are";
        case line::Charset::Utf8: return "utf8 (--charset utf8)";
        case line::Charset::Auto:
            return "auto (--charset auto): utf8 or cp437, as the caller's terminal answers when the session starts";
    }
    return "cp437";
}

// The monitor's socket for the node, and whether its folders may be used.
std::string monitorText(const doorkit::CommandLine& cl, int node) {
    const std::string base = platform::MonitorDirectory(cl.monitorDir);
    const std::string dir = doorkit::MonitorDirectoryFor(cl.monitorDir);
    const std::string socket = dir + "/" + monitor::NodeSocketName(node);
    std::string t = socket;
    for (const std::string& d : {base, dir}) {
        bool missing = false;
        if (const std::string problem = platform::InspectMonitorDirectory(d, &missing); !problem.empty())
            return t + "; not offered: " + problem;
        if (missing) return t + " (its folder is made when the session starts)";
    }
    if (platform::KindOfPath(socket) != platform::PathKind::kMissing)
        t += "; a socket of node " + std::to_string(node) + " is there already: a session on that node may be running";
    return t;
}

// The door's own files in the door directory, and whether it may be written.
std::string dataFilesText() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    std::vector<std::string> missing;
    for (const char* f : kDataFiles)
        if (!platform::ResolveCaseInsensitive(here, f)) missing.push_back(f);
    int storms = 0;
    for (const auto& e : fs::directory_iterator(here, ec)) {
        const std::string n = e.path().filename().string();
        const auto dot = n.rfind('.');
        if (dot != std::string::npos && dot > 0 && n.size() - dot == 3 && std::isdigit(static_cast<unsigned char>(n[dot + 1])) &&
            std::isdigit(static_cast<unsigned char>(n[dot + 2])))
            ++storms;
    }
    std::string t;
    if (missing.empty()) {
        t = "all " + std::to_string(std::size(kDataFiles)) + " found";
    } else {
        t = "missing:";
        for (const auto& m : missing) t += " " + m;
        t += " (copy the door directory's files here; the door runs in its door directory)";
    }
    t += "; " + std::to_string(storms) + " storm files";
    t += platform::DirectoryWritable(here.string()) ? "; the directory is writable (PORTICO.ERR, city.dat)"
                                                    : "; the directory is NOT writable: PORTICO.ERR goes to the system log";
    return t;
}

using doorkit::StartupProblem;

// A file of the door directory the session would read (or append to), as
// it stands: no problem when it is a plain file within its bound (or not
// there, when may be missing), else what is wrong with it.
std::optional<StartupProblem> doorFileProblem(const std::string& name, std::size_t cap, const char* role) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto found = platform::ResolveCaseInsensitive(fs::current_path(ec), name);
    if (!found) return std::nullopt;
    const auto st = fs::status(*found, ec);
    int err = 0;
    if (!ec && fs::is_directory(st)) err = EISDIR;
    else if (!ec && !fs::is_regular_file(st)) err = base::kNotRegularFile;
    else if (!ec && cap > 0 && fs::file_size(*found, ec) > cap && !ec) err = base::kOverCap;
    if (err == 0) return std::nullopt;
    return StartupProblem{base::ErrorNumberForErrno(err), doorkit::kExitRuntimeError,
                          name + " " + platform::ReadFailureText(*found, err, cap) + ", so " + role,
                          "put the door's own " + name + " there as a plain file (the door directory of the release "
                          "has one), and take away what stands in its place"};
}

// What in the door directory would fail the session once it runs.
std::vector<StartupProblem> doorDirectoryProblems() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    std::vector<StartupProblem> out;
    if (auto outside = DoorDirectoryProblem(here)) {
        out.push_back(std::move(*outside));
        return out;
    }
    struct Checked {
        const char* name;
        std::size_t cap;
        const char* role;
    };
    const Checked kChecked[] = {
        {"city.dat", app::cities::kCityFileCap, "item F would end the caller's session"},
        {"sysop.cfg", platform::kReadCapDefault, "the sysop's storm and map could not be read"},
        {"MENU.GVW", app::storms::kStormFileCap, "item E would end the caller's session"},
        {"LIVE.GVW", app::storms::kMaxLiveDataBytes, "the live storms could not be read"},
        {"PORTICO.ERR", 0, "no error could be logged there"},
    };
    for (const Checked& c : kChecked)
        if (auto p = doorFileProblem(c.name, c.cap, c.role)) out.push_back(*p);
    for (const char* f : kDataFiles) {
        const bool done = std::any_of(std::begin(kChecked), std::end(kChecked),
                                      [&](const Checked& c) { return base::Upper(c.name) == base::Upper(f); });
        if (!done)
            if (auto p = doorFileProblem(f, platform::kReadCapDefault, "its screen could not be shown")) out.push_back(*p);
    }
    return out;
}

// The drop file (and the files read with it) must take the write-back: the
// file itself, or its folder, writable by this user.
std::vector<StartupProblem> writeBackProblems(const doorkit::Door& d) {
    namespace fs = std::filesystem;
    std::vector<StartupProblem> out;
    if (d.session.DropType == dropfiles::kDropGtuser) return out;  // never written back
    std::vector<std::string> files;
    for (const auto& f : d.filesAsRead) files.push_back(f.path);
    if (!d.usersFile.empty()) files.push_back(d.usersFile);
    for (const std::string& f : files) {
        std::string folder = fs::path(f).parent_path().string();
        if (folder.empty()) folder = ".";
        if (platform::FileWritable(f) || (f != d.usersFile && platform::DirectoryWritable(folder))) continue;
        out.push_back({70, doorkit::kExitRuntimeError,
                       "the drop file " + f + " can be read but not written back: neither the file nor its folder may "
                       "be written by this user, so the session would end with error 70 instead of its goodbye",
                       "let the user the BBS runs the door as write the drop file (or its folder)"});
    }
    return out;
}

// The caller's line as the session would have it, where it cannot be the caller's.
std::vector<StartupProblem> lineProblems(const doorkit::CommandLine& cl, const doorkit::Door& d) {
    std::vector<StartupProblem> out;
    const auto& s = d.session;
    const bool byHandle = s.DropType == dropfiles::kDropDoor32 && (s.CommType == 1 || s.CommType == 2) && s.CommHandle > 0;
    if (byHandle && cl.line.kind == LineKind::Stdio)
        out.push_back({68, doorkit::kExitNoLine,
                       "DOOR32.SYS puts the caller on handle " + std::to_string(s.CommHandle) +
                           (s.CommType == 2 ? " (a telnet socket)" : " (a serial line)") +
                           ", but --line stdio puts the session on standard input and output, where no caller is",
                       "leave out --line stdio, so that DOOR32.SYS names the line, or name the socket with --line fd:N "
                       "(Synchronet: --line fd:%h)"});
    if (cl.line.kind == LineKind::Stdio && cl.line.telnet && !platform::DescriptorIsSocket(0))
        out.push_back({68, doorkit::kExitUsage,
                       "--telnet reads telnet's protocol on standard input and output, but standard input is not a "
                       "socket: a BBS that runs a door on standard input and output speaks telnet to the caller "
                       "itself, so the door would take its replies for keys",
                       "leave out --telnet with --line stdio; give --telnet only with a telnet socket the BBS hands "
                       "over (--line fd:N)"});
    if (s.LocalMode == 1 && !cl.local && !cl.editor)
        out.push_back({68, doorkit::kExitDropFile,
                       "the drop file " + d.dropFile + " describes a local logon (no caller's line): the session would "
                       "be only for a sysop at this terminal, and started by the BBS, with no sysop's keyboard, it ends "
                       "with error 68",
                       "check the drop file the BBS writes for a caller's node (DOOR32.SYS comm type 0, a speed of "
                       "LOCAL or COM0 is a local logon); to try the door yourself, run galeview LOCAL"});
    return out;
}

// Everything --check prints goes through ShownSafely: names and paths from
// the drop file, the configuration and the command line may hold a
// terminal's control bytes.
void printLine(std::FILE* out, const std::string& text) {
    std::fputs(base::ShownSafely(text).c_str(), out);
    std::fputc('\n', out);
}

void printRows(std::FILE* out, const std::vector<std::pair<std::string, std::string>>& rows) {
    char label[32];
    for (const auto& [name, value] : rows) {
        std::snprintf(label, sizeof label, "  %-18s ", name.c_str());
        printLine(out, label + value);
    }
}

void printProblem(std::FILE* out, const doorkit::StartupProblem& p) {
    printLine(out, "Problem: " + p.what + ".");
    if (!p.fix.empty()) printLine(out, "What to do: " + p.fix + ".");
}

}  // namespace

bool AsksForCheck(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--check") return true;
    return false;
}

doorkit::StartupProblem CommandLineProblem(const doorkit::CommandLineError& e) {
    return {kErrCommandLine, doorkit::kExitUsage, "the door's command line is wrong: " + e.message,
            "correct the door's command in the BBS (galeview --help lists every option)"};
}

doorkit::StartupProblem ConnectBackProblem(const LineChoice& line, const std::string& error) {
    return {kErrNoConnection, doorkit::kExitNoLine,
            "the BBS's port " + line.host + ":" + std::to_string(line.port) + " cannot be reached (" + error + ")",
            "let the BBS put the port it opens for the door into the command (--line tcp:127.0.0.1:PORT), and "
            "start the door only from the BBS"};
}

int ReportCommandLineProblem(const doorkit::StartupProblem& p, std::FILE* out) {
    printProblem(out, p);
    std::fprintf(out, "The session would not start (exit status %d).\n", p.exitStatus);
    return p.exitStatus;
}

int RunCheck(const doorkit::CommandLine& cl, std::FILE* out) {
    DryClock clock;
    DryWaiter waiter(clock);
    DryLine line(cl);
    DryConsole console;

    // The sysop's terminal as the session decides it: at once, or once the
    // drop file names the line.
    const bool waits = doorkit::SysopTerminalWaitsForTheLine(cl);
    const LineKind kind = doorkit::SysopTerminalLineKind(cl);
    doorkit::SysopTerminalDecision terminal =
        waits ? doorkit::SysopTerminalDecision{false, "not yet decided"}
              : doorkit::DecideSysopTerminal(cl.sysopTerminal, kind, doorkit::StartingTerminal(),
                                              kind == LineKind::Fd ? cl.line.fd : -1);
    console.interactive_ = terminal.use;

    doorkit::Door door({clock, waiter, line, console, platform::RunInteractiveShell, nullptr});
    std::vector<std::string> logged;
    door.dryRun = [&logged](std::string_view l) { logged.emplace_back(l); };
    door.systemLog = noSystemLog;
    door.stderrIsCaller = cl.line.kind == LineKind::Stdio;
    door.sys.chooseLine = [&line](const LineChoice& c) { line.choose(c); };
    if (waits) {
        door.sys.settleConsole = [&](const LineChoice& c) {
            terminal = doorkit::DecideSysopTerminal(cl.sysopTerminal, c.kind, doorkit::StartingTerminal(),
                                                     c.kind == LineKind::Fd ? c.fd : -1);
            console.interactive_ = terminal.use;
        };
    }
    door.session.DoorTitle = kDoorTitle;
    door.session.DoorVersion = kDoorVersion;
    door.IdleLimit = kIdleLimit;
    door.CommandLine = cl.upperLine;
    door.commandLineLocal = cl.local;

    int status = doorkit::kExitNormal;
    std::optional<doorkit::StartupProblem> problem;
    if (cl.editor) {
        if (!terminal.use)
            problem = {kErrCommandLine, doorkit::kExitUsage, "EDITOR needs the sysop's terminal, and there is none",
                       "run galeview EDITOR from a terminal, in the door directory"};
    } else {
        try {
            doorkit::DoorInit(door, cl, doorkit::ProcessEnvironment());
        } catch (const doorkit::SessionEnd& end) {
            status = end.exitCode;
            problem = door.startupProblem;
        }
    }
    if (problem) status = problem->exitStatus;

    // What the start-up run would pass but the session would then fail on.
    std::vector<doorkit::StartupProblem> later;
    if (!problem && status == doorkit::kExitNormal) {
        if (!cl.editor) {
            for (auto& p : lineProblems(cl, door)) later.push_back(std::move(p));
            for (auto& p : writeBackProblems(door)) later.push_back(std::move(p));
        }
        for (auto& p : doorDirectoryProblems()) later.push_back(std::move(p));
        if (!later.empty()) status = later.front().exitStatus;
    }

    const auto& s = door.session;
    std::fprintf(out, "galeview --check: the session these arguments would start, read as it would read them\n"
                      "(no file written, no line opened, no terminal drawn on)\n\n");
    std::vector<std::pair<std::string, std::string>> rows;
    if (cl.editor) {
        rows.push_back({"Mode", "EDITOR: the city editor on the sysop's terminal"});
    } else if (cl.local) {
        rows.push_back({"Mode", "LOCAL: a session for the sysop, no drop file, no caller's line"});
    } else {
        rows.push_back({"Configuration", cl.configPath.empty() ? "none (--dropfile names the drop file)" : cl.configPath});
        if (!door.dropFile.empty()) {
            // USERINFO.DAT is read after the DOOR.SYS beside it: its type is the name's.
            const char* how = !cl.dropFileFormat.empty() ? "named with --dropfile-format"
                              : dropfiles::RecogniseDropFormat(s.DropPath) != dropfiles::kDropNone ? "told by its name"
                                                                                                   : "told by what it holds";
            rows.push_back({"Drop file", door.dropFile + " (" + formatName(s.DropType) + ", " + how + ")"});
        }
        else if (!cl.dropFile.empty() || !s.DropPath.empty())
            rows.push_back({"Drop file", cl.dropFile.empty() ? s.DropPath : cl.dropFile});
    }
    const bool started = !problem && (status == doorkit::kExitNormal || !later.empty());
    if (started && !cl.editor) {
        rows.push_back({"Caller", s.CallerName});
        if (!s.Alias.empty()) rows.push_back({"Alias", s.Alias});
        rows.push_back({"Minutes left", std::to_string(s.MinutesLeft)});
        rows.push_back({"Security level", std::to_string(s.SecurityLevel)});
        rows.push_back({"Node", std::to_string(s.NodeNumber)});
        const bool sysopNamed = s.SysopFull.find_first_not_of(' ') != std::string::npos;
        rows.push_back({"BBS, sysop", sysopNamed ? s.BbsName + ", " + s.SysopFull : s.BbsName});
        if (s.LocalMode == 1 && !cl.local)
            rows.push_back({"Line", "none: the drop file describes a local logon, the sysop at the keyboard"});
        else
            rows.push_back({"Line", lineText(cl, door, line)});
        if (s.LocalMode == 0) {
            rows.push_back({"Telnet", telnetText(line.choice())});
            rows.push_back({"Charset", charsetText(line.choice())});
        }
    }
    if (terminal.why != "not yet decided")
        rows.push_back({"Sysop's terminal", std::string(terminal.use ? "yes: " : "no: ") + terminal.why +
                                                 " (decided on the terminal --check runs on)"});
    if (started && !cl.editor) rows.push_back({"Monitor socket", monitorText(cl, s.NodeNumber)});
    rows.push_back({"Data files", dataFilesText()});
    printRows(out, rows);
    std::fputs("\n", out);

    for (const std::string& note : door.startupNotes) printLine(out, "Note: " + note);
    if (started && !cl.editor && s.MinutesLeft > 24 * 60)
        printLine(out, "Warning: the drop file gives the caller " + std::to_string(s.MinutesLeft) +
                           " minutes, more than a day: check that the BBS writes minutes there (some write seconds).");
    if (problem) {
        printProblem(out, *problem);
        for (const std::string& l : logged)
            if (l.rfind("Portico: ERROR #", 0) == 0) printLine(out, "PORTICO.ERR would get: " + l);
        if (line.sent().find(doorkit::kCannotStartText) != std::string::npos)
            printLine(out, std::string("The caller would be told: \"") + doorkit::kCannotStartText + "\"");
    } else if (!later.empty()) {
        for (const auto& p : later) printProblem(out, p);
    } else if (status != doorkit::kExitNormal) {
        for (const std::string& l : logged) printLine(out, l);
    }
    if (status == doorkit::kExitNormal) std::fputs("The session would start (exit status 0).\n", out);
    else std::fprintf(out, "The session would not start (exit status %d).\n", status);
    return status;
}

}  // namespace galeview::app
