// InputField on the fake platform: answers, echo, wrap, time-outs, cursor
// keys, hot keys and carrier loss, with scripted keys on a virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/input.h"
#include "support/caller_terminal.h"
#include "support/fake_platform.h"
#include "support/text_util.h"

using namespace galeview;
using doorkit::InputArgs;
using doorkit::InputField;
using galeview::testing::Escaped;
using galeview::testing::FakePlatform;

namespace {

bool endsWithLineBreak(const std::string& s) { return s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0; }

struct Typed {
    std::string bytes;
    std::int64_t atMs;
};

}  // namespace

// One answer per case: what the caller types, the arguments, the answer and
// whether the closing line break follows.
TEST(InputField, Answers) {
    const std::string nul(1, '\0');
    struct Case {
        const char* name;
        InputArgs args;
        std::vector<Typed> caller;
        int arrowKeys;
        int useFossil;
        const char* answer;
        bool lineBreak;
        int bells;
    } cases[] = {
        {"maxLen 1 ends at once", {.maxLen = 1, .autoReturn = 1, .echo = 0}, {{"ab", 1000}}, 1, 0, "a", true, 0},
        {"a fourth letter rings", {.maxLen = 3}, {{"abcd", 1000}, {"\r", 2000}}, 0, 0, "abc", true, 1},
        {"Enter on an empty input", {}, {{"\r", 1000}}, 0, 0, "", true, 0},
        {"Hugo stays Hugo", {}, {{"Hugo\r", 1000}}, 1, 0, "Hugo", true, 0},
        {"HPKM are letters", {}, {{"HPKM\r", 1000}}, 1, 0, "HPKM", true, 0},
        {"ESC [ A is UP", {}, {{"ab\x1b[A", 1000}}, 1, 0, "UP", true, 0},
        {"split ESC [ B is DOWN", {}, {{"\x1b", 1000}, {"[", 1020}, {"B", 1400}}, 1, 0, "DOWN", true, 0},
        {"ESC O C is RIGHT", {}, {{"\x1bOC", 1000}}, 1, 0, "RIGHT", true, 0},
        {"NUL K is LEFT", {}, {{nul + "K", 1000}}, 1, 0, "LEFT", true, 0},
        {"cursor keys ignored without ArrowKeys", {}, {{"a\x1b[Ab" + nul + "Hc\r", 1000}}, 0, 0, "abc", true, 0},
        {"other sequences never typed", {}, {{"a\x1b[11~b\x1b[2~\r", 1000}}, 1, 0, "ab", true, 0},
        {"lone ESC ignored", {}, {{"a\x1b", 1000}, {"b\r", 3000}}, 1, 0, "ab", true, 0},
        {"high bytes and controls are not text", {}, {{"a\x82\xff\x01\tb\r", 1000}}, 0, 0, "ab", true, 0},
        {"DEL erases as backspace does", {}, {{"abc\x7f\x7f" "d\r", 1000}}, 0, 0, "ad", true, 0},
        {"FOSSIL star dropped", {}, {{"a*b\r", 1000}}, 0, 1, "ab", true, 0},
        {"star is text without FOSSIL", {}, {{"a*b\r", 1000}}, 0, 0, "a*b", true, 0},
        {"backspace on empty does nothing", {}, {{"\b\bq\r", 1000}}, 0, 0, "q", true, 0},
        {"backspace drops the last letter", {}, {{"abc\b\bd\r", 1000}}, 0, 0, "ad", true, 0},
        {"time-out", {.timeout = 200}, {}, 0, 0, "-1", false, 0},
        {"negative time-out counts as its size", {.timeout = -5}, {}, 0, 0, "-1", false, 0},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        fp.door.in.ArrowKeys = static_cast<std::int16_t>(c.arrowKeys);
        fp.door.in.UseFossil = static_cast<std::int16_t>(c.useFossil);
        for (const auto& t : c.caller) fp.line.type(t.bytes, t.atMs);
        InputField(fp.door, c.args);
        const std::string& sent = fp.line.sent();
        EXPECT_EQ(Escaped(fp.door.in.LastKey), Escaped(c.answer)) << c.name;
        EXPECT_EQ(endsWithLineBreak(sent), c.lineBreak) << c.name << ": " << Escaped(sent);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), '\x07'), c.bells) << c.name;
    }
}

