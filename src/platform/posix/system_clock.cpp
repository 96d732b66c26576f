// The system clock of platform/clock.h: local time and the monotonic clock.
#include <time.h>

#include <ctime>

#include "platform/clock.h"

namespace galeview::platform {

LocalTime SystemClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                     tm.tm_sec > 59 ? 59 : tm.tm_sec, static_cast<int>(ts.tv_nsec / 1000000)};
}

// Read by the system's own call rather than the C++ runtime's clock: a
// runtime built with a 32-bit time_t (a 32-bit ARM system's) reads no time
// past 19 January 2038.
std::int64_t SystemClock::utcSeconds() const {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec);
}

std::int64_t SystemClock::monotonicMs() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace galeview::platform
