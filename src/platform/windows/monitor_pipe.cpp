#include "platform/windows/monitor_pipe.h"

#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "monitor/monitor_folders.h"

namespace galeview::platform::windows {

namespace {

constexpr DWORD kPipeBuffer = 16384;

// The user of a token, as the TOKEN_USER the system fills in; empty when
// it cannot be read.
std::vector<unsigned char> TokenUser(HANDLE token) {
    DWORD n = 0;
    ::GetTokenInformation(token, ::TokenUser, nullptr, 0, &n);
    std::vector<unsigned char> user(n);
    if (n == 0 || !::GetTokenInformation(token, ::TokenUser, user.data(), n, &n)) user.clear();
    return user;
}

std::vector<unsigned char> ProcessUser(HANDLE process) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    auto user = TokenUser(token);
    ::CloseHandle(token);
    return user;
}

PSID SidOf(std::vector<unsigned char>& user) { return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid; }

std::string Utf8(const std::wstring& w) { return std::filesystem::path(w).string(); }

std::string SystemText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring w = n ? std::wstring(text, n) : L"error " + std::to_wstring(code);
    if (text) ::LocalFree(text);
    while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L'.')) w.pop_back();
    return Utf8(w);
}

}  // namespace

std::wstring OwnUserSid() {
    auto user = ProcessUser(::GetCurrentProcess());
    if (user.empty()) return {};
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(SidOf(user), &text)) return {};
    std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

std::wstring MonitorPipeName(const std::string& folder, int node) {
    const std::string tail = monitor::DoorFolderName(folder) + "-node" + std::to_string(node);
    return L"\\\\.\\pipe\\galeview-" + OwnUserSid() + L"-" + std::filesystem::path(tail).wstring();
}

std::string MonitorMarkerPath(const std::string& folder, int node) {
    return (std::filesystem::path(folder) / ("node" + std::to_string(node) + ".pipe")).string();
}

std::vector<int> MarkedNodes(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    return monitor::NodesNamed(names, ".pipe");
}

bool PipePeerIsOwnUser(HANDLE pipe, bool thisEndIsServer) {
    ULONG pid = 0;
    const BOOL known = thisEndIsServer ? ::GetNamedPipeClientProcessId(pipe, &pid) : ::GetNamedPipeServerProcessId(pipe, &pid);
    if (!known || pid == 0) return false;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return false;
    auto peer = ProcessUser(process);
    ::CloseHandle(process);
    auto own = ProcessUser(::GetCurrentProcess());
    return !peer.empty() && !own.empty() && ::EqualSid(SidOf(peer), SidOf(own));
}

HANDLE PipeListener::makeInstance(bool first) {
    // Only this user may open the pipe, whatever the system's default DACL.
    const std::wstring sddl = L"D:P(A;;GA;;;" + OwnUserSid() + L")";
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
    const DWORD open = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    const HANDLE h = ::CreateNamedPipeW(name_.c_str(), open, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                        PIPE_UNLIMITED_INSTANCES, kPipeBuffer, kPipeBuffer, 0, &sa);
    const DWORD why = ::GetLastError();
    ::LocalFree(sd);
    ::SetLastError(why);
    return h;
}

// Starts the overlapped connect of the waiting instance; false when it broke.
bool PipeListener::startConnect() {
    connected_.reset();
    overlapped_ = {};
    overlapped_.hEvent = connected_.get();
    ready_ = false;
    if (::ConnectNamedPipe(pipe_, &overlapped_)) return true;
    switch (::GetLastError()) {
        case ERROR_IO_PENDING: return true;
        case ERROR_PIPE_CONNECTED:  // a client came between create and connect
            ready_ = true;
            connected_.set();
            return true;
        default: return false;
    }
}

std::string PipeListener::listen(const std::string& folder, int node) {
    close();
    name_ = MonitorPipeName(folder, node);
    if (OwnUserSid().empty()) return "cannot tell this user's security identifier";
    // A pipe of that name already served (by a session, or by anyone else)
    // is never joined. Asking waits for no client and connects to none; the
    // first-instance flag closes the gap between asking and making.
    const bool taken = ::WaitNamedPipeW(name_.c_str(), 1) || ::GetLastError() != ERROR_FILE_NOT_FOUND;
    pipe_ = taken ? INVALID_HANDLE_VALUE : makeInstance(true);
    if (taken) ::SetLastError(ERROR_ACCESS_DENIED);
    if (pipe_ == INVALID_HANDLE_VALUE) {
        const DWORD why = ::GetLastError();
        if (why == ERROR_ACCESS_DENIED || why == ERROR_PIPE_BUSY)
            return "another session already offers node " + std::to_string(node) + " on " + Utf8(name_);
        return "cannot make the pipe " + Utf8(name_) + ": " + SystemText(why);
    }
    if (!startConnect()) {
        const DWORD why = ::GetLastError();
        close();
        return "cannot wait on the pipe " + Utf8(name_) + ": " + SystemText(why);
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    marker_ = MonitorMarkerPath(folder, node);
    std::ofstream(std::filesystem::path(marker_), std::ios::binary | std::ios::trunc);
    return {};
}

HANDLE PipeListener::take() {
    if (pipe_ == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
    if (!ready_) {
        DWORD n = 0;
        if (!::GetOverlappedResult(pipe_, &overlapped_, &n, FALSE)) {
            if (::GetLastError() == ERROR_IO_INCOMPLETE) {
                connected_.reset();
                return INVALID_HANDLE_VALUE;
            }
            // The client went before it was taken: wait again on this instance.
            ::DisconnectNamedPipe(pipe_);
            if (!startConnect()) close();
            return INVALID_HANDLE_VALUE;
        }
    }
    HANDLE client = pipe_;
    pipe_ = makeInstance(false);
    if (pipe_ != INVALID_HANDLE_VALUE && !startConnect()) {
        ::CloseHandle(pipe_);
        pipe_ = INVALID_HANDLE_VALUE;
    }
    if (pipe_ == INVALID_HANDLE_VALUE) connected_.reset();
    // Only the door's own user may watch or steer the session.
    if (!PipePeerIsOwnUser(client, true)) {
        ::DisconnectNamedPipe(client);
        ::CloseHandle(client);
        return INVALID_HANDLE_VALUE;
    }
    return client;
}

void PipeListener::close() {
    if (pipe_ != INVALID_HANDLE_VALUE) {
        ::CancelIo(pipe_);
        ::CloseHandle(pipe_);
        pipe_ = INVALID_HANDLE_VALUE;
    }
    connected_.reset();
    if (!marker_.empty()) {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(marker_), ec);
        marker_.clear();
    }
}

HANDLE ConnectMonitorPipe(const std::string& folder, int node, std::string& error) {
    const std::wstring name = MonitorPipeName(folder, node);
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 20; ++tries) {
        h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_PIPE_BUSY) break;
        ::WaitNamedPipeW(name.c_str(), 100);  // every instance taken this moment: the next comes soon
    }
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD why = ::GetLastError();
        error = why == ERROR_FILE_NOT_FOUND || why == ERROR_PIPE_BUSY ? "no session runs on node " + std::to_string(node)
                                                                      : "cannot open " + Utf8(name) + ": " + SystemText(why);
        return INVALID_HANDLE_VALUE;
    }
    if (!PipePeerIsOwnUser(h, false)) {
        error = Utf8(name) + " is served by another user";
        ::CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

}  // namespace galeview::platform::windows
