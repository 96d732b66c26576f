// The Windows backend's side of platform/system.h: the process, the
// caller's line over handles and Winsock, the sysop's Win32 console, the
// console's control events and the session's event waiter.
#include "line/loopback.h"
#include "platform/system.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/text.h"
#include "platform/monitor_client.h"
#include "platform/windows/console_events.h"
#include "platform/windows/event_waiter.h"
#include "platform/windows/handle_line.h"
#include "platform/windows/interactive_shell.h"
#include "platform/windows/monitor_pipe_console.h"
#include "platform/windows/wait_handle.h"
#include "platform/windows/win_console.h"

namespace galeview::platform {
namespace {

using windows::HandleLine;

HANDLE OsHandle(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool IsConsole(HANDLE h) {
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) != 0;
}

// Winsock, started once for the whole run.
void StartWinsock() {
    static const bool started = [] {
        WSADATA wsa;
        return ::WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    }();
    (void)started;
}

// How the line reads an inherited handle: a COM port is a character device,
// a pipe answers as a named pipe, and a socket is the pipe-typed handle that
// does not.
HandleLine::Kind KindOfHandle(HANDLE h) {
    switch (::GetFileType(h)) {
        case FILE_TYPE_CHAR: {
            DCB dcb{};
            dcb.DCBlength = sizeof dcb;
            return ::GetCommState(h, &dcb) ? HandleLine::Kind::kComm : HandleLine::Kind::kStream;
        }
        case FILE_TYPE_PIPE: {
            DWORD flags = 0;
            return ::GetNamedPipeInfo(h, &flags, nullptr, nullptr, nullptr) ? HandleLine::Kind::kStream
                                                                            : HandleLine::Kind::kSocket;
        }
        default: return HandleLine::Kind::kStream;
    }
}

// A COM port the door opens by name ("COM2", "\\.\COM12"), left as the BBS
// set it apart from the flow control asked for. Opened when the line is.
class CommDeviceLine final : public line::Line {
public:
    explicit CommDeviceLine(DevicePathFor path) : path_(std::move(path)) {}
    explicit CommDeviceLine(std::string fixed) : path_([fixed](int) { return fixed; }) {}

    bool open(int port, std::uint16_t& irq, int flow, int fossil) override {
        if (port == 0) return true;
        if (!line_) {
            std::string name = path_(port);
            if (name.rfind("\\\\.\\", 0) != 0) name = "\\\\.\\" + name;
            const HANDLE h = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_OVERLAPPED, nullptr);
            if (h == INVALID_HANDLE_VALUE) return false;
            DCB dcb{};
            dcb.DCBlength = sizeof dcb;
            if (::GetCommState(h, &dcb)) {
                dcb.fOutxCtsFlow = (flow & line::kFlowRtsCts) ? TRUE : FALSE;
                dcb.fRtsControl = (flow & line::kFlowRtsCts) ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
                dcb.fOutX = dcb.fInX = (flow & line::kFlowXonXoff) ? TRUE : FALSE;
                dcb.fDtrControl = DTR_CONTROL_ENABLE;
                ::SetCommState(h, &dcb);
            }
            line_ = std::make_unique<HandleLine>(h, h, HandleLine::Kind::kComm, windows::kHandleSendStallLimit, true);
        }
        const bool ok = line_->open(port, irq, flow, fossil);
        line_->armCarrierEvent(true);
        return ok;
    }
    void close() override {
        if (line_) line_->close();
    }
    void flushInput() override {
        if (line_) line_->flushInput();
    }
    bool charsWaiting() override { return line_ && pass(line_->charsWaiting()); }
    int readChar() override { return line_ ? line_->readChar() : 0; }
    void send(std::string_view bytes) override {
        if (!line_) return;
        line_->send(bytes);
        pass(false);
    }
    bool carrierLost() override { return line_ && line_->carrierLost(); }
    int pollFd() const override { return line_ ? line_->pollFd() : -1; }

private:
    bool pass(bool r) {
        if (line_->takeCarrierEvent()) raiseCarrierEvent();
        return r;
    }
    DevicePathFor path_;
    std::unique_ptr<HandleLine> line_;
};

// The bytes the loopback rule reads of an address.
line::ConnectSteps::Address AddressOf(const addrinfo& ai) {
    const int family = ai.ai_addr->sa_family;
    if (family == AF_INET) return {&reinterpret_cast<const sockaddr_in*>(ai.ai_addr)->sin_addr, 4, &ai};
    if (family == AF_INET6) return {&reinterpret_cast<const sockaddr_in6*>(ai.ai_addr)->sin6_addr, 16, &ai};
    return {nullptr, 0, &ai};
}

std::string WinsockText(int err) {
    char buf[256] = {};
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                     static_cast<DWORD>(err), 0, buf, sizeof buf, nullptr);
    std::string text(buf, n);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
    return text.empty() ? "error " + std::to_string(err) : text;
}

