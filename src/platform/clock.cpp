#include "platform/clock.h"

#include <chrono>
#include <cstdio>

namespace galeview::platform {

std::int32_t Clock::ticks() const {
    // 1,573,040 ticks in a day of 86,400 seconds: about 18.2 a second.
    const LocalTime t = now();
    const std::int64_t ms = static_cast<std::int64_t>(t.secondsOfDay()) * 1000 + t.millisecond;
    return static_cast<std::int32_t>(ms * 1573040 / 86400000);
}

std::int64_t Clock::utcSeconds() const {
    // Days from the civil calendar (proleptic Gregorian), 1970-01-01 = 0.
    const LocalTime t = now();
    const int y = t.year - (t.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    return days * 86400 + t.secondsOfDay();
}

std::string timeText(const LocalTime& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
    return buf;
}

std::string dateText(const LocalTime& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
    return buf;
}

}  // namespace galeview::platform