TEST(InputField, EchoShowsTypedTextOnlyWhenOn) {
    for (int echo : {1, 0}) {
        FakePlatform fp;
        fp.line.type("xyz\b\r", 1000);
        InputField(fp.door, {.prompt = "Name?", .echo = echo});
        EXPECT_EQ(fp.door.in.LastKey, "xy");
        const std::string shown = galeview::testing::PlainText(fp.line.sent());
        // Hidden typing erases nothing on the screen either.
        EXPECT_EQ(Escaped(shown), Escaped(echo == 1 ? "Name?xyz\b \b\r\n" : "Name?\r\n")) << echo;
    }
}

TEST(InputField, TimeOutIsNotRestartedByTypingAndWaitsCostNoPasses) {
    FakePlatform fp;
    fp.line.type("abc", 100'000);
    InputField(fp.door, {.timeout = 200});
    EXPECT_EQ(fp.door.in.LastKey, "-1");
    // The answer gives up in the 202nd second after the start at 12:00:00.
    EXPECT_EQ(fp.door.ClockSeconds(), 12 * 3600 + 201);
    EXPECT_FALSE(endsWithLineBreak(fp.line.sent()));
    // The loop sleeps from one deadline to the next (status ticks, the
    // line-reset window, the caller's key, the time-out) instead of waking
    // every second, which would be 200 waits.
    EXPECT_LE(fp.waiter.waits(), 20);
}

// A caller whose terminal sends each key in a packet of its own: between
// two waits the door finds the empty line once, not once for each question
// it has about the line.
TEST(InputField, EachKeyCostsOneLookAtTheEmptyLine) {
    FakePlatform fp;
    const std::string keys = "Tampa\b\r";
    for (std::size_t i = 0; i < keys.size(); ++i) fp.line.type(keys.substr(i, 1), 1000 + 120 * static_cast<int>(i));
    InputField(fp.door, {.prompt = "City?"});
    EXPECT_EQ(fp.door.in.LastKey, "Tamp");
    EXPECT_LE(fp.line.emptyLooks(), fp.waiter.waits());
}

TEST(InputField, TimeOutCountsAcrossMidnight) {
    FakePlatform fp;
    fp.startSessionAt({2026, 12, 31, 23, 59, 0, 0});
    InputField(fp.door, {.timeout = 200});
    EXPECT_EQ(fp.door.in.LastKey, "-1");
    EXPECT_EQ(fp.door.ClockSeconds(), 141);  // 00:02:21
}

TEST(InputField, SkipNewLineLeavesOutOneLineBreak) {
    FakePlatform fp;
    fp.door.in.SkipNewLine = 1;
    fp.line.type("x\ry\r", 1000);
    InputField(fp.door, {});
    EXPECT_EQ(fp.door.in.LastKey, "x");
    EXPECT_EQ(fp.door.in.SkipNewLine, 0);
    EXPECT_FALSE(endsWithLineBreak(fp.line.takeSent()));
    InputField(fp.door, {});
    EXPECT_EQ(fp.door.in.LastKey, "y");
    EXPECT_TRUE(endsWithLineBreak(fp.line.takeSent()));
}

TEST(InputField, CrLfAndCrNulAreOneEnter) {
    for (std::string enter : {std::string("\r\n"), std::string("\r\0", 2)}) {
        FakePlatform fp;
        fp.line.type("a" + enter, 1000);
        fp.line.type("b\r", 2000);
        InputField(fp.door, {});
        EXPECT_EQ(fp.door.in.LastKey, "a");
        InputField(fp.door, {});
        EXPECT_EQ(fp.door.in.LastKey, "b") << Escaped(enter);
    }
}

// An answer of at most two that completes itself, then the next question
// (asked at nextAtMs, or at once). The Enter a typist adds out of habit is the
// first answer's when it comes within kOwnEnterMs of the answer's last key,
// in the same packet or a later one, or before the next prompt went out; an
// Enter after that, a second Enter, or one after a hidden key (a hot key)
// answers the next question.
TEST(InputField, EnterRightAfterASelfCompletingAnswerBelongsToIt) {
    struct Case {
        const char* name;
        std::vector<Typed> caller;
        std::int64_t nextAtMs;
        const char* first;
        const char* next;  // "-1": the next question is still waiting
        int echo = 1;      // of the first answer
    } cases[] = {
        {"Enter typed with the answer", {{"12\r", 1000}}, 0, "12", "-1"},
        {"Enter typed with it, then the next answer", {{"12\r", 1000}, {"34\r", 5000}}, 0, "12", "34"},
        {"Enter in a packet of its own, 1 ms after", {{"12", 1000}, {"\r", 1001}}, 0, "12", "-1"},
        {"Enter 150 ms after, the prompt already out", {{"1", 900}, {"2", 1000}, {"\r", 1150}}, 0, "12", "-1"},
        {"Enter at the window's end", {{"12", 1000}, {"\r", 1000 + doorkit::kOwnEnterMs}}, 0, "12", "-1"},
        {"CR and LF in packets of their own", {{"12", 1000}, {"\r", 1100}, {"\n", 1200}}, 0, "12", "-1"},
        {"Enter before the next prompt, 2 s late", {{"12", 1000}, {"\r", 3000}}, 4000, "12", "-1"},
        {"Enter just past the window", {{"12", 1000}, {"\r", 1001 + doorkit::kOwnEnterMs}}, 0, "12", ""},
        {"Enter 1.4 s after, the prompt already out", {{"12", 1000}, {"\r", 2400}}, 0, "12", ""},
        {"a letter first, then Enter", {{"12x\r", 1000}}, 0, "12", "x"},
        {"two Enters: the second is the next answer", {{"12\r\r", 1000}}, 0, "12", ""},
        {"two Enters in packets of their own", {{"12", 1000}, {"\r", 1100}, {"\r", 1300}}, 0, "12", ""},
        {"an answer ended by Enter owns no more", {{"1\r\r", 1000}}, 0, "1", ""},
        {"a hidden key owns no Enter", {{"h", 1000}, {"\r", 1200}}, 0, "h", "", 0},
        // Bytes that make no key (a half sequence, telnet talk) are not a key typed early.
        {"a half sequence, then Enter 4 s later", {{"12\x1b[", 1000}, {"\r", 5000}}, 0, "12", ""},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        for (const auto& t : c.caller) fp.line.type(t.bytes, t.atMs);
        InputField(fp.door, {.maxLen = c.echo == 1 ? 2 : 1, .autoReturn = 1, .echo = c.echo});
        EXPECT_EQ(fp.door.in.LastKey, c.first) << c.name;
        if (c.nextAtMs > fp.clock.monotonicMs()) fp.clock.advance(c.nextAtMs - fp.clock.monotonicMs());
        InputField(fp.door, {.timeout = 10, .prompt = "next: "});
        EXPECT_EQ(fp.door.in.LastKey, c.next) << c.name;
    }
}

TEST(InputField, EscapeSequenceSplitBetweenTwoInputsStaysOneKey) {
    FakePlatform fp;
    fp.door.in.ArrowKeys = 1;
    fp.line.type("\x1b[", 4800);
    fp.line.type("A", 5100);  // after the first input gave up
    InputField(fp.door, {.timeout = 4});
    EXPECT_EQ(fp.door.in.LastKey, "-1");
    InputField(fp.door, {});
    EXPECT_EQ(fp.door.in.LastKey, "UP");
}

TEST(InputField, LongLineWrapsAtTheLastBlankAndBackspaceReopensIt) {
    FakePlatform fp;
    const std::string first = std::string(75, 'a') + " ";
    // 79 characters reach column 80: "bcd" moves to the next row.
    fp.line.type(first + "bcde", 1000);
    fp.line.type("\b\b\b\b\bZ\r", 2000);
    InputField(fp.door, {});
    EXPECT_EQ(fp.door.in.LastKey, std::string(75, 'a') + "Z");
    const std::string shown = galeview::testing::PlainText(fp.line.sent());
    // The tail is wiped from the old row, and typed again on the next.
    EXPECT_NE(shown.find(first + "bcd   \r\nbcde"), std::string::npos) << Escaped(shown);
    // And the caller's terminal ends up showing just the answer.
    galeview::testing::CallerTerminal term;
    term.feed(fp.line.sent());
    EXPECT_EQ(term.rowText(1), std::string(75, 'a') + "Z" + std::string(4, ' ')) << term.dump();
    EXPECT_EQ(term.rowText(2), std::string(80, ' ')) << term.dump();
}

TEST(InputField, WrappedTextIsOneAnswer) {
    FakePlatform fp;
    std::string text;
    while (text.size() < 200) text += "storm ";
    fp.line.type(text + "\r", 1000);
    InputField(fp.door, {});
    EXPECT_EQ(fp.door.in.LastKey, text);
}

TEST(InputField, TwentyFirstWrapEndsTheAnswer) {
    FakePlatform fp;
    std::string text;
    while (text.size() < 2000) text += "gale ";
    fp.line.type(text, 1000);
    InputField(fp.door, {});
    const std::string& got = fp.door.in.LastKey;
    EXPECT_EQ(got, text.substr(0, got.size()));
    EXPECT_GT(got.size(), 20u * 70);
    EXPECT_LT(got.size(), 21u * 80);
    EXPECT_TRUE(endsWithLineBreak(fp.line.sent()));
}

TEST(InputField, MaxLenCountsWrappedLines) {
    FakePlatform fp;
    const std::string text = std::string(70, 'w') + " " + std::string(20, 'v');
    fp.line.type(text, 1000);
    InputField(fp.door, {.maxLen = 85, .autoReturn = 1});
    EXPECT_EQ(fp.door.in.LastKey, text.substr(0, 85));
}

TEST(InputField, SysopAndCallerTypeAsOne) {
    FakePlatform fp;
    fp.console.press("a", 1000);
    fp.line.type("b", 1000);
    fp.console.press("\r", 2000);
    InputField(fp.door, {});
    EXPECT_EQ(fp.door.in.LastKey, "ab");
}

TEST(InputField, SysopCursorKeys) {
    const std::string up("\0H", 2), down("\0P", 2), left("\0K", 2), right("\0M", 2);
    const std::string pgUp("\0I", 2), pgDn("\0Q", 2), ins("\0R", 2), del("\0S", 2);
    struct Case {
        std::string key;
        int arrowKeys;
        const char* answer;  // "z" when the input went on to the caller's z
        int timeAdjust;
        int level;
    } cases[] = {
        {up, 1, "UP", 0, 10},         {down, 1, "DOWN", 0, 10},   {left, 1, "LEFT", 0, 10},
        {right, 1, "RIGHT", 0, 10},   {up, 0, "z", -5, 10},       {down, 0, "z", 5, 10},
        {left, 0, "z", 0, 9},         {right, 0, "z", 0, 11},     {pgUp, 1, "z", -5, 10},
        {pgDn, 1, "z", 5, 10},        {ins, 1, "z", 0, 11},       {del, 1, "z", 0, 9},
        {pgUp, 0, "z", 0, 10},        {del, 0, "z", 0, 10},       {"\x1b", 0, "z", 0, 10},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        fp.door.session.SecurityLevel = 10;
        fp.door.in.ArrowKeys = static_cast<std::int16_t>(c.arrowKeys);
        fp.console.press(c.key, 1000);
        fp.line.type("z\r", 2000);
        InputField(fp.door, {});
        const std::string what = Escaped(c.key) + " arrows " + std::to_string(c.arrowKeys);
        EXPECT_EQ(fp.door.in.LastKey, c.answer) << what;
        EXPECT_EQ(fp.door.session.TimeAdjust, c.timeAdjust) << what;
        EXPECT_EQ(fp.door.session.SecurityLevel, c.level) << what;
    }
}

TEST(InputField, SysopEscEndsAChatAtOnce) {
    FakePlatform fp;
    fp.door.in.ChatActive = 1;
    fp.console.press("h", 1000);
    fp.console.press("i", 1200);
    fp.console.press("\x1b", 1500);
    InputField(fp.door, {});
    EXPECT_EQ(fp.door.in.LastKey, "\x1b");
    EXPECT_FALSE(endsWithLineBreak(fp.line.sent()));
}

TEST(InputField, KeystrokesSetLastKeyTime) {
    FakePlatform fp;
    fp.line.type("a", 5000);
    fp.console.press(std::string("\0;", 2), 9000);  // F1: no action, still a keystroke
    fp.line.type("\r", 12000);
    InputField(fp.door, {});
    EXPECT_EQ(fp.door.in.LastKeyTime, 12 * 3600 + 9);
}

TEST(InputField, StatusLineIsRefreshedOnTheHalfMinute) {
    FakePlatform fp;
    fp.clock.set({2026, 12, 22, 12, 0, 10, 0});
    fp.door.screen.clear(24, 1, 25, 80, 0);
    InputField(fp.door, {.timeout = 25});
    EXPECT_EQ(fp.door.screen.cell(24, 1).ch, '1') << fp.door.screen.dump();  // the node number
}

TEST(InputField, CarrierLossEndsTheSession) {
    FakePlatform fp;
    fp.line.armCarrierEvent(true);
    fp.line.dropCarrier(7000);
    try {
        InputField(fp.door, {});
        ADD_FAILURE() << "InputField returned";
    } catch (const doorkit::SessionEnd& end) {
        EXPECT_EQ(end.exitCode, 0);
    }
    EXPECT_FALSE(fp.line.isOpen());
    EXPECT_NE(fp.door.screen.rowText(10).find("Carrier lost ... Loading Test BBS"), std::string::npos)
        << fp.door.screen.dump();
}

TEST(KeyCode, FirstByteLowSecondHigh) {
    FakePlatform fp;
    struct Case { std::string key; std::int16_t code; } cases[] = {
        {"A", 65}, {"", 0}, {std::string("\0H", 2), 0x4800}, {std::string("\0D", 2), 0x4400},
        {"\x1b", 27}, {"ab", 0x6261}, {std::string("\0\xff", 2), static_cast<std::int16_t>(0xFF00)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(doorkit::KeyCode(fp.door, c.key), c.code) << Escaped(c.key);
        EXPECT_EQ(fp.door.in.LastKeyCode, c.code);
    }
}

TEST(LocalBackspace, StepsBackAcrossRowsAndStopsAtTheTop) {
    FakePlatform fp;
    struct Case { int row, col, wantRow, wantCol; } cases[] = {{5, 10, 5, 9}, {5, 1, 4, 80}, {1, 1, 1, 1}};
    for (const auto& c : cases) {
        fp.door.screen.setCell(c.wantRow, c.wantCol, {'X', 0x07});
        fp.door.screen.setCursor(c.row, c.col);
        int row = 0, col = 0;
        doorkit::LocalBackspace(fp.door, row, col);
        EXPECT_EQ(row, c.wantRow);
        EXPECT_EQ(col, c.wantCol);
        EXPECT_EQ(fp.door.screen.cell(c.wantRow, c.wantCol).ch, ' ');
    }
}