// One attempt at one address, waiting at most timeout for the handshake.
SOCKET ConnectOne(const addrinfo& ai, std::chrono::milliseconds timeout, int& err) {
    // Overlapped (the line reads and writes it so) and never inherited.
    const SOCKET s = ::WSASocketW(ai.ai_family, ai.ai_socktype, ai.ai_protocol, nullptr, 0,
                                  WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        err = ::WSAGetLastError();
        return INVALID_SOCKET;
    }
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
    int r = ::connect(s, ai.ai_addr, static_cast<int>(ai.ai_addrlen));
    if (r != 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set w, e;
        FD_ZERO(&w);
        FD_ZERO(&e);
        FD_SET(s, &w);
        FD_SET(s, &e);
        timeval tv{static_cast<long>(timeout.count() / 1000), static_cast<long>((timeout.count() % 1000) * 1000)};
        r = ::select(0, nullptr, &w, &e, &tv);
        if (r == 0) {
            err = WSAETIMEDOUT;
        } else if (r > 0 && FD_ISSET(s, &w)) {
            err = 0;
        } else {
            int len = sizeof err;
            if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0 || err == 0)
                err = WSAECONNREFUSED;
        }
        r = err == 0 ? 0 : -1;
    } else if (r != 0) {
        err = ::WSAGetLastError();
    }
    if (r != 0) {
        ::closesocket(s);
        return INVALID_SOCKET;
    }
    u_long off = 0;
    ::ioctlsocket(s, FIONBIO, &off);
    const BOOL one = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    return s;
}

// Winsock is started before its parser is asked, a name that needs no
// parsing ("localhost") leaving it unstarted.
std::size_t ParseNumericAddress(const std::string& text, unsigned char (&bytes)[16]) {
    StartWinsock();
    if (::inet_pton(AF_INET, text.c_str(), bytes) == 1) return 4;
    if (::inet_pton(AF_INET6, text.c_str(), bytes) == 1) return 16;
    return 0;
}

class WinsockConnectSteps final : public line::ConnectSteps {
public:
    bool resolve(const std::string& host, const std::string& service, std::vector<Address>& found,
                 std::string& reason) override {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* list = nullptr;
        const int r = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
        list_.reset(list);
        for (const addrinfo* ai = list; ai; ai = ai->ai_next) found.push_back(AddressOf(*ai));
        if (r != 0) reason = WinsockText(r);
        return r == 0;
    }

    int connect(const Address& address, std::chrono::milliseconds timeout, std::string& reason) override {
        int err = 0;
        const SOCKET s = ConnectOne(*static_cast<const addrinfo*>(address.entry), timeout, err);
        if (s == INVALID_SOCKET) {
            reason = WinsockText(err);
            return -1;
        }
        return windows::FdOfHandle(reinterpret_cast<HANDLE>(s));
    }

private:
    std::unique_ptr<addrinfo, void(WSAAPI*)(addrinfo*)> list_{nullptr, ::freeaddrinfo};
};

class WindowsEndSignals final : public EndSignals {
public:
    void keepTerminal(int fd) override {
        const HANDLE h = OsHandle(fd);
        if (IsConsole(h)) events.keepConsoleMode(h);
    }
    ShellProcess shell() override {
        const HANDLE wake = events.event();
        return [wake](int terminalFd) { return windows::RunInteractiveShellUntil(terminalFd, wake); };
    }
    windows::ConsoleEvents events;
};

class WindowsSessionMachine final : public SessionMachine {
public:
    WindowsSessionMachine(line::Line& line, screen::SysopConsole& console) : waiter_(line, console), monitored_(console, waiter_) {}
    Waiter& waiter() override { return waiter_; }
    screen::SysopConsole& console() override { return monitored_; }
    monitor::MonitorOffer* monitor() override { return &monitored_; }
    void serveEndSignals(EndSignals& signals, std::function<void(int signo)> ended) override {
        windows::ConsoleEvents& events = static_cast<WindowsEndSignals&>(signals).events;
        waiter_.watch(events.event(), [&events, ended = std::move(ended)] {
            if (const int n = events.take()) ended(n);
        });
    }

private:
    windows::EventWaiter waiter_;
    windows::PipeMonitorConsole monitored_;
};

}  // namespace

