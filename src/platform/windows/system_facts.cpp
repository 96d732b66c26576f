// The start-up report's facts on Windows: the Windows version stands both
// where the DOS version stood and as the Windows host's version; byte-range
// locks (LockFileEx) count as the file-sharing component.
#include "platform/system_facts.h"

#include <windows.h>

namespace galeview::platform {
namespace {

// The version Windows really is: GetVersionEx answers what the program's
// manifest asks for, so the kernel's own answer is taken.
Version WindowsVersion() {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll")) {
        auto fn = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
        if (fn && fn(&info) == 0) return {static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion)};
    }
    return {6, 0};
}

}  // namespace

Version GetDosVersion() { return WindowsVersion(); }
Version GetWindowsVersion() { return WindowsVersion(); }
int GetCpuType() { return 4; }
Version GetEmsVersion() { return {}; }
Version GetDesqViewVersion() { return {}; }
int ShareLoaded() { return -1; }

int FileExists(const std::string& name) {
    if (name.empty()) return 0;
    const HANDLE h = ::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    const bool file = ::GetFileType(h) == FILE_TYPE_DISK;
    ::CloseHandle(h);
    return file ? -1 : 0;
}

int FileMissing(const std::string& name) {
    std::string n = name;
    while (!n.empty() && n.back() == '\0') n.pop_back();  // callers may append a terminator
    if (n.empty()) return -1;
    return ::GetFileAttributesA(n.c_str()) != INVALID_FILE_ATTRIBUTES ? 0 : -1;
}

}  // namespace galeview::platform
