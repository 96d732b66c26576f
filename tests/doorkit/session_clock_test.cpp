// The session's clock when the wall clock does something other than run on:
// midnight, New Year, New York's two daylight-saving changes (the local
// clock jumps an hour while time runs on), and the system clock set an hour
// back or on. Time limits follow how long the caller has really been here;
// what the caller is shown is the wall clock's.
#include <gtest/gtest.h>

#include <string>

#include "doorkit/door_exit.h"
#include "doorkit/input.h"
#include "doorkit/status_line.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::FakePlatform;

namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;

// A wall-clock change: the local time of day moves by stepMs at atMs into
// the session (no change when stepMs is 0).
struct ClockCase {
    const char* name;
    platform::LocalTime start;
    std::int64_t atMs;
    std::int64_t stepMs;
};

// America/New_York's changes of 2027: at 2027-03-14 07:00 UTC the local
// clock goes from 01:59:59 EST to 03:00 EDT; at 2027-11-07 06:00 UTC from
// 01:59:59 EDT back to 01:00 EST. A session starting at 01:50 meets each ten
// minutes in.
const ClockCase kClockCases[] = {
    {"over midnight", {2027, 6, 14, 23, 50, 0, 0}, 0, 0},
    {"over New Year", {2027, 12, 31, 23, 50, 0, 0}, 0, 0},
    {"New York springs forward", {2027, 3, 14, 1, 50, 0, 0}, 10 * kMinute, kHour},
    {"New York falls back", {2027, 11, 7, 1, 50, 0, 0}, 10 * kMinute, -kHour},
    {"clock set back an hour", {2027, 6, 14, 14, 0, 0, 0}, 5 * kMinute, -kHour},
    {"clock set on an hour", {2027, 6, 14, 14, 0, 0, 0}, 5 * kMinute, kHour},
    {"clock set back over midnight", {2027, 1, 1, 0, 5, 0, 0}, 2 * kMinute, -kHour},
};

// The wall clock's time of day after 20 minutes of each case, as hh:mm.
std::string shownAfterTwentyMinutes(const ClockCase& c) {
    const std::int64_t ms = (c.start.hour * 60 + c.start.minute + 20) * kMinute + c.stepMs;
    const std::int64_t day = 24 * kHour;
    const std::int64_t m = ((ms % day) + day) % day / kMinute;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(m / 60), static_cast<int>(m % 60));
    return buf;
}

void startAt(FakePlatform& fp, const ClockCase& c) {
    fp.startSessionAt(c.start);
    fp.door.session.MinutesLeft = 60;
    fp.door.IdleLimit = 300;
    if (c.stepMs != 0) fp.waiter.at(c.atMs, [&fp, step = c.stepMs] { fp.clock.step(step); });
}

}  // namespace

// A caller who types every four minutes for twenty minutes, with the wall
// clock changing in the middle: the session goes on, 20 minutes are used and
// 40 left, and the status line shows the wall clock's time.
TEST(SessionClock, TimeUsedFollowsTheCallerNotTheWallClock) {
    for (const ClockCase& c : kClockCases) {
        FakePlatform fp;
        startAt(fp, c);
        for (int m = 4; m < 20; m += 4) fp.line.type("a", m * kMinute);
        fp.line.type("\r", 20 * kMinute);
        try {
            doorkit::InputField(fp.door, {});
        } catch (const doorkit::SessionEnd&) {
            ADD_FAILURE() << c.name << ": the session ended\n" << fp.door.screen.dump();
            continue;
        }
        EXPECT_EQ(fp.door.in.LastKey, "aaaa") << c.name;
        doorkit::StatusLine(fp.door);
        const auto& s = fp.door.session;
        EXPECT_EQ(s.MinutesInDoor, 20) << c.name;
        EXPECT_EQ(s.MinutesUsed, 20) << c.name;
        EXPECT_EQ(s.TimeLeft, 40) << c.name;
        EXPECT_EQ(fp.door.screen.rowText(24).substr(70, 3), " 20") << c.name;  // minutes used
        EXPECT_EQ(fp.door.screen.rowText(25).substr(70, 3), " 40") << c.name;  // minutes left
        EXPECT_EQ(fp.door.screen.rowText(25).substr(74, 5), shownAfterTwentyMinutes(c)) << c.name;
    }
}

// A caller who types nothing is timed out after the idle limit of real time,
// whatever the wall clock did meanwhile; a caller out of time is told so when
// the minutes have really gone.
TEST(SessionClock, LimitsEndTheSessionOnTheMonotonicClock) {
    struct Case {
        const char* name;
        std::int16_t minutesLeft;
        const char* told;
        std::int64_t fromMs, toMs;  // when the session ends, on the monotonic clock
    };
    const Case limits[] = {
        {"idle keyboard", 60, "Keyboard timeout after 5.0 minutes", 300'000, 305'000},
        {"time used up", 10, "Sorry, but your time has expired!", 9 * kMinute, 9 * kMinute + 1000},
    };
    for (const Case& l : limits) {
        for (const ClockCase& c : kClockCases) {
            FakePlatform fp;
            startAt(fp, {c.name, c.start, 1 * kMinute, c.stepMs});
            fp.door.session.MinutesLeft = l.minutesLeft;
            // The caller keeps the keyboard busy when the limit is the time left.
            if (l.minutesLeft < 60)
                for (int s = 30; s < 20 * 60; s += 30) fp.line.type("a", s * 1000);
            int code = -1;
            try {
                doorkit::InputField(fp.door, {});
            } catch (const doorkit::SessionEnd& e) {
                code = e.exitCode;
            }
            const std::string where = std::string(l.name) + ", " + c.name;
            EXPECT_EQ(code, 0) << where;
            EXPECT_NE(fp.line.sent().find(l.told), std::string::npos) << where;
            EXPECT_GE(fp.clock.monotonicMs(), l.fromMs) << where;
            EXPECT_LE(fp.clock.monotonicMs(), l.toMs) << where;
        }
    }
}
