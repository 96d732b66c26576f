#include "platform/windows/win_console.h"

#include <stdexcept>

#include "platform/windows/console_keys.h"
#include "platform/windows/wait_handle.h"

namespace galeview::platform::windows {
namespace {

HANDLE OpenConsole(const wchar_t* name) {
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
}

// Keys one by one, no echo, no line editing; Ctrl-C stays a control event.
constexpr DWORD kInputMode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

}  // namespace

Win32Console::Win32Console(HANDLE input, HANDLE output)
    : input_(input ? input : OpenConsole(L"CONIN$")), output_(output ? output : OpenConsole(L"CONOUT$")) {
    if (!::GetConsoleMode(input_, &savedInputMode_)) throw std::runtime_error("the standard input is not a console");
    DWORD outMode = 0;
    if (!::GetConsoleMode(output_, &outMode)) throw std::runtime_error("the standard output is not a console");
    buffer_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (buffer_ == INVALID_HANDLE_VALUE) throw std::runtime_error("no console screen buffer");
    const COORD size{screen::kScreenCols, screen::kScreenRows};
    ::SetConsoleScreenBufferSize(buffer_, size);
    const SMALL_RECT window{0, 0, screen::kScreenCols - 1, screen::kScreenRows - 1};
    ::SetConsoleWindowInfo(buffer_, TRUE, &window);
    resume();
}

Win32Console::~Win32Console() {
    suspend();
    if (buffer_ != INVALID_HANDLE_VALUE) ::CloseHandle(buffer_);
}

void Win32Console::suspend() {
    if (suspended_) return;
    suspended_ = true;
    ::SetConsoleMode(input_, savedInputMode_);
    ::SetConsoleActiveScreenBuffer(output_);
}

void Win32Console::resume() {
    suspended_ = false;
    ::SetConsoleMode(input_, kInputMode);
    ::SetConsoleActiveScreenBuffer(buffer_);
    drawn_ = ~std::uint64_t{0};
    if (last_) draw(*last_);
}

void Win32Console::draw(const screen::TextScreen& screen) {
    for (int r = 0; r < screen::kScreenRows; ++r)
        for (int c = 0; c < screen::kScreenCols; ++c)
            cells_[static_cast<std::size_t>(r * screen::kScreenCols + c)] = ConsoleCell(screen.cell(r + 1, c + 1));
    SMALL_RECT region{0, 0, screen::kScreenCols - 1, screen::kScreenRows - 1};
    ::WriteConsoleOutputW(buffer_, cells_.data(), COORD{screen::kScreenCols, screen::kScreenRows}, COORD{0, 0}, &region);
    drawn_ = screen.generation();
}

void Win32Console::present(const screen::TextScreen& screen) {
    last_ = &screen;
    if (suspended_) return;
    if (screen.generation() != drawn_) draw(screen);
    CONSOLE_CURSOR_INFO cursor{25, screen.cursorVisible() ? TRUE : FALSE};
    ::SetConsoleCursorInfo(buffer_, &cursor);
    ::SetConsoleCursorPosition(buffer_, COORD{static_cast<SHORT>(screen.cursorCol() - 1),
                                              static_cast<SHORT>(screen.cursorRow() - 1)});
}

std::string Win32Console::readKey() {
    for (;;) {
        DWORD waiting = 0;
        if (!::GetNumberOfConsoleInputEvents(input_, &waiting) || waiting == 0) return {};
        INPUT_RECORD rec{};
        DWORD got = 0;
        if (!::ReadConsoleInputW(input_, &rec, 1, &got) || got == 0) return {};
        if (rec.EventType != KEY_EVENT) continue;  // mouse, focus, size: nothing for the door
        std::string key = PcKeyForConsoleKey(rec.Event.KeyEvent);
        if (!key.empty()) return key;
    }
}

int Win32Console::pollFd() const { return FdOfHandle(input_); }

}  // namespace galeview::platform::windows
