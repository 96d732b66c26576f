// Time of day, date and waits: the door's only source of time.
//
// Everything that asks "what time is it" or "wait a while" goes through these
// interfaces, so a test can run a 180-second time-out or a session across
// midnight on a virtual clock in microseconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace galeview::platform {

// A broken-down local time, as the door's time-of-day and date services give it.
struct LocalTime {
    int year = 1980;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
    int millisecond = 0;

    // Seconds since midnight (0..86399).
    std::int32_t secondsOfDay() const { return hour * 3600 + minute * 60 + second; }
};

class Clock {
public:
    virtual ~Clock() = default;

    virtual LocalTime now() const = 0;

    // A steadily increasing count of milliseconds, for deadlines (never jumps back).
    virtual std::int64_t monotonicMs() const = 0;

    // Seconds since 1970-01-01 00:00 UTC, for comparing with the times of
    // files the door reads (the live storms). A clock that knows only a time
    // of day (a test's) takes it as UTC; the machine's clock overrides this.
    virtual std::int64_t utcSeconds() const;

    // The PC timer tick count since midnight: 18.2 ticks a second
    // (1,573,040 a day), as the BIOS keeps it.
    std::int32_t ticks() const;
};

// "Time of day" as "hh:mm:ss" and "date" as "mm-dd-yyyy", the forms the door prints and parses.
std::string timeText(const LocalTime& t);
std::string dateText(const LocalTime& t);

// The machine's clock.
class SystemClock final : public Clock {
public:
    LocalTime now() const override;
    std::int64_t monotonicMs() const override;
    std::int64_t utcSeconds() const override;
};

}  // namespace galeview::platform
