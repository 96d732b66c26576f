// What the operating system provides, as the layers above the platform call it.
//
// Every backend folder of src/platform/ (posix/, ...) implements all of
// these; nothing above the platform includes a system header or asks which
// system it runs on. Descriptors are the C runtime's small integers, which
// every supported system has for its standard input and output.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "line/line.h"
#include "line/line_choice.h"
#include "monitor/monitor_offer.h"
#include "platform/shell.h"
#include "platform/waiter.h"
#include "screen/sysop_console.h"

namespace galeview::platform {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// --- this process

// True when fd is a terminal.
bool IsTerminal(int fd);
// True when descriptors a and b are the same terminal device.
bool SameTerminal(int a, int b);
// True when descriptors a and b may be one thing (a terminal, a pipe, a
// socket, a file): true when either cannot be looked at, and where the
// system cannot tell two pipes apart.
bool MaybeSameFile(int a, int b);
// The path of the running program; argv0 when the system cannot tell.
std::filesystem::path ThisProgram(const char* argv0);
// Runs program in place of this process with the arguments argv (null-ended):
// its exit status becomes this one's. Returns only when it could not: with
// the errno of why, or with kRefusedByLoader when the program was started but
// ended before its main() ran (the system's loader refused it: a library it
// needs is missing or older than it was built for; the loader said why on
// standard error). A program run so calls TellRunnerStarted() first thing.
int RunInstead(const std::filesystem::path& program, char** argv);
inline constexpr int kRefusedByLoader = -1;
// Tells a RunInstead in the program that started this one that this one's
// main() runs (nothing when none did).
void TellRunnerStarted();

// --- the caller's line

// The device of COM port n when the sysop mapped none (n from 1).
std::string DefaultComDevice(int com);
// The device path of COM port n, for a line that learns its port when opened.
using DevicePathFor = std::function<std::string(int port)>;
// The system's own line for a choice, before telnet or charset layers: the
// standard streams, an inherited descriptor, a serial device, a connected
// socket. Never called for LineKind::None.
std::unique_ptr<line::Line> MakeSystemLine(const line::LineChoice& choice, DevicePathFor comPath);

// How long a connect may take before the port counts as not there.
inline constexpr std::chrono::milliseconds kConnectTimeout{10000};

// True when host names this machine's loopback without a name lookup:
// "localhost", an IPv4 address in 127.0.0.0/8, or ::1 (also as
// ::ffff:127.x.y.z).
bool IsLoopbackHost(std::string_view host);

// Connects to host:port for the caller's line (--line tcp:HOST:PORT).
// Returns the connected socket (close-on-exec, TCP_NODELAY set), or -1 with
// error saying why. Without allowRemote, only addresses on the loopback are
// tried, whatever the name resolves to.
int ConnectTcp(const std::string& host, int port, bool allowRemote, std::string& error,
               std::chrono::milliseconds timeout = kConnectTimeout);


// --- the sysop's terminal

// The sysop's console on this process's terminal (standard input and
// output). Throws std::exception when that terminal cannot be used.
std::unique_ptr<screen::SysopConsole> OpenSysopTerminal();

// --- one session: signals, waits and the sysop's monitors

// The signals (or console events) that end a session, caught from start-up
// on until the process is gone. A second one while the first is being dealt
// with exits at once, with the kept terminals put back as they were found;
// a hang-up (the caller gone) is never such a second one.
class EndSignals {
public:
    // The number ended() reports for a hang-up (the terminal or console the
    // session ran on has gone): SIGHUP's number, 1, on every system.
    static constexpr int kHangUp = 1;

    virtual ~EndSignals() = default;
    // Keeps fd's terminal settings to put back on such an exit.
    virtual void keepTerminal(int fd) = 0;
    // The sysop's shell as a session runs it: RunInteractiveShell, and where
    // the system can, the shell ended (hung up) when one of these signals
    // comes while it runs, so that the session ends at once and in order.
    virtual ShellProcess shell() { return RunInteractiveShell; }
};
std::unique_ptr<EndSignals> CatchEndSignals();

// The directory monitors and sessions meet in: dir when given (the command
// line's), else the system's default for this user. Each door directory's
// sessions use a folder of their own in it (monitor_folders.h).
std::string MonitorDirectory(const std::string& dir);
// Creates dir for this user alone when it is missing, and checks it is a
// directory only this user may enter: "" when it may be used, else why not.
std::string PrepareMonitorDirectory(const std::string& dir);
// The same checks, making nothing: "" when dir may be used as it is or be
// made (then *missing is set), else why not.
std::string InspectMonitorDirectory(const std::string& dir, bool* missing);

// --- looking without touching (galeview --check): nothing here opens,
// creates or changes anything

// True when descriptor fd is open in this process.
bool DescriptorIsOpen(int fd);
// What a path is, from its attributes alone.
enum class PathKind { kMissing, kCharDevice, kDirectory, kOther };
PathKind KindOfPath(const std::string& path);
// True when this user may create and replace files in dir.
bool DirectoryWritable(const std::string& dir);
// True when this user may write the existing file at path.
bool FileWritable(const std::string& path);
// True when descriptor fd is a socket (on Windows: a pipe or a socket,
// which its handle does not tell apart).
bool DescriptorIsSocket(int fd);

// The machine of one session, made on its line and sysop's console: the
// waiter on both, the console as the sysop's monitors see it too, and the
// end signals served from the waits.
class SessionMachine {
public:
    virtual ~SessionMachine() = default;
    virtual Waiter& waiter() = 0;
    // The sysop's console, also offered to monitors.
    virtual screen::SysopConsole& console() = 0;
    // Null when this system offers no session to monitors.
    virtual monitor::MonitorOffer* monitor() = 0;
    // From now on, ended(signal number) is called from a wait or sleep once
    // one of signals came.
    virtual void serveEndSignals(EndSignals& signals, std::function<void(int signo)> ended) = 0;
};
std::unique_ptr<SessionMachine> MakeSessionMachine(line::Line& line, screen::SysopConsole& console);

}  // namespace galeview::platform
