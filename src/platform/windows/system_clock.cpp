// The system clock of platform/clock.h on Windows: local time and the
// tick count since boot.
#include <windows.h>

#include <chrono>

#include "platform/clock.h"

namespace galeview::platform {

LocalTime SystemClock::now() const {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond > 59 ? 59 : t.wSecond,
                     t.wMilliseconds};
}

// The machine's own time since 1970 UTC: the standard clock's epoch.
std::int64_t SystemClock::utcSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::monotonicMs() const { return static_cast<std::int64_t>(::GetTickCount64()); }

}  // namespace galeview::platform
