// A drop file's logon time against the clock: earlier today, yesterday
// before midnight, or after now (a BBS whose clock is ahead, or a
// daylight-saving change between the logon and the door). The minutes used
// are never negative, and GTUSER.BBS's minutes left (which subtract them)
// never take from a caller the time a disagreeing clock invents.
#include <gtest/gtest.h>

#include "drop_test_util.h"
#include "dropfiles/drop_files.h"
#include "dropfiles/line_format.h"
#include "dropfiles/session.h"

using namespace galeview::dropfiles;
using galeview::dropfiles::test::Inputs;

TEST(LogonTime, AgainstTheClock) {
    struct Case {
        const char* name;
        int nowHour, nowMinute;
        const char* logon;
        int minutesUsed;
        int gtuserLeft;  // 60 left at logon, a 45-minute limit
    } cases[] = {
        {"earlier today", 14, 30, "14:20", 10, 35},
        {"this minute", 14, 30, "14:30", 0, 45},
        {"yesterday before midnight", 0, 10, "23:50", 20, 25},
        {"yesterday, hours ago", 9, 0, "23:00", 600, 45 - 600},
        // New York's clock went back at 02:00 EDT: the BBS wrote 01:50 EDT,
        // the door reads it at 01:05 EST, fifteen minutes later.
        {"before the clock went back an hour", 1, 5, "01:50", 0, 45},
        {"a minute ahead", 14, 30, "14:31", 0, 45},
        {"more than an hour ahead: yesterday's", 14, 30, "16:00", 1350, 45 - 1350},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int now = c.nowHour * 60 + c.nowMinute;
        Session s;
        s.LogonMinute = MinuteOfDay(c.logon);
        s.DoorStartMinute = static_cast<std::int16_t>(now);
        s.MinutesLeft = 30;
        UpdateDerivedTimes(s, now);
        EXPECT_EQ(s.MinutesUsed, c.minutesUsed);
        EXPECT_EQ(s.MinutesInDoor, 0);
        EXPECT_EQ(s.TimeLeft, 30);  // the time left is the drop file's, whatever the logon time

        Session g;
        DropKept kept;
        DropInputs in = Inputs();
        in.now.hour = c.nowHour;
        in.now.minute = c.nowMinute;
        ReadGtuser(std::string("A JOHN DOE XX 2400 ANSI 01-30-95 60 45 ") + c.logon + "\r\n", g, kept, in);
        EXPECT_EQ(g.MinutesLeft, c.gtuserLeft);
        g.DoorStartMinute = static_cast<std::int16_t>(now);
        UpdateDerivedTimes(g, now);
        EXPECT_EQ(g.TimeLeft, c.gtuserLeft > 0 ? c.gtuserLeft : 0);  // none left, never below none
    }
}
