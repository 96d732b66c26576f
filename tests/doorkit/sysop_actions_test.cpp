// The sysop's function keys on the fake platform: keys pressed during an
// input, what the caller and the local screen show, the time accounting of a
// chat, and the shell with a stand-in for the real one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/boxes.h"
#include "doorkit/input.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"
#include "doorkit/sysop_actions.h"
#include "support/caller_terminal.h"
#include "support/fake_platform.h"
#include "support/text_util.h"

using namespace galeview;
using doorkit::InputField;
using galeview::testing::CallerTerminal;
using galeview::testing::FakePlatform;

namespace {

std::string key(int scan) { return std::string{'\0', static_cast<char>(scan)}; }
const std::string kF3 = key(61), kF4 = key(62), kF5 = key(63), kF7 = key(65), kF8 = key(66), kF9 = key(67),
                  kF10 = key(68), kHome = key(71), kAltX = key(45), kAltN = key(49);
const std::string kEsc = "\x1b";

int count(const std::string& text, const std::string& what) {
    return static_cast<int>(galeview::testing::CountOf(text, what));
}

std::string at(const screen::TextScreen& s, int row, int col, int len) {
    return s.rowText(row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(len));
}

bool blankGrey(const screen::TextScreen& s) {
    for (int r = 1; r <= screen::kScreenRows; ++r)
        for (int c = 1; c <= screen::kScreenCols; ++c)
            if (s.cell(r, c) != screen::Cell{' ', 0x07}) return false;
    return true;
}

}  // namespace

