// The real galeview.exe started as a Windows BBS starts a native door: the
// caller's loopback TCP connection is accepted here, its socket made
// inheritable and named in DOOR32.SYS (comm type 2), and the door is run
// with that handle. This test is the caller too: it reads the door's
// screens off the socket and types the keys.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kMenuPrompt = "Use [ or ]  Keys or Press Highlighted Letters";

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line.push_back(c);
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

// A door directory in the Windows temporary folder (a path with a drive
// letter and backslashes), made from the repository's data files.
struct DoorDir {
    fs::path path;
    DoorDir() {
        wchar_t temp[MAX_PATH], name[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        ::GetTempFileNameW(temp, L"gvd", 0, name);
        ::DeleteFileW(name);
        path = name;
        fs::copy(GALEVIEW_DATA_DIR, path, fs::copy_options::recursive);
    }
    ~DoorDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The caller's end of the connection: what the door sent, as text without
// its escape sequences, and the cursor query answered.
class Caller {
public:
    explicit Caller(SOCKET s) : s_(s) {}
    void type(const std::string& keys) { ::send(s_, keys.data(), static_cast<int>(keys.size()), 0); }
    // Reads until text shows after what was seen so far; false after limit.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (plain_.find(text, seen_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || !readSome(200ms)) return false;
        }
        seen_ = plain_.find(text, seen_) + text.size();
        return true;
    }
    const std::string& plain() const { return plain_; }

private:
    bool readSome(std::chrono::milliseconds wait) {
        fd_set r;
        FD_ZERO(&r);
        FD_SET(s_, &r);
        timeval tv{0, static_cast<long>(wait.count() * 1000)};
        if (::select(0, &r, nullptr, nullptr, &tv) <= 0) return true;
        char buf[4096];
        const int n = ::recv(s_, buf, sizeof buf, 0);
        if (n <= 0) return false;
        for (int i = 0; i < n; ++i) take(static_cast<unsigned char>(buf[i]));
        return true;
    }
    void take(unsigned char c) {
        if (inEscape_) {
            escape_.push_back(static_cast<char>(c));
            if (escape_.size() > 1 && c >= 0x40 && c <= 0x7E) {
                if (escape_ == "[6n") type("\x1b[24;80R");  // where a 80x24 terminal's cursor would be
                inEscape_ = false;
            }
            return;
        }
        if (c == 0x1b) {
            inEscape_ = true;
            escape_.clear();
            return;
        }
        if (c >= 0x20 || c == '\r' || c == '\n') plain_.push_back(static_cast<char>(c));
    }
    SOCKET s_;
    std::string plain_;
    std::size_t seen_ = 0;
    bool inEscape_ = false;
    std::string escape_;
};

// How the BBS starts the door: the program itself, or a .cmd file of the
// sysop's (cmd.exe), through which the socket's handle must pass.
// How the BBS starts the door and names the drop file: its full path; the
// same through a .cmd file; its bare name in the door's working folder; a
// path in forward slashes without a drive, as a BBS on a Unix folder under
// wine writes it. The write-back works for each.
enum class Start { kDirectly, kThroughCmd, kBareName, kForwardSlashes };

class WindowsDoor : public ::testing::TestWithParam<Start> {};