bool IsTerminal(int fd) { return fd >= 0 && IsConsole(OsHandle(fd)); }

bool SameTerminal(int a, int b) { return IsTerminal(a) && IsTerminal(b); }  // a process has one console

bool MaybeSameFile(int a, int b) {
    const HANDLE ha = OsHandle(a), hb = OsHandle(b);
    if (ha == INVALID_HANDLE_VALUE || hb == INVALID_HANDLE_VALUE || ha == hb) return true;
    if (IsConsole(ha) || IsConsole(hb)) return IsConsole(ha) && IsConsole(hb);
    // Files tell their identity; pipes and sockets do not, so they may be one.
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    if (!::GetFileInformationByHandle(ha, &ia) || !::GetFileInformationByHandle(hb, &ib)) return true;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

std::filesystem::path ThisProgram(const char* argv0) {
    wchar_t buf[32768];
    const DWORD n = ::GetModuleFileNameW(nullptr, buf, sizeof buf / sizeof buf[0]);
    if (n == 0 || n >= sizeof buf / sizeof buf[0]) return std::filesystem::path(argv0);
    return std::filesystem::path(std::wstring(buf, n));
}

int RunInstead(const std::filesystem::path& program, char** argv) {
    // Windows cannot replace a process: the program runs as a child with
    // this one's handles, and its exit status becomes this one's.
    std::filesystem::path exe = program;
    if (exe.extension().empty()) exe += ".exe";
    std::wstring commandLine;
    for (char** a = argv; *a; ++a) {
        std::wstring arg = std::filesystem::path(*a).wstring();
        if (a == argv) arg = exe.wstring();
        if (!commandLine.empty()) commandLine += L' ';
        // Quoted as the C runtime's argument parser reads it back.
        commandLine += L'"';
        std::size_t slashes = 0;
        for (const wchar_t c : arg) {
            if (c == L'\\') {
                ++slashes;
                continue;
            }
            if (c == L'"') commandLine.append(slashes * 2 + 1, L'\\');
            else commandLine.append(slashes, L'\\');
            slashes = 0;
            commandLine += c;
        }
        commandLine.append(slashes * 2, L'\\');
        commandLine += L'"';
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return ::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
    ::CloseHandle(pi.hThread);
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(pi.hProcess, &code);
    std::fflush(nullptr);
    ::ExitProcess(code);
}

// A Windows program either starts or CreateProcess fails: nothing to tell.
void TellRunnerStarted() {}

std::string DefaultComDevice(int com) { return "COM" + std::to_string(com > 0 ? com : 1); }

std::unique_ptr<line::Line> MakeSystemLine(const line::LineChoice& choice, DevicePathFor comPath) {
    switch (choice.kind) {
        case line::LineKind::Stdio:
            return std::make_unique<HandleLine>(::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                                                HandleLine::Kind::kStream);
        case line::LineKind::Fd: {
            // An inherited handle: the BBS's socket (DOOR32.SYS type 2) or
            // COM port (type 1), by its number.
            const HANDLE h = windows::HandleOfFd(choice.fd);
            StartWinsock();
            return std::make_unique<HandleLine>(h, h, KindOfHandle(h));
        }
        case line::LineKind::Tty: return std::make_unique<CommDeviceLine>(choice.path);
        case line::LineKind::Tcp: {
            // Connected before the session; a socket of -1 is a line that is lost.
            const HANDLE h = windows::HandleOfFd(choice.fd);
            return std::make_unique<HandleLine>(h, h, HandleLine::Kind::kSocket, windows::kHandleSendStallLimit,
                                                choice.fd != -1);
        }
        case line::LineKind::NotGiven: return std::make_unique<CommDeviceLine>(std::move(comPath));
        case line::LineKind::None: break;
    }
    return nullptr;
}

bool IsLoopbackHost(std::string_view host) { return line::IsLoopbackName(host, ParseNumericAddress); }

int ConnectTcp(const std::string& host, int port, bool allowRemote, std::string& error,
               std::chrono::milliseconds timeout) {
    StartWinsock();
    WinsockConnectSteps steps;
    return line::ConnectBack(host, port, allowRemote, error, timeout, steps);
}

std::unique_ptr<screen::SysopConsole> OpenSysopTerminal() { return std::make_unique<windows::Win32Console>(); }

std::unique_ptr<EndSignals> CatchEndSignals() { return std::make_unique<WindowsEndSignals>(); }

std::unique_ptr<SessionMachine> MakeSessionMachine(line::Line& line, screen::SysopConsole& console) {
    return std::make_unique<WindowsSessionMachine>(line, console);
}


std::string MonitorDirectory(const std::string& dir) {
    if (!dir.empty()) return dir;
    wchar_t buf[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", buf, MAX_PATH);
    if (n > 0 && n < MAX_PATH) return (std::filesystem::path(std::wstring(buf, n)) / "galeview").string();
    return (std::filesystem::temp_directory_path() / "galeview").string();
}

// The directory holds only the nodes' marker files; the pipes themselves
// admit this user alone (monitor_pipe.h).
std::string PrepareMonitorDirectory(const std::string& dir) {
    bool missing = false;
    if (std::string problem = InspectMonitorDirectory(dir, &missing); !problem.empty()) return problem;
    if (!missing) return {};
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(dir), ec);
    if (ec) return "cannot make " + dir + ": " + ec.message();
    return {};
}

std::string InspectMonitorDirectory(const std::string& dir, bool* missing) {
    const DWORD attrs = ::GetFileAttributesW(std::filesystem::path(dir).c_str());
    if (missing) *missing = attrs == INVALID_FILE_ATTRIBUTES;
    if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return dir + " is not a directory";
    return {};
}


bool DescriptorIsOpen(int fd) {
    // On Windows the BBS names handles: a handle of this process, or a
    // descriptor of the C runtime.
    DWORD flags = 0;
    if (fd == -1) return false;
    if (::GetHandleInformation(windows::HandleOfFd(fd), &flags)) return true;
    return fd >= 0 && ::_get_osfhandle(fd) != -1;
}

PathKind KindOfPath(const std::string& path) {
    // A COM port by its name ("COM3", "\\.\COM3") is a device Windows
    // knows by name alone; asking about it opens nothing.
    std::string name = path;
    if (name.rfind("\\\\.\\", 0) == 0) name = name.substr(4);
    if (base::Upper(name).rfind("COM", 0) == 0 && name.size() > 3 && name.find_first_not_of("0123456789", 3) == std::string::npos) {
        char target[512];
        return ::QueryDosDeviceA(name.c_str(), target, sizeof target) ? PathKind::kCharDevice : PathKind::kMissing;
    }
    const DWORD attrs = ::GetFileAttributesW(std::filesystem::path(path).c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
    return (attrs & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kDirectory : PathKind::kOther;
}

bool FileWritable(const std::string& path) {
    // The read-only attribute, as the C runtime asks it; the rest is the
    // write-back's to find.
    return ::_waccess(std::filesystem::path(path).c_str(), 2) == 0;
}

bool DescriptorIsSocket(int fd) {
    const HANDLE h = OsHandle(fd);
    return h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_PIPE;
}

bool DirectoryWritable(const std::string& dir) {
    // Whether this user's token is granted adding files to the directory by
    // its security descriptor: asked, not tried.
    const std::wstring wdir = std::filesystem::path(dir).wstring();
    const DWORD attrs = ::GetFileAttributesW(wdir.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    ::GetFileSecurityW(wdir.c_str(), what, nullptr, 0, &needed);
    if (needed == 0) return false;
    std::vector<unsigned char> sd(needed);
    if (!::GetFileSecurityW(wdir.c_str(), what, sd.data(), needed, &needed)) return false;
    HANDLE process = nullptr, token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process)) return false;
    const BOOL duplicated = ::DuplicateToken(process, SecurityImpersonation, &token);
    ::CloseHandle(process);
    if (!duplicated) return false;
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    DWORD access = FILE_ADD_FILE | FILE_DELETE_CHILD;
    ::MapGenericMask(&access, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges, granted = 0;
    BOOL allowed = FALSE;
    const BOOL checked = ::AccessCheck(sd.data(), token, access, &mapping, &privileges, &privilegesSize, &granted, &allowed);
    ::CloseHandle(token);
    return checked && allowed;
}

}  // namespace galeview::platform
