// The sysop's console on Windows: key events to PC keys, cells to console
// cells, the control events, and a real console screen buffer under the
// door's text screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/windows/console_events.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/wait_handle.h"
#include "platform/windows/win_console.h"
#include "screen/text_screen.h"

namespace galeview::platform::windows {
namespace {

KEY_EVENT_RECORD Key(WORD vk, wchar_t ch, DWORD state = 0, BOOL down = TRUE) {
    KEY_EVENT_RECORD k{};
    k.bKeyDown = down;
    k.wRepeatCount = 1;
    k.wVirtualKeyCode = vk;
    k.uChar.UnicodeChar = ch;
    k.dwControlKeyState = state;
    return k;
}

std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

TEST(ConsoleKeys, KeyEventsBecomePcKeys) {
    struct Case {
        const char* what;
        KEY_EVENT_RECORD key;
        std::string pc;
    };
    const std::vector<Case> cases = {
        {"letter", Key('A', L'a'), "a"},
        {"Enter", Key(VK_RETURN, L'\r'), "\r"},
        {"Ctrl-Enter", Key(VK_RETURN, L'\n', LEFT_CTRL_PRESSED), "\r"},
        {"Esc", Key(VK_ESCAPE, 0x1b), "\x1b"},
        {"Backspace", Key(VK_BACK, L'\b'), "\b"},
        {"Ctrl-A", Key('A', 1, LEFT_CTRL_PRESSED), "\x01"},
        {"F1", Key(VK_F1, 0), Ext(59)},
        {"F5 (the shell)", Key(VK_F5, 0), Ext(63)},
        {"F10", Key(VK_F10, 0), Ext(68)},
        {"Up", Key(VK_UP, 0, ENHANCED_KEY), Ext(72)},
        {"PgDn", Key(VK_NEXT, 0), Ext(81)},
        {"Del", Key(VK_DELETE, 0, ENHANCED_KEY), Ext(83)},
        // The keypad's Del with Num Lock types a character: it is that character.
        {"keypad point", Key(VK_DECIMAL, L'.'), "."},
        {"Alt-C", Key('C', L'c', LEFT_ALT_PRESSED), Ext(46)},
        {"Alt-Z, right Alt", Key('Z', 0, RIGHT_ALT_PRESSED), Ext(44)},
        {"AltGr types its character", Key('E', L'\u20ac', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED), ""},
        {"AltGr-Q on a German layout", Key('Q', L'@', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED), "@"},
        {"Alt-1: no use", Key('1', L'1', LEFT_ALT_PRESSED), ""},
        {"code page 437's upper half", Key(0, L'\u00e9'), "\x82"},
        {"a character outside it", Key(0, L'\u4e2d'), ""},
        {"Shift alone", Key(VK_SHIFT, 0, SHIFT_PRESSED), ""},
        {"a release", Key('A', L'a', 0, FALSE), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PcKeyForConsoleKey(c.key), c.pc) << c.what;
}

TEST(ConsoleKeys, CellsKeepGlyphAndColour) {
    const CHAR_INFO a = ConsoleCell(screen::Cell{0xDB, 0x1E});  // full block, yellow on blue
    EXPECT_EQ(a.Char.UnicodeChar, L'\u2588');
    EXPECT_EQ(a.Attributes, 0x1E);
    EXPECT_EQ(a.Attributes & FOREGROUND_INTENSITY, FOREGROUND_INTENSITY);
    EXPECT_EQ(a.Attributes & BACKGROUND_BLUE, BACKGROUND_BLUE);
    EXPECT_EQ(ConsoleCell(screen::Cell{0x01, 0x07}).Char.UnicodeChar, L'\u263a');  // a control's PC picture
    EXPECT_EQ(ConsoleCell(screen::Cell{'A', 0x8F}).Attributes, 0x8F);  // blink: the bright background bit
}

TEST(ConsoleEvents, EventsAreTakenInTheWaitAndNamedLikeSignals) {
    ConsoleEvents events;
    EXPECT_EQ(::WaitForSingleObject(events.event(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(events.take(), 0);
    EXPECT_TRUE(ConsoleEvents::Handler(CTRL_BREAK_EVENT));
    EXPECT_EQ(::WaitForSingleObject(events.event(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(events.take(), kEndQuit);
    EXPECT_EQ(::WaitForSingleObject(events.event(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(events.take(), 0);
}

TEST(ConsoleEvents, ASecondCtrlCExitsAtOnce) {
    // In a child process of its own: the exit at once ends the process.
    EXPECT_EXIT(
        {
            ConsoleEvents events;
            ConsoleEvents::Handler(CTRL_C_EVENT);
            (void)events.take();  // the orderly end is under way
            ConsoleEvents::Handler(CTRL_C_EVENT);
            std::exit(0);
        },
        ::testing::ExitedWithCode(128 + kEndInterrupt), "");
}

// A console of this process's own (ctest runs the tests without one).
bool HaveConsole() {
    if (::GetConsoleWindow() != nullptr) return true;
    DWORD mode = 0;
    HANDLE in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    const bool ok = in != INVALID_HANDLE_VALUE && ::GetConsoleMode(in, &mode);
    if (in != INVALID_HANDLE_VALUE) ::CloseHandle(in);
    return ok || ::AllocConsole();
}

TEST(Win32Console, DrawsTheStatusLineAndReadsAHotKey) {
    if (!HaveConsole()) {
        // Run on a terminal (see tests/CMakeLists.txt), a console is required.
        if (std::getenv("GALEVIEW_NEED_CONSOLE")) FAIL() << "no console";
        GTEST_SKIP() << "no console can be had here";
    }
    Win32Console console;
    screen::TextScreen screen;
    // A status line on the last row, in the door's colours.
    const std::string status = " Jane Caller   Time left: 42   F1 help";
    for (std::size_t i = 0; i < status.size(); ++i)
        screen.setCell(25, static_cast<int>(i) + 1, screen::Cell{static_cast<std::uint8_t>(status[i]), 0x70});
    screen.setCell(1, 1, screen::Cell{0xB0, 0x0C});
    console.present(screen);

    std::vector<CHAR_INFO> row(screen::kScreenCols);
    SMALL_RECT region{0, screen::kScreenRows - 1, screen::kScreenCols - 1, screen::kScreenRows - 1};
    ASSERT_TRUE(::ReadConsoleOutputW(console.screenBuffer(), row.data(), COORD{screen::kScreenCols, 1}, COORD{0, 0}, &region));
    std::wstring shown;
    for (std::size_t i = 0; i < status.size(); ++i) shown.push_back(row[i].Char.UnicodeChar);
    EXPECT_EQ(shown, std::wstring(status.begin(), status.end()));
    EXPECT_EQ(row[0].Attributes & 0xFF, 0x70);
    CHAR_INFO corner{};
    region = SMALL_RECT{0, 0, 0, 0};
    ASSERT_TRUE(::ReadConsoleOutputW(console.screenBuffer(), &corner, COORD{1, 1}, COORD{0, 0}, &region));
    EXPECT_EQ(corner.Char.UnicodeChar, L'\u2591');

    // The sysop presses F2 (a hot key): the input handle wakes a waiter and
    // the key reads as the PC's F2; a mouse event before it is passed over.
    HANDLE in = HandleOfFd(console.pollFd());
    ::FlushConsoleInputBuffer(in);
    EXPECT_EQ(console.readKey(), "");
    INPUT_RECORD recs[3]{};
    recs[0].EventType = MOUSE_EVENT;
    recs[1].EventType = KEY_EVENT;
    recs[1].Event.KeyEvent = Key(VK_F2, 0);
    recs[2].EventType = KEY_EVENT;
    recs[2].Event.KeyEvent = Key(VK_F2, 0, 0, FALSE);
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleInputW(in, recs, 3, &written));
    EXPECT_EQ(::WaitForSingleObject(in, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(console.readKey(), Ext(60));
    EXPECT_EQ(console.readKey(), "");
}

}  // namespace
}  // namespace galeview::platform::windows
