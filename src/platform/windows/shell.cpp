// The sysop's command interpreter on Windows: %COMSPEC% (cmd.exe when it
// names no absolute path) on the door's console, with no handle of the door
// inherited, so the caller's socket never reaches it.
#include "platform/shell.h"

#include <windows.h>

#include <string>

#include "platform/windows/interactive_shell.h"
#include "platform/windows/wait_handle.h"

namespace galeview::platform {
namespace {

// While the shell runs, Ctrl-C and Ctrl-Break typed in it are the shell's:
// this handler, called before the door's own, keeps them from the door. A
// closed console still reaches the door's handler.
BOOL WINAPI KeepKeysForTheShell(DWORD type) { return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT; }

std::wstring Interpreter() {
    wchar_t buf[MAX_PATH];
    const DWORD n = ::GetEnvironmentVariableW(L"COMSPEC", buf, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        const std::wstring comspec(buf, n);
        const bool absolute =
            comspec.size() > 2 && ((comspec[1] == L':' && (comspec[2] == L'\\' || comspec[2] == L'/')) ||
                                   (comspec[0] == L'\\' && comspec[1] == L'\\'));
        if (absolute) return comspec;
    }
    wchar_t dir[MAX_PATH];
    const UINT d = ::GetSystemDirectoryW(dir, MAX_PATH);
    return (d > 0 && d < MAX_PATH ? std::wstring(dir, d) : std::wstring(L"C:\\Windows\\System32")) + L"\\cmd.exe";
}

}  // namespace

screen::ShellResult RunInteractiveShell(int terminalFd) { return windows::RunInteractiveShellUntil(terminalFd, nullptr); }

screen::ShellResult windows::RunInteractiveShellUntil(int terminalFd, HANDLE wake) {
    DWORD mode = 0;
    if (terminalFd == -1 || !::GetConsoleMode(windows::HandleOfFd(terminalFd), &mode)) return screen::ShellResult::kNoTerminal;
    const std::wstring program = Interpreter();
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ::SetConsoleCtrlHandler(KeepKeysForTheShell, TRUE);
    // No handle inherited: the shell opens the console for itself.
    const BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                          nullptr, &si, &pi);
    screen::ShellResult result = screen::ShellResult::kFailed;
    if (started) {
        ::CloseHandle(pi.hThread);
        const HANDLE both[2] = {pi.hProcess, wake};
        if (::WaitForMultipleObjects(wake ? 2 : 1, both, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
            // The session is to end: the shell is hung up, and the door
            // takes the event from its next wait.
            ::TerminateProcess(pi.hProcess, 1);
            ::WaitForSingleObject(pi.hProcess, 5000);
        }
        ::CloseHandle(pi.hProcess);
        result = screen::ShellResult::kRan;
    }
    ::SetConsoleCtrlHandler(KeepKeysForTheShell, FALSE);
    return result;
}

}  // namespace galeview::platform
