// Windows handles where the platform's interfaces carry a descriptor.
//
// Line::pollFd() and SysopConsole::pollFd() give the waiter an int. On
// Windows what a waiter waits on is a kernel handle, and kernel handles fit
// in 32 bits on every Windows (64-bit Windows keeps them so, so that 32- and
// 64-bit programs can share them): the int is the handle, sign-extended
// back. -1 is "nothing to wait on", as on POSIX.
#pragma once

#include <windows.h>

#include <cstdint>

namespace galeview::platform::windows {

inline int FdOfHandle(HANDLE h) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return -1;
    return static_cast<int>(reinterpret_cast<std::intptr_t>(h));
}

inline HANDLE HandleOfFd(int fd) {
    if (fd == -1) return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd));
}

// A manual-reset event, unnamed and not inherited; closed with the object.
class Event {
public:
    Event() : h_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() {
        if (h_) ::CloseHandle(h_);
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    HANDLE get() const { return h_; }
    void set() { ::SetEvent(h_); }
    void reset() { ::ResetEvent(h_); }

private:
    HANDLE h_;
};

}  // namespace galeview::platform::windows
