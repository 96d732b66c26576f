#include "doorkit/command_line.h"

#include <algorithm>
#include <charconv>

#include "base/numbers.h"
#include "base/text.h"
#include "dropfiles/drop_files.h"
#include "platform/system.h"

namespace galeview::doorkit {

using namespace platform;

namespace {


bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole non-negative decimal number, or nullopt.
std::optional<int> WholeNumber(std::string_view s) {
    if (!AllDigits(s)) return std::nullopt;
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// tcp:HOST:PORT, with an IPv6 address in brackets (tcp:[::1]:2323).
line::LineChoice ParseTcp(std::string_view v) {
    const std::string_view rest = v.substr(4);
    const auto bad = [&] {
        return CommandLineError{"--line tcp: takes HOST:PORT with a port from 1 to 65535, not \"" + std::string(v) + "\""};
    };
    std::string_view host, port;
    if (!rest.empty() && rest[0] == '[') {
        const auto close = rest.find(']');
        if (close == std::string_view::npos || rest.substr(close + 1, 1) != ":") throw bad();
        host = rest.substr(1, close - 1);
        port = rest.substr(close + 2);
    } else {
        const auto colon = rest.rfind(':');
        if (colon == std::string_view::npos) throw bad();
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    const auto n = WholeNumber(port);
    if (host.empty() || !n || *n < 1 || *n > 65535) throw bad();
    return {.kind = line::LineKind::Tcp, .host = std::string(host), .port = *n};
}

line::LineChoice ParseLine(std::string_view v) {
    const std::string u = base::Upper(v);
    if (u == "NONE") return {.kind = line::LineKind::None};
    if (u == "STDIO") return {.kind = line::LineKind::Stdio};
    if (u.rfind("FD:", 0) == 0) {
        if (auto n = WholeNumber(v.substr(3))) return {.kind = line::LineKind::Fd, .fd = *n};
        throw CommandLineError{"--line fd:N needs a descriptor number, not \"" + std::string(v) + "\""};
    }
    if (u.rfind("TTY:", 0) == 0 && v.size() > 4) return {.kind = line::LineKind::Tty, .path = std::string(v.substr(4))};
    if (u.rfind("TCP:", 0) == 0) return ParseTcp(v);
    throw CommandLineError{"--line takes none, stdio, fd:N, tty:PATH or tcp:HOST:PORT, not \"" + std::string(v) + "\""};
}

// Takes the backend from --line; the layers (--telnet, --charset) and
// --allow-remote stay as given, in whatever order the options come.
void ApplyLine(std::string_view v, CommandLine& cl) {
    const line::LineChoice c = ParseLine(v);
    cl.line.kind = c.kind;
    cl.line.fd = c.fd;
    cl.line.path = c.path;
    cl.line.host = c.host;
    cl.line.port = c.port;
}

line::Charset ParseCharset(std::string_view v) {
    const std::string u = base::Upper(v);
    if (u == "CP437") return line::Charset::Cp437;
    if (u == "UTF8" || u == "UTF-8") return line::Charset::Utf8;
    if (u == "AUTO") return line::Charset::Auto;
    throw CommandLineError{"--charset takes cp437, utf8 or auto, not \"" + std::string(v) + "\""};
}

void ParseCom(std::string_view v, CommandLine& cl) {
    const auto eq = v.find('=');
    const auto n = eq == std::string_view::npos ? std::nullopt : WholeNumber(v.substr(0, eq));
    if (!n || *n < 1 || eq + 1 >= v.size())
        throw CommandLineError{"--com takes N=PATH (N from 1), not \"" + std::string(v) + "\""};
    cl.comPaths[*n] = std::string(v.substr(eq + 1));
}

SysopTerminalMode ParseSysopTerminal(std::string_view v) {
    const std::string u = base::Upper(v);
    if (u == "AUTO") return SysopTerminalMode::Auto;
    if (u == "ON") return SysopTerminalMode::On;
    if (u == "OFF") return SysopTerminalMode::Off;
    throw CommandLineError{"--sysop-terminal takes auto, on or off, not \"" + std::string(v) + "\""};
}

std::string ParseDropFile(std::string_view v) {
    if (v.empty()) throw CommandLineError{"--dropfile needs a path"};
    return std::string(v);
}

std::string ParseDropFileFormat(std::string_view v) {
    if (!dropfiles::DropFormatNamed(v))
        throw CommandLineError{"--dropfile-format takes one of " + dropfiles::DropFormatList() + ", not \"" +
                               std::string(v) + "\""};
    return std::string(v);
}

// A node is what the status line and the drop files can hold: 1 to 32767.
int ParseNode(std::string_view v) {
    const auto n = WholeNumber(v);
    if (!n || *n < 1 || *n > 32767)
        throw CommandLineError{"--node takes a node number from 1 to 32767, not \"" + std::string(v) + "\""};
    return *n;
}

// The machine's options: name, whether it takes a value, and what to do with it.
struct Option {
    std::string_view name;
    bool takesValue;
    void (*apply)(std::string_view value, CommandLine& cl);
};

constexpr Option kOptions[] = {
    {"--line", true, [](std::string_view v, CommandLine& cl) { ApplyLine(v, cl); }},
    {"--telnet", false, [](std::string_view, CommandLine& cl) { cl.line.telnet = cl.line.telnetOffer = true; }},
    {"--charset", true, [](std::string_view v, CommandLine& cl) { cl.line.charset = ParseCharset(v); }},
    {"--allow-remote", false, [](std::string_view, CommandLine& cl) { cl.line.allowRemote = true; }},
    {"--com", true, [](std::string_view v, CommandLine& cl) { ParseCom(v, cl); }},
    {"--sysop-terminal", true, [](std::string_view v, CommandLine& cl) { cl.sysopTerminal = ParseSysopTerminal(v); }},
    {"--dropfile", true, [](std::string_view v, CommandLine& cl) { cl.dropFile = ParseDropFile(v); }},
    {"--node", true, [](std::string_view v, CommandLine& cl) { cl.node = ParseNode(v); }},
    {"--dropfile-format", true, [](std::string_view v, CommandLine& cl) { cl.dropFileFormat = ParseDropFileFormat(v); }},
    {"--help", false, [](std::string_view, CommandLine& cl) { cl.help = true; }},
    {"--check", false, [](std::string_view, CommandLine& cl) { cl.check = true; }},
    {"--monitor-dir", true,
     [](std::string_view v, CommandLine& cl) {
         if (v.empty()) throw CommandLineError{"--monitor-dir needs a directory"};
         cl.monitorDir = std::string(v);
     }},
};

// --monitor takes a node number when one follows (--monitor 2, --monitor=2);
// alone it lists the nodes.
void ParseMonitor(const std::vector<std::string>& args, std::size_t& i, CommandLine& cl) {
    const std::string& a = args[i];
    cl.monitor = true;
    std::string_view value;
    if (const auto eq = a.find('='); eq != std::string::npos) value = std::string_view(a).substr(eq + 1);
    else if (i + 1 < args.size() && AllDigits(args[i + 1])) value = args[++i];
    else return;
    const auto n = WholeNumber(value);
    if (!n) throw CommandLineError{"--monitor takes a node number, not \"" + std::string(value) + "\""};
    cl.monitorNode = *n;
}

// The door's words and the flag each one sets.
struct DoorWord {
    std::string_view word;  // upper case
    bool CommandLine::*flag;
};

constexpr DoorWord kDoorWords[] = {
    {"LOCAL", &CommandLine::local},
    {"/QEMM", &CommandLine::qemm},
    {"/FD", &CommandLine::fossil},
    {"%IRQ%", &CommandLine::irqFromEnv},
};

// "/FD", "/QEMM" and "/n" are the words that begin with the option slash;
// any other word beginning with "/" is an absolute path.
bool IsSlashOption(std::string_view upper) {
    return upper == "/FD" || upper == "/QEMM" || (upper.size() > 1 && upper[0] == '/' && AllDigits(upper.substr(1)));
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            cl.doorWords.push_back(a);
            continue;
        }
        const auto eq = a.find('=');
        const std::string_view name = std::string_view(a).substr(0, eq);
        if (name == "--monitor") {
            ParseMonitor(args, i, cl);
            continue;
        }
        const Option* opt = nullptr;
        for (const Option& o : kOptions)
            if (o.name == name) opt = &o;
        if (!opt) throw CommandLineError{"unknown option \"" + std::string(name) + "\" (see --help)"};
        std::string_view value;
        if (!opt->takesValue) {
            if (eq != std::string::npos) throw CommandLineError{std::string(name) + " takes no value"};
        } else if (eq != std::string::npos) {
            value = std::string_view(a).substr(eq + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            throw CommandLineError{std::string(name) + " needs a value (see --help)"};
        }
        opt->apply(value, cl);
    }
    if (cl.line.kind == line::LineKind::Tcp && !cl.line.allowRemote && !IsLoopbackHost(cl.line.host))
        throw CommandLineError{"--line tcp: connects to this machine only (localhost, 127.x.x.x or ::1), not \"" +
                               cl.line.host + "\"; add --allow-remote to connect elsewhere"};

    bool slashSeen = false;
    for (const std::string& w : cl.doorWords) {
        const std::string u = base::Upper(w);
        if (!cl.upperLine.empty()) cl.upperLine += ' ';
        cl.upperLine += u;
        bool known = false;
        for (const DoorWord& d : kDoorWords) {
            if (u == d.word) {
                cl.*d.flag = true;
                known = true;
            }
        }
        if (IsSlashOption(u)) {
            cl.irqOption = true;
            known = true;
            if (!slashSeen) {
                slashSeen = true;
                // The number in the two characters after the slash: "/5" is
                // 5, "/12" 12, "/123" 12, "/FD" 0.
                const std::string_view two = std::string_view(u).substr(1, 2);
                int v = 0;
                for (char c : two) {
                    if (c < '0' || c > '9') break;
                    v = v * 10 + (c - '0');
                }
                cl.slashNumber = v;
            }
        }
        if (u == "*") {
            cl.irqOption = true;
            known = true;
        }
        if (u == "EDITOR") known = true;
        if (!known && cl.configPath.empty()) cl.configPath = w;
    }
    cl.editor = cl.doorWords.size() == 1 && cl.upperLine == "EDITOR";
    return cl;
}

int CommandLine::portIrq(const char* envIrq) const {
    if (!irqOption) return 0;
    if (irqFromEnv) {
        if (!envIrq) return 0;
        return std::max<int>(0, base::ToInt16Clamped(base::ReadNumber(envIrq)));
    }
    return slashNumber;
}

std::string CommandLineHelp(std::string_view program) {
    std::string t;
    t += "Usage: " + std::string(program) + " [options] CONFIG-FILE [LOCAL] [/FD] [/n | * [%IRQ%]] [/QEMM]\n";
    t += "       " + std::string(program) + " [options] --dropfile DROP-FILE [--node N] [CONFIG-FILE] [/FD] [/QEMM]\n";
    t += "       " + std::string(program) + " [options] LOCAL\n";
    t += "       " + std::string(program) + " EDITOR\n";
    t += "       " + std::string(program) + " --check [the arguments the BBS gives the door]\n";
    t += "       " + std::string(program) + " --monitor [NODE] [--monitor-dir DIR]\n";
    t += "\n";
    t += "Door words (any letter case, each a word of its own):\n";
    t += "  CONFIG-FILE   the door configuration file (the first word that is none of these)\n";
    t += "  LOCAL         a local session for the sysop: no drop file, no caller's line\n";
    t += "  EDITOR        alone: maintain the city database instead of running a session\n";
    t += "  /FD           open the COM port as a FOSSIL port\n";
    t += "  /n            the COM port's IRQ number (for example /5)\n";
    t += "  * %IRQ%       take the IRQ number from the environment variable IRQ\n";
    t += "  /QEMM         skip the start-up system report\n";
    t += "\n";
    t += "Options:\n";
    t += "  --line none|stdio|fd:N|tty:PATH|tcp:HOST:PORT\n";
    t += "                the caller's line: none; standard input and output; an inherited\n";
    t += "                descriptor N (socket or terminal); a serial device or terminal; a\n";
    t += "                connection to a port the BBS opened (HOST on this machine, an IPv6\n";
    t += "                address in brackets). Default: none for a local session, otherwise\n";
    t += "                the COM port of the drop file, as a serial device.\n";
    t += "  --telnet      the line speaks telnet: the door answers option negotiation, takes\n";
    t += "                telnet commands out of the caller's input and doubles byte 255; it\n";
    t += "                offers echo, suppress-go-ahead and binary mode as the session starts\n";
    t += "  --charset cp437|utf8|auto\n";
    t += "                the caller's character set: cp437 (the default) sends the PC's bytes\n";
    t += "                as they are; utf8 sends every character as UTF-8 and reads the\n";
    t += "                caller's UTF-8 keys; auto tries the caller's terminal at start and\n";
    t += "                uses utf8 or cp437 as it finds it\n";
    t += "  --allow-remote\n";
    t += "                let --line tcp: connect to another machine\n";
    t += "  --com N=PATH  the device of COM port N (default /dev/ttyS0 for COM1, /dev/ttyS1\n";
    t += "                for COM2, ...); may be given once for each port\n";
    t += "  --sysop-terminal auto|on|off\n";
    t += "                show the local screen and take the sysop's keys on the controlling\n";
    t += "                terminal. auto (the default): yes, unless the caller's line is stdio\n";
    t += "                (a DOOR32.SYS with no handle included), a connect-back port, or that\n";
    t += "                terminal itself\n";
    t += "  --dropfile PATH\n";
    t += "                the drop file, in place of line 1 of the configuration file; its\n";
    t += "                format is chosen by its name (see --dropfile-format). The\n";
    t += "                configuration file may then be left out.\n";
    t += "  --dropfile-format NAME\n";
    t += "                the drop file's format, whatever the file is called: DOOR.SYS,\n";
    t += "                DOOR32.SYS, CHAIN.TXT, DORINFO1.DEF, SFDOORS.DAT, CALLINFO.BBS,\n";
    t += "                USERINFO.DAT, TRIBBS.SYS, GTUSER.BBS, PCBOARD.SYS or USERS.SYS (or the\n";
    t += "                name without its extension). Without it a name that fits no format\n";
    t += "                is read when its content is plainly one of them.\n";
    t += "  --node N      the node number, for drop files that name none; also replaces\n";
    t += "                %NODE% wherever the configuration file has it\n";
    t += "  --monitor-dir DIR\n";
    t += "                where each session offers its local side to the sysop's monitor\n";
    t += "                (default $XDG_RUNTIME_DIR/galeview, else /tmp/galeview-UID)\n";
    t += "  --monitor [NODE]\n";
    t += "                run no session: list the running nodes, or attach this terminal\n";
    t += "                to NODE's local screen and keyboard; Ctrl-] detaches\n";
    t += "  --check       with the arguments the BBS gives the door: read the configuration\n";
    t += "                and the drop file as a session would, say what the session would\n";
    t += "                be (or each problem and what to do), write nothing, and exit with\n";
    t += "                the status the session's start would give\n";
    t += "  --help        print this text and exit\n";
    return t;
}

std::string ComDevicePath(const CommandLine& cl, int com) {
    if (auto it = cl.comPaths.find(com); it != cl.comPaths.end()) return it->second;
    return DefaultComDevice(com);
}

SysopTerminalDecision DecideSysopTerminal(SysopTerminalMode mode, line::LineKind effectiveLine, int ttyFd, int lineFd) {
    const bool tty = IsTerminal(ttyFd);
    switch (mode) {
        case SysopTerminalMode::On:
            if (ttyFd < 0) return {false, "--sysop-terminal on, but standard input and output are not a terminal"};
            return {true, "--sysop-terminal on"};
        case SysopTerminalMode::Off: return {false, "--sysop-terminal off"};
        case SysopTerminalMode::Auto: break;
    }
    if (!tty) return {false, "standard input and output are not a terminal"};
    if (effectiveLine == line::LineKind::Stdio)
        return {false, "the caller is on standard input and output, so that terminal is the caller's"};
    if (effectiveLine == line::LineKind::Tcp)
        return {false, "the caller comes through a port the BBS opened (connect-back); the terminal the door runs on "
                       "is the BBS's, not a sysop's (--sysop-terminal on takes it anyway)"};
    if (SameTerminal(ttyFd, lineFd)) return {false, "the terminal the door runs on is the caller's line itself"};
    return {true, "standard input and output are a terminal that is not the caller's line"};
}

bool UseSysopTerminal(SysopTerminalMode mode, line::LineKind effectiveLine, int ttyFd, int lineFd) {
    return DecideSysopTerminal(mode, effectiveLine, ttyFd, lineFd).use;
}

int StartingTerminal() {
    using platform::IsTerminal;
    return IsTerminal(platform::kStandardInput) && IsTerminal(platform::kStandardOutput) ? platform::kStandardInput : -1;
}

line::LineKind SysopTerminalLineKind(const CommandLine& cl) { return cl.local || cl.editor ? line::LineKind::None : cl.line.kind; }

bool SysopTerminalWaitsForTheLine(const CommandLine& cl) {
    return SysopTerminalLineKind(cl) == line::LineKind::NotGiven && cl.sysopTerminal == SysopTerminalMode::Auto &&
           StartingTerminal() >= 0;
}

}  // namespace galeview::doorkit
