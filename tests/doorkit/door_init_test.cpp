// Start-up pieces: the local start values, ANSI detection, flushing input.
#include <gtest/gtest.h>

#include "doorkit/door_init.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::FakePlatform;

TEST(SetLocalStart, LocalValues) {
    FakePlatform fp;
    fp.clock.set({2026, 3, 7, 9, 5, 30, 0});
    fp.door.session = {};  // a program starts with an empty record
    doorkit::SetLocalStart(fp.door);
    const auto& s = fp.door.session;
    EXPECT_EQ(s.CallerName, "SysOp");
    EXPECT_EQ(s.MinutesLeft, 999);
    EXPECT_EQ(s.LocalMode, 1);
    EXPECT_EQ(s.LocalDisplay, -1);
    EXPECT_EQ(s.LogonTime, "09:05");
    EXPECT_EQ(s.LogonMinute, 9 * 60 + 5);
    EXPECT_EQ(s.LastCallDate, "030726");
    EXPECT_EQ(s.BaudRate, "LOCAL");
    EXPECT_EQ(s.DropType, 0);
}

TEST(DetectAnsi, AnswerAtOnceEndsTheWaitAndIsDiscarded) {
    FakePlatform fp;
    fp.door.session.AnsiOn = 0;
    fp.line.type("\x1b[", 40);
    fp.line.type("12;40R", 60);
    fp.line.type("x", 5000);  // typed later: must survive
    doorkit::DetectAnsi(fp.door);
    EXPECT_EQ(fp.door.session.AnsiOn, -1);
    EXPECT_EQ(fp.line.sent(), "\x1b[6n");
    EXPECT_LT(fp.clock.monotonicMs(), 1000);
    EXPECT_FALSE(fp.line.charsWaiting());
    fp.clock.advance(5000);
    EXPECT_EQ(fp.line.readChar(), 'x');
}

// A silent terminal is asked twice; then the drop file's word decides.
TEST(DetectAnsi, SilentLineTriesTwiceThenTheDropFileDecides) {
    for (std::int16_t dropSays : {std::int16_t{0}, std::int16_t{-1}}) {
        FakePlatform fp;
        fp.door.session.AnsiOn = 0;
        fp.door.session.DropSaysAnsi = dropSays;
        doorkit::DetectAnsi(fp.door);
        EXPECT_EQ(fp.door.session.AnsiOn, dropSays);
        EXPECT_EQ(fp.line.sent(), "\x1b[6n\x1b[6n");
        EXPECT_GE(fp.clock.monotonicMs(), 4000);
        EXPECT_LT(fp.clock.monotonicMs(), 4500);
    }
}

TEST(DetectAnsi, LocalSessionHasAnsiWithoutAsking) {
    FakePlatform fp;
    fp.door.session.LocalMode = 1;
    fp.door.session.AnsiOn = 0;
    doorkit::DetectAnsi(fp.door);
    EXPECT_EQ(fp.door.session.AnsiOn, -1);
    EXPECT_EQ(fp.line.sent(), "");
}

TEST(FlushInput, WhichSelectsTheKeyboards) {
    for (int which : {0, 1, 2}) {
        FakePlatform fp;
        fp.line.type("abc");
        fp.console.press("k");
        doorkit::FlushInput(fp.door, which);
        EXPECT_EQ(fp.line.charsWaiting(), which == 2) << which;
        EXPECT_EQ(fp.console.readKey().empty(), which != 1) << which;
    }
}
