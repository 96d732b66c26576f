// The door's gathered output to the caller: one write per wait instead of one
// per piece of text, never behind the sysop's screen, in order with the
// door's direct uses of the line.
#include <gtest/gtest.h>

#include <string>

#include "doorkit/door_init.h"
#include "doorkit/markup.h"
#include "doorkit/sysinfo.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::FakePlatform;

TEST(GatheredOutput, AScreenGoesOutInOneWriteBeforeTheSysopSeesIt) {
    FakePlatform fp;
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        const std::string text = "line " + std::to_string(i);
        doorkit::PrintMarkup(fp.door, text, {.fg = 14, .bg = 0, .newline = 1});
        expected += text;
    }
    int sendsWhenShown = -1;
    fp.console.watch = [&](const screen::TextScreen&) { sendsWhenShown = fp.line.sends(); };
    doorkit::DelaySeconds(fp.door, 1);  // a sleep shows the sysop's screen first
    EXPECT_EQ(sendsWhenShown, 1);       // the caller had it all by then, in one write
    EXPECT_EQ(fp.line.sends(), 1);
    std::string plain;
    for (char c : fp.line.sent())
        if (c >= ' ' && c < 127) plain += c;
    EXPECT_NE(plain.find("line 0"), std::string::npos);
    EXPECT_NE(plain.find("line 19"), std::string::npos);
}

TEST(GatheredOutput, AFullBufferIsSentWithoutWaitingForAWait) {
    FakePlatform fp;
    const std::string piece(100, 'x');
    for (int i = 0; i < 100; ++i) fp.door.sendRemote(piece);  // 10,000 bytes
    EXPECT_EQ(fp.line.sends(), 2);                           // at 4,100 and 8,200 bytes
    EXPECT_EQ(fp.line.sent().size(), 10'000u);                // the rest when looked at
    EXPECT_EQ(fp.line.sends(), 3);
}

TEST(GatheredOutput, TheAnsiQueryFollowsWhatWasPrintedBeforeIt) {
    FakePlatform fp;
    fp.door.sendRemote("before");
    fp.line.type("\x1b[1;1R", 100);
    doorkit::DetectAnsi(fp.door);
    EXPECT_EQ(fp.line.sent().substr(0, 10), "before\x1b[6n");
}

TEST(GatheredOutput, NothingIsGatheredForALocalSession) {
    FakePlatform fp;
    fp.door.session.LocalMode = 1;
    fp.door.sendRemote("not for anyone");
    fp.door.session.LocalMode = 0;
    EXPECT_EQ(fp.line.sent(), "");
}