TEST_P(WindowsDoor, Door32SocketHandleSessionFromMenuToGoodbye) {
    const bool throughCmd = GetParam() == Start::kThroughCmd;
    WSADATA wsa;
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    // The BBS's listener and the caller's connection, on the loopback.
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    SOCKET caller = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(::connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    SOCKET line = ::accept(listener, nullptr, nullptr);
    ASSERT_NE(line, INVALID_SOCKET);
    ::closesocket(listener);
    ASSERT_TRUE(::SetHandleInformation(reinterpret_cast<HANDLE>(line), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));

    DoorDir dir;
    const std::string handle = std::to_string(static_cast<unsigned long long>(line));
    const std::string drop = "2\r\n" + handle + "\r\n38400\r\nHarbor Lights BBS v2\r\n12\r\nAnn Lee\r\nannie\r\n30\r\n45\r\n1\r\n4\r\n";
    WriteFile(dir.path / "DOOR32.SYS", drop);

    // No console for the door: its standard handles are the NUL device.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = si.hStdError = nul;
    const fs::path door = fs::absolute(GALEVIEW_BINARY);
    std::wstring dropPath = (dir.path / "DOOR32.SYS").wstring();
    if (GetParam() == Start::kBareName) dropPath = L"DOOR32.SYS";
    if (GetParam() == Start::kForwardSlashes) {
        dropPath = dropPath.substr(dropPath.find(L':') + 1);
        for (auto& ch : dropPath)
            if (ch == L'\\') ch = L'/';
    }
    const std::wstring doorLine = L"\"" + door.wstring() + L"\" --dropfile \"" + dropPath + L"\"";
    fs::path program = door;
    std::wstring commandLine = doorLine;
    if (throughCmd) {
        wchar_t system[MAX_PATH];
        ::GetSystemDirectoryW(system, MAX_PATH);
        program = fs::path(system) / "cmd.exe";
        WriteFile(dir.path / "galeview-door.cmd", "@" + fs::path(doorLine).string() + " %*\r\n");
        commandLine = L"cmd.exe /c \"" + (dir.path / "galeview-door.cmd").wstring() + L"\"";
    }
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                 nullptr, dir.path.c_str(), &si, &pi))
        << ::GetLastError();
    ::CloseHandle(pi.hThread);
    ::CloseHandle(nul);
    ::closesocket(line);  // the door has its own inherited copy

    Caller c(caller);
    ASSERT_TRUE(c.waitFor("Press (ENTER) to Continue")) << c.plain();
    c.type(std::string("\r\0", 2));  // Enter as telnet clients send it
    ASSERT_TRUE(c.waitFor("DISCLAIMER -  PLEASE READ!")) << c.plain();
    ASSERT_TRUE(c.waitFor("Press (ENTER) to Continue")) << c.plain();
    c.type("\r\n");
    ASSERT_TRUE(c.waitFor(kMenuPrompt)) << c.plain();

    // An item: the storm frequencies, paged through back to the menu.
    c.type("h");
    ASSERT_TRUE(c.waitFor("Hurricanes by the month")) << c.plain();
    bool menu = false;
    for (int page = 0; page < 8 && !menu; ++page) {
        c.type("\r");
        menu = c.waitFor(kMenuPrompt, 3s);
    }
    ASSERT_TRUE(menu) << c.plain();

    c.type("i");
    ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 20000), static_cast<DWORD>(WAIT_OBJECT_0)) << c.plain();
    DWORD code = 99;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);
    ::closesocket(caller);

    // The drop file comes back with the session's changes only: the
    // minutes left (line 9) at most one less, everything else as written.
    const auto before = Lines(drop), after = Lines(ReadFile(dir.path / "DOOR32.SYS"));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i == 8) {
            const int left = std::stoi(after[i]);
            EXPECT_TRUE(left == 45 || left == 44) << after[i];
        } else {
            EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
        }
    }
    EXPECT_EQ(ReadFile(dir.path / "DOOR32.SYS").find('\n'), ReadFile(dir.path / "DOOR32.SYS").find("\r\n") + 1);
}

INSTANTIATE_TEST_SUITE_P(Started, WindowsDoor,
                         ::testing::Values(Start::kDirectly, Start::kThroughCmd, Start::kBareName, Start::kForwardSlashes),
                         [](const auto& p) {
                             switch (p.param) {
                                 case Start::kThroughCmd: return "ThroughACmdFile";
                                 case Start::kBareName: return "DropFileByItsBareName";
                                 case Start::kForwardSlashes: return "DropFileInForwardSlashes";
                                 case Start::kDirectly: break;
                             }
                             return "Directly";
                         });

}  // namespace
