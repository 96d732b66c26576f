// The sysop's status rows, read back cell by cell from the local screen.
#include <gtest/gtest.h>

#include "doorkit/door_init.h"
#include "doorkit/status_line.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::FakePlatform;

namespace {

std::string at(const screen::TextScreen& s, int row, int col, int len) {
    return s.rowText(row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(len));
}

void identity(doorkit::Door& d) {
    d.session.DoorTitle = "Thornfield's Galeview ";
    d.session.DoorVersion = "3.6.0";
}

}  // namespace

TEST(StatusLine, LocalSessionRows) {
    FakePlatform fp;
    fp.clock.set({2026, 12, 22, 14, 7, 0, 0});
    auto& d = fp.door;
    doorkit::SetSessionClocks(d);
    doorkit::SetLocalStart(d);
    identity(d);
    fp.clock.advance(5 * 60 * 1000);
    d.con.CursorRow = 4;
    d.con.CursorCol = 9;
    doorkit::StatusLine(d);

    const auto& s = d.screen;
    EXPECT_EQ(at(s, 24, 1, 2), "1 ");
    EXPECT_EQ(s.cell(24, 1).attr, 0x4E);
    EXPECT_EQ(at(s, 24, 3, 14), "(LOCAL) SysOp ");
    EXPECT_EQ(at(s, 24, 26, 27), "Thornfield's Galeview 3.6.0");  // (79 - 27) / 2 = 26
    EXPECT_EQ(at(s, 24, 71, 3), "  5");
    EXPECT_EQ(at(s, 24, 75, 5), "14:07");
    EXPECT_EQ(s.cell(24, 80).attr, 0x70);

    EXPECT_EQ(at(s, 25, 1, 1), "G");
    EXPECT_EQ(at(s, 25, 3, 10), "(122226)  ");
    EXPECT_EQ(at(s, 25, 15, 8), "Sec(0)=0");
    EXPECT_EQ(at(s, 25, 27, 12), "Times On= 1 ");
    EXPECT_EQ(at(s, 25, 39, 11), "  Up:Dn=0:0");
    EXPECT_EQ(at(s, 25, 60, 9), "HOME=Help");
    EXPECT_EQ(at(s, 25, 70, 4), " 994");  // 999 minutes less 5 in the door
    EXPECT_EQ(at(s, 25, 75, 5), "14:12");

    EXPECT_EQ(s.windowBottom(), 23);
    EXPECT_EQ(s.cursorRow(), 4);
    EXPECT_EQ(s.cursorCol(), 9);
    EXPECT_TRUE(s.cursorVisible());
}

TEST(StatusLine, FieldForms) {
    struct Case { int used, left, timesOn; const char* usedText; const char* leftText; const char* timesText; };
    const Case cases[] = {
        {1000, 999, 7, "1000", " 999", " 7 "},
        {999, 1000, 12345, " 999", "1000", "12,345"},
        {12, 0, 1234, "  12", "   0", "1,234"},
        {0, 5, 99, "   0", "   5", "99"},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        auto& d = fp.door;
        identity(d);
        const auto now = fp.clock.now();
        const int minute = now.hour * 60 + now.minute;
        d.session.DoorStartMinute = static_cast<std::int16_t>(minute);
        d.session.LogonMinute = static_cast<std::int16_t>((minute - c.used + 1440) % 1440);
        d.session.MinutesLeft = static_cast<std::int16_t>(c.left);
        d.session.TimesOn = static_cast<std::int16_t>(c.timesOn);
        doorkit::StatusLine(d);
        EXPECT_EQ(at(d.screen, 24, 70, 4), c.usedText) << c.used;
        EXPECT_EQ(at(d.screen, 25, 70, 4), c.leftText) << c.left;
        EXPECT_EQ(at(d.screen, 25, 36, static_cast<int>(std::string(c.timesText).size())), c.timesText);
    }
}

// Five digits of minutes (a BBS that gives seconds for minutes, 14820) end
// at column 73 like the shorter ones, and the clock at 75 stays whole.
TEST(StatusLine, FiveDigitMinutesNeverRunIntoTheClock) {
    for (const int left : {14820, 10000, 9999, 32767}) {
        FakePlatform fp;
        auto& d = fp.door;
        identity(d);
        d.session.MinutesLeft = static_cast<std::int16_t>(left);
        doorkit::StatusLine(d);
        const std::string digits = std::to_string(left);
        EXPECT_EQ(at(d.screen, 25, 74 - static_cast<int>(digits.size()), static_cast<int>(digits.size()) + 1), digits + " ")
            << left;
        EXPECT_EQ(at(d.screen, 25, 75, 5), platform::timeText(fp.clock.now()).substr(0, 5)) << left;
    }
}

TEST(StatusLine, LongNamePushesTitleAndPcboardShowsSysopNext) {
    FakePlatform fp;
    auto& d = fp.door;
    identity(d);
    d.session.BaudRate = "38400";
    d.session.ErrorCorrecting = 1;
    d.session.CallerName = "Bartholomew Fitzgerald-Huntington";  // ends at column 44
    d.session.DropType = dropfiles::kDropPcboardSys;
    d.session.SysopNext = "X";
    doorkit::StatusLine(d);
    EXPECT_EQ(at(d.screen, 24, 3, 43), "(38400E) Bartholomew Fitzgerald-Huntington ");
    EXPECT_EQ(at(d.screen, 24, 47, 10), "Thornfield");  // two columns after the name
    EXPECT_EQ(at(d.screen, 24, 74, 1), "X");
    EXPECT_EQ(d.screen.cell(24, 74).attr, 0xF0);
}

TEST(StatusLine, DisplayOffOnlyRecomputesTime) {
    FakePlatform fp;
    auto& d = fp.door;
    d.session.LocalDisplay = 0;
    d.session.MinutesLeft = 30;
    const auto now = fp.clock.now();
    d.session.DoorStartMinute = static_cast<std::int16_t>(now.hour * 60 + now.minute - 10);
    doorkit::StatusLine(d);
    EXPECT_EQ(d.session.TimeLeft, 20);
    EXPECT_EQ(d.screen.rowText(24), std::string(80, ' '));
}

TEST(HelpLine, TogglesMarksAndLegends) {
    FakePlatform fp;
    auto& d = fp.door;
    identity(d);
    d.session.PageBell = -1;
    doorkit::HelpLine(d);
    EXPECT_EQ(d.in.HelpShown, 1);
    EXPECT_EQ(d.screen.rowText(25).substr(0, 49), "  F3=Print[N]  F4=Page[Y]  F5=Shell  F7=Alarm[N] ");
    EXPECT_EQ(d.screen.rowText(24).substr(2, 15), " \x18 = Add Time  ");
    doorkit::HelpLine(d);
    EXPECT_EQ(d.in.HelpShown, 0);
    EXPECT_EQ(at(d.screen, 25, 60, 9), "HOME=Help");

    d.session.DropType = dropfiles::kDropUsersSys;
    doorkit::HelpLine(d);
    EXPECT_EQ(d.screen.rowText(24).substr(2, 12), "ALT-N = NEXT");
}