// The chat's minutes go back to the caller, across midnight too; the input
// that was running goes on with its text, and the caller's screen comes back.
TEST(SysopChat, MinutesAreGivenBackAndTheInputGoesOn) {
    struct Case {
        platform::LocalTime start;
        const char* began;
        const char* ended;
    } cases[] = {
        {{2026, 12, 22, 12, 0, 0, 0}, "Sysop CHAT active at 12:00", "Sysop CHAT ended at 12:10"},
        {{2026, 12, 22, 23, 55, 0, 0}, "Sysop CHAT active at 23:55", "Sysop CHAT ended at 00:05"},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        fp.startSessionAt(c.start);
        auto& d = fp.door;
        doorkit::StatusLine(d);
        const int before = d.session.TimeLeft;

        fp.line.type("ab", 1000);
        fp.console.press(kF10, 2000);
        fp.line.type("hello\r", 60'000);        // the caller's chat line
        fp.console.press(kF10, 120'000);        // a second chat does not start
        fp.console.press("hi", 180'000);        // the sysop's keys are text in a chat
        fp.console.press("\r", 181'000);
        fp.console.press(kEsc, 602'000);        // ten minutes after F10
        fp.line.type("\r", 603'000);            // PressEnter
        fp.line.type("c\r", 604'000);           // the input that was running
        InputField(d, {});

        const std::string what = c.began;
        EXPECT_EQ(d.in.LastKey, "abc") << what;
        EXPECT_EQ(d.in.ChatActive, 0) << what;
        EXPECT_EQ(d.session.TimeAdjust, -10) << what;
        doorkit::StatusLine(d);
        EXPECT_EQ(d.session.TimeLeft, before) << what;

        const std::string seen = galeview::testing::PlainText(fp.line.sent());
        EXPECT_EQ(count(seen, "Sysop CHAT active at "), 1) << what;
        EXPECT_EQ(count(seen, c.began), 1) << what;
        EXPECT_EQ(count(seen, c.ended), 1) << what;
        EXPECT_LT(seen.find("hello"), seen.find(c.ended)) << what;

        CallerTerminal t;
        t.feed(fp.line.sent());
        EXPECT_EQ(t.rowText(1).substr(0, 4), "abc ") << t.dump();  // the saved screen, then the c
        EXPECT_EQ(t.rowText(2).substr(0, 4), "    ") << t.dump();
    }
}

TEST(SysopChat, ForcesTheLocalDisplayOnAndClearsItAfterwards) {
    FakePlatform fp;
    auto& d = fp.door;
    d.session.LocalDisplay = 0;
    bool chatShownLocally = false;
    fp.console.watch = [&](const screen::TextScreen& s) {
        if (s.rowText(1).starts_with("Sysop CHAT active at")) chatShownLocally = true;
    };
    fp.console.press(kF10, 1000);
    fp.console.press(kEsc, 5000);
    fp.line.type("\r", 6000);
    fp.line.type("\r", 7000);
    InputField(d, {});
    EXPECT_TRUE(chatShownLocally);
    EXPECT_EQ(d.session.LocalDisplay, 0);
    EXPECT_TRUE(blankGrey(d.screen)) << d.screen.dump();
}

// Keys that mean nothing where they are pressed leave the input and the
// session as they were.
TEST(SysopKeys, KeysOutOfTheirPlaceDoNothing) {
    struct Case {
        std::string key;
        int dropType;
    } cases[] = {
        {kEsc, dropfiles::kDropGtuser},     // Esc outside a chat
        {kAltX, dropfiles::kDropDoorSys},   // no sysop-next flag for DOOR.SYS
        {kAltN, dropfiles::kDropDoorSys},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        auto& d = fp.door;
        d.session.DropType = static_cast<std::int16_t>(c.dropType);
        d.session.SysopNext = " ";
        fp.line.type("a", 1000);
        fp.console.press(c.key, 2000);
        fp.line.type("z\r", 3000);
        InputField(d, {});
        const std::string what = galeview::testing::Escaped(c.key);
        EXPECT_EQ(d.in.LastKey, "az") << what;
        EXPECT_EQ(d.session.SysopNext, " ") << what;
        EXPECT_EQ(galeview::testing::PlainText(fp.line.sent()), "az\r\n") << what;
    }
}

TEST(SysopKeys, TogglesBringUpTheHelpRowsWithTheNewMark) {
    const struct {
        std::string key;
        int col;
        std::int16_t dropfiles::Session::*field;
    } cases[] = {
        {kF3, 12, &dropfiles::Session::PrinterOn},
        {kF4, 24, &dropfiles::Session::PageBell},
        {kF7, 47, &dropfiles::Session::CallerAlarm},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        auto& d = fp.door;
        const std::string what = "column " + std::to_string(c.col);
        fp.console.press(c.key, 1000);
        fp.line.type("\r", 2000);
        InputField(d, {});
        EXPECT_EQ(d.session.*c.field, -1) << what;
        EXPECT_EQ(d.in.HelpShown, 1) << what;
        EXPECT_EQ(at(d.screen, 25, 3, 8), "F3=Print") << what;
        EXPECT_EQ(at(d.screen, 25, c.col, 1), "Y") << what;

        // Again while the help rows show: back to N, and the rows stay.
        fp.console.press(c.key, 3000);
        fp.line.type("\r", 4000);
        InputField(d, {});
        EXPECT_EQ(d.session.*c.field, 0) << what;
        EXPECT_EQ(at(d.screen, 25, c.col, 1), "N") << what;

        // Home goes back to the status line.
        fp.console.press(kHome, 5000);
        fp.line.type("\r", 6000);
        InputField(d, {});
        EXPECT_EQ(d.in.HelpShown, 0) << what;
        EXPECT_EQ(at(d.screen, 25, 60, 9), "HOME=Help") << what;
    }
}

TEST(SysopKeys, LocalDisplayOffAndOnAgain) {
    FakePlatform fp;
    auto& d = fp.door;
    fp.line.type("ab", 1000);
    fp.console.press(kF9, 2000);
    fp.line.type("\r", 3000);
    InputField(d, {});
    EXPECT_EQ(d.session.LocalDisplay, 0);
    EXPECT_TRUE(blankGrey(d.screen)) << d.screen.dump();
    EXPECT_FALSE(d.screen.cursorVisible());

    // Output and the status line leave the local screen alone; the time
    // fields are still kept.
    const std::string blank = d.screen.dump();
    fp.clock.advance(5 * 60'000);
    doorkit::ClearScreen(d);
    doorkit::PrintMarkup(d, std::string_view{"hello"}, {.row = 4, .col = 10, .newline = 1});
    doorkit::StatusLine(d);
    EXPECT_EQ(d.screen.dump(), blank);
    EXPECT_EQ(d.session.TimeLeft, 55);
    EXPECT_NE(galeview::testing::PlainText(fp.line.sent()).find("hello"), std::string::npos);

    fp.console.press(kF9, fp.clock.monotonicMs() + 1000);
    fp.line.type("\r", fp.clock.monotonicMs() + 2000);
    InputField(d, {});
    EXPECT_EQ(d.session.LocalDisplay, -1);
    EXPECT_EQ(at(d.screen, 25, 60, 9), "HOME=Help");
    EXPECT_EQ(d.screen.cell(24, 40).attr, 0x70);
    EXPECT_EQ(d.screen.windowBottom(), 23);
    EXPECT_TRUE(d.screen.cursorVisible());
    doorkit::PrintMarkup(d, std::string_view{"back"}, {.row = 4, .col = 10});
    EXPECT_EQ(at(d.screen, 4, 10, 4), "back");
}

TEST(SysopKeys, SysopNextFlag) {
    struct Case {
        int dropType;
        std::vector<std::string> keys;
        const char* flag;
    } cases[] = {
        {dropfiles::kDropPcboardSys, {kAltX}, "X"},
        {dropfiles::kDropPcboardSys, {kAltX, kAltX}, " "},
        {dropfiles::kDropPcboardSys, {kAltX, kAltN}, "N"},
        {dropfiles::kDropUsersSys, {kAltN, kAltN, kAltN}, "N"},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        auto& d = fp.door;
        d.session.DropType = static_cast<std::int16_t>(c.dropType);
        d.session.SysopNext = " ";
        std::int64_t t = 1000;
        for (const auto& k : c.keys) fp.console.press(k, t += 1000);
        fp.line.type("\r", t + 1000);
        InputField(d, {});
        EXPECT_EQ(d.session.SysopNext, c.flag) << c.keys.size();
        EXPECT_EQ(at(d.screen, 24, 74, 1), c.flag) << c.keys.size();
        EXPECT_EQ(d.screen.cell(24, 74).attr, 0xF0);
    }
}

TEST(SysopKeys, F8ReturnsTheCallerToTheBbs) {
    FakePlatform fp;
    fp.console.press(kF8, 1000);
    EXPECT_THROW(InputField(fp.door, {}), doorkit::SessionEnd);
}

// Every cell of rows 1-23 (characters, colours, blink) reaches the caller's
// screen and the local one, row 23's last cell included.
TEST(RedrawScreen, RepaintsASavedScreen) {
    doorkit::ScreenSave saved{};
    for (int k = 0; k < 2000; ++k) {
        const int r = k / 80, c = k % 80;
        int ch = 33 + (r * 7 + c) % 90;
        if (c % 9 == 4) ch = 176 + r % 48;        // box and shade glyphs
        if (c >= 70 && r % 3 == 0) ch = ' ';      // a blank stretch
        int attr = ((c / 6 + r) % 16) | (((c / 10 + r) % 8) << 4);
        if (c / 5 % 7 == 3) attr |= 0x80;         // blinking runs
        saved[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(static_cast<std::uint16_t>(attr << 8 | ch));
    }
    FakePlatform fp;
    auto& d = fp.door;
    doorkit::PrintMarkup(d, std::string_view{"old text"}, {.row = 5, .col = 5});
    doorkit::RedrawScreen(d, saved);

    CallerTerminal t;
    t.feed(fp.line.sent());
    for (int r = 1; r <= 23; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const auto w = static_cast<std::uint16_t>(saved[static_cast<std::size_t>((r - 1) * 80 + c - 1)]);
            const int ch = w & 0xFF, attr = w >> 8;
            const auto got = t.cell(r, c);
            ASSERT_EQ(got.ch, ch) << r << "," << c << "\n" << t.dump();
            ASSERT_EQ(got.fg, attr & 15) << r << "," << c;
            ASSERT_EQ(got.bg, attr >> 4 & 7) << r << "," << c;
            ASSERT_EQ(got.blink, (attr & 0x80) != 0) << r << "," << c;
            const screen::Cell want{static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(attr)};
            ASSERT_EQ(d.screen.cell(r, c), want) << "local " << r << "," << c << "\n" << d.screen.dump();
        }
    }
    EXPECT_EQ(d.con.CursorRow, 23);
}

TEST(SysopShell, RunsOnTheSuspendedTerminalAndTheSessionGoesOn) {
    FakePlatform fp;
    auto& d = fp.door;
    fp.console.terminal = true;
    int runs = 0;
    bool suspendedInShell = false;
    std::string seenBeforeShell;
    std::size_t sentBeforeShell = 0;
    d.sys.shell = [&](int fd) {
        ++runs;
        EXPECT_EQ(fd, fp.console.pollFd());
        suspendedInShell = fp.console.suspended();
        seenBeforeShell = galeview::testing::PlainText(fp.line.sent());
        sentBeforeShell = fp.line.sent().size();
        fp.clock.advance(20 * 60'000);  // the sysop stays in the shell a while
        return screen::ShellResult::kRan;
    };
    const std::int64_t back = 2000 + 20 * 60'000;
    fp.line.type("ab", 1000);
    fp.console.press(kF5, 2000);
    fp.line.type("\r", back + 1000);  // PressEnter
    fp.line.type("c\r", back + 2000);
    InputField(d, {});

    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(suspendedInShell);
    EXPECT_FALSE(fp.console.suspended());
    EXPECT_EQ(d.in.LastKey, "abc");
    EXPECT_NE(seenBeforeShell.find("\r\nSysop has exited to DOS ...\r\n\r\n"), std::string::npos)
        << galeview::testing::Escaped(seenBeforeShell);
    const std::string after = galeview::testing::PlainText(fp.line.sent().substr(sentBeforeShell));
    EXPECT_NE(after.find("I'm back. Thanks for waiting!"), std::string::npos);
    // The shell's twenty minutes are no idleness of the caller's.
    EXPECT_GE(d.in.LastKeyTime, 12 * 3600 + 20 * 60);

    CallerTerminal t;
    t.feed(fp.line.sent());
    EXPECT_EQ(t.rowText(1).substr(0, 4), "abc ") << t.dump();
}

TEST(SysopShell, WithoutATerminalNoShellRunsAndTheSysopIsTold) {
    FakePlatform fp;
    auto& d = fp.door;
    fp.console.terminal = false;
    int runs = 0;
    d.sys.shell = [&](int) {
        ++runs;
        return screen::ShellResult::kRan;
    };
    bool noted = false;
    fp.console.watch = [&](const screen::TextScreen& s) {
        for (int r = 1; r <= 23; ++r)
            if (s.rowText(r).starts_with(doorkit::kNoShellNote)) noted = true;
    };
    fp.console.press(kF5, 1000);
    fp.line.type("\r", 2000);
    fp.line.type("x\r", 3000);
    InputField(d, {});
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(fp.console.suspends(), 0);
    EXPECT_TRUE(noted);
    EXPECT_EQ(d.in.LastKey, "x");
    const std::string seen = galeview::testing::PlainText(fp.line.sent());
    EXPECT_NE(seen.find("I'm back. Thanks for waiting!"), std::string::npos);
    EXPECT_EQ(seen.find(doorkit::kNoShellNote), std::string::npos);  // for the sysop only
}
