// Start-up pieces: the local start values, ANSI detection, flushing input.
#include <gtest/gtest.h>

#include "doorkit/door_init.h"
#include "support/caller_terminal.h"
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

// A silent terminal is asked twice, two seconds each, when nothing says what
// it is; once, for a second, when the drop file says ANSI or the sysop named
// the caller's charset; then the drop file's word decides.
TEST(DetectAnsi, SilentLineIsAskedAsLongAsNothingElseSaysWhatItIs) {
    struct Case {
        std::int16_t dropSays;
        bool charsetGiven;
        const char* sent;
        std::int64_t waitedMs;
    } cases[] = {
        {0, false, "\x1b[6n\x1b[6n", 4000},
        {-1, false, "\x1b[6n", 1000},
        {0, true, "\x1b[6n", 1000},
        {-1, true, "\x1b[6n", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "drop says " << c.dropSays << ", charset given " << c.charsetGiven);
        FakePlatform fp;
        fp.door.session.AnsiOn = 0;
        fp.door.session.DropSaysAnsi = c.dropSays;
        doorkit::DetectAnsi(fp.door, c.charsetGiven);
        EXPECT_EQ(fp.door.session.AnsiOn, c.dropSays);
        EXPECT_EQ(fp.line.sent(), c.sent);
        EXPECT_GE(fp.clock.monotonicMs(), c.waitedMs);
        EXPECT_LT(fp.clock.monotonicMs(), c.waitedMs + 250);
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

// A silent terminal with the charset left to the door and a drop file that
// says ANSI: the probe is the only question, and the start waits a second.
TEST(DetectAnsi, SilentProbeOnADropFileThatSaysAnsiWaitsASecond) {
    FakePlatform fp;
    fp.line.charsetLeftToDoor = true;
    fp.door.session.AnsiOn = 0;
    fp.door.session.DropSaysAnsi = -1;
    doorkit::DetectAnsi(fp.door, true);
    EXPECT_EQ(fp.door.session.AnsiOn, -1);
    EXPECT_EQ(fp.line.decidedUtf8, false);
    EXPECT_EQ(galeview::testing::Escaped(fp.line.sent()), galeview::testing::Escaped("\r\xC2\xA2\x1b[6n\r  \r"));
    EXPECT_GE(fp.clock.monotonicMs(), 1000);
    EXPECT_LT(fp.clock.monotonicMs(), 1250);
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

// With the charset left to the door, a cent sign (two bytes of UTF-8) and a
// cursor-position query go out first at the start of the row: a terminal
// that moved one column reads UTF-8, two columns or no answer is code page
// 437. The probe's cells are blanked again on either kind of terminal, and
// what the door had gathered follows in the charset found.
TEST(DetectAnsi, CharsetLeftToTheDoorIsFoundByTheProbe) {
    using Encoding = galeview::testing::CallerTerminal::Encoding;
    struct Case {
        const char* name;
        const char* answer;  // nullptr: the terminal stays silent
        Encoding terminal;
        bool utf8;
        const char* erase;
    } cases[] = {
        {"UTF-8 terminal", "\x1b[5;2R", Encoding::Utf8, true, "\r \r"},
        {"CP437 terminal", "\x1b[5;3R", Encoding::Cp437, false, "\r  \r"},
        {"an answer behind a stray key", "x\x1b[5;2R", Encoding::Utf8, true, "\r \r"},
        {"a silent terminal", nullptr, Encoding::Cp437, false, "\r  \r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform fp;
        fp.line.charsetLeftToDoor = true;
        fp.door.session.AnsiOn = 0;
        fp.door.sendRemote("\x1b[5;1HDetecting Graphics..");  // gathered, not yet sent
        if (c.answer) fp.line.type(c.answer, 50);
        doorkit::DetectAnsi(fp.door);
        EXPECT_EQ(fp.line.decidedUtf8, c.utf8);
        EXPECT_EQ(fp.door.session.AnsiOn, c.answer ? -1 : 0);
        const std::string sent = fp.line.sent();
        const std::string probe = std::string("\r\xC2\xA2\x1b[6n") + c.erase;
        EXPECT_EQ(galeview::testing::Escaped(sent.substr(0, probe.size())), galeview::testing::Escaped(probe));
        // The probe's answer is the answer to the ANSI question too: an
        // answering terminal is asked nothing more. A silent one is asked
        // once more when nothing else says what it is.
        EXPECT_EQ(sent.find("\x1b[6n", probe.size()) == std::string::npos, c.answer != nullptr);

        galeview::testing::CallerTerminal term(25, 80, c.terminal);
        term.feed(sent);
        EXPECT_EQ(term.rowText(5).substr(0, 24), "Detecting Graphics..    ") << term.dump();
        term.feed("\x1b[2J");
        term.feed(std::string("\x1b[5;1H") + sent.substr(0, probe.size()));
        EXPECT_EQ(term.rowText(5), std::string(80, ' ')) << term.dump();
    }
}
