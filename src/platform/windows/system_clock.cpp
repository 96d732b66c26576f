// The system clock of platform/clock.h on Windows: local time and the
// tick count since boot.
#include <windows.h>

#include "platform/clock.h"

namespace galeview::platform {

LocalTime SystemClock::now() const {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond > 59 ? 59 : t.wSecond,
                     t.wMilliseconds};
}

std::int64_t SystemClock::monotonicMs() const { return static_cast<std::int64_t>(::GetTickCount64()); }

}  // namespace galeview::platform
