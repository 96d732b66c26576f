// The program's command line, taken apart.
//
// Two kinds of words share argv. Options that begin with "--" belong to this
// machine (which line, which device is COM n, whether the sysop's terminal
// shows the screen); they are taken out first. The rest are the door's own
// words, which a BBS writes into its door command: the configuration path,
// "LOCAL", "EDITOR", "/QEMM", "/FD", "*", "%IRQ%" and "/n". They are matched
// as whole words, ignoring letter case, so a path such as /usr/local/door.cfg
// never starts a local session.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "line/line_choice.h"

namespace galeview::doorkit {

// --sysop-terminal: whether the controlling terminal shows the local screen.
enum class SysopTerminalMode { Auto, On, Off };

// A usage error on the command line (an unknown or malformed "--" option).
struct CommandLineError {
    std::string message;
};

struct CommandLine {
    // The machine's options.
    line::LineChoice line;
    std::map<int, std::string> comPaths;  // --com N=PATH
    SysopTerminalMode sysopTerminal = SysopTerminalMode::Auto;
    bool help = false;
    // --check: read the configuration and drop file as a session would, say
    // what the session would be, and write nothing.
    bool check = false;
    // --monitor [NODE]: list the running nodes, or attach to one, instead of
    // running a session. --monitor-dir: where sessions offer their sockets.
    bool monitor = false;
    std::optional<int> monitorNode;
    std::string monitorDir;
    // --dropfile PATH: the drop file, in place of the configuration file's
    // line 1 (its format is still chosen by its name). With it the
    // configuration file may be left out.
    std::string dropFile;
    // --dropfile-format NAME: the drop file's format, whatever its name
    // ("DOOR.SYS", "door32", ...: a name dropfiles::DropFormatNamed knows).
    std::string dropFileFormat;
    // --node N: the node, for drop files that give none, and the value of
    // %NODE% in the configuration file.
    std::optional<int> node;

    // The door's words, as given (case kept), and joined by single blanks in
    // upper case: the form the door's own tests of its command line read.
    std::vector<std::string> doorWords;
    std::string upperLine;

    bool local = false;       // "LOCAL" anywhere
    bool editor = false;      // exactly "EDITOR" and nothing else
    bool qemm = false;        // "/QEMM" anywhere
    bool fossil = false;      // "/FD" anywhere
    bool irqOption = false;   // a "/..." option word or "*" present
    bool irqFromEnv = false;  // "%IRQ%" present
    // The number in the two characters after the "/" of the first option
    // word that begins with one (0 when they are not digits, so "/FD"
    // written first gives 0).
    int slashNumber = 0;
    // The first word that is none of the above; empty when there is none.
    std::string configPath;

    // The IRQ word for a UART open: 0 (the port's standard IRQ) unless the
    // IRQ option is present; then the number in envIrq (the environment's
    // "IRQ", null when unset) if "%IRQ%" is present, else slashNumber.
    int portIrq(const char* envIrq) const;
};

// Takes argv apart (without the program name). Throws CommandLineError.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The text --help prints: every option of the machine and the door's words.
std::string CommandLineHelp(std::string_view program);

// The device of COM port n: the path given with --com, else the system's
// own device for it (/dev/ttyS(n-1) on Linux).
std::string ComDevicePath(const CommandLine& cl, int com);

// Whether the terminal the door was started on (ttyFd, standard input, or
// -1 when standard input and output are not both a terminal) shows the
// sysop's view, and why, in words. With Auto: yes when there is such a
// terminal, unless the caller's line is stdio, a connect-back port (the BBS
// relays the caller through its own server, and the terminal it runs the
// door on is its own), or the terminal itself (lineFd, or -1 when the line
// has no descriptor yet).
struct SysopTerminalDecision {
    bool use = false;
    std::string why;
};
SysopTerminalDecision DecideSysopTerminal(SysopTerminalMode mode, line::LineKind effectiveLine, int ttyFd, int lineFd);
bool UseSysopTerminal(SysopTerminalMode mode, line::LineKind effectiveLine, int ttyFd, int lineFd);

// The terminal the door was started from: standard input, when standard
// input and output both are a terminal; -1 otherwise.
int StartingTerminal();

// The line kind the sysop's terminal is decided for from the command line
// (none for LOCAL and EDITOR).
line::LineKind SysopTerminalLineKind(const CommandLine& cl);

// Whether the sysop's terminal can be decided only once the drop file is
// read: no line on the command line, --sysop-terminal auto and a starting
// terminal, so a DOOR32.SYS may still put the caller on that very terminal.
bool SysopTerminalWaitsForTheLine(const CommandLine& cl);

}  // namespace galeview::doorkit
