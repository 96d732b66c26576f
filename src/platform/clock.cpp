#include "platform/clock.h"

#include <cstdio>

namespace galeview::platform {

std::int32_t Clock::ticks() const {
    // 1,573,040 ticks in a day of 86,400 seconds: about 18.2 a second.
    const LocalTime t = now();
    const std::int64_t ms = static_cast<std::int64_t>(t.secondsOfDay()) * 1000 + t.millisecond;
    return static_cast<std::int32_t>(ms * 1573040 / 86400000);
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
