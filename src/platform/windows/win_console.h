// The sysop's screen and keys on the Win32 console: shows the local text
// screen with its code page 437 glyphs and PC colours in a screen buffer of
// its own (so the console's own contents come back at the end), and reads
// the sysop's keys from the console's input.
//
// Ctrl-C and Ctrl-Break stay the console's control events (see
// console_events.h), so they end the session in order, as on Linux.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "screen/sysop_console.h"

namespace galeview::platform::windows {

class Win32Console final : public screen::SysopConsole {
public:
    // The console on these handles (the process's CONIN$ and CONOUT$ when
    // null). Throws std::runtime_error when they are not a console.
    explicit Win32Console(HANDLE input = nullptr, HANDLE output = nullptr);
    ~Win32Console() override;
    Win32Console(const Win32Console&) = delete;
    Win32Console& operator=(const Win32Console&) = delete;

    // Draws the screen when it changed, then the cursor.
    void present(const screen::TextScreen& screen) override;
    // Never blocks: the next key among the console's waiting input events,
    // or "" when none waits (the other events are taken and dropped).
    std::string readKey() override;
    // The console input handle, signalled while input events wait.
    int pollFd() const override;
    // suspend() gives the console back as it was (for the sysop's shell);
    // resume() takes it again and draws everything.
    void suspend() override;
    void resume() override;
    bool interactive() const override { return true; }

    // The screen buffer the door draws into (tests read it back).
    HANDLE screenBuffer() const { return buffer_; }

private:
    void draw(const screen::TextScreen& screen);

    HANDLE input_, output_;
    HANDLE buffer_ = INVALID_HANDLE_VALUE;
    DWORD savedInputMode_ = 0;
    bool suspended_ = false;
    const screen::TextScreen* last_ = nullptr;
    std::uint64_t drawn_ = ~std::uint64_t{0};  // generation last drawn
    std::array<CHAR_INFO, screen::kScreenCols * screen::kScreenRows> cells_{};
};

}  // namespace galeview::platform::windows
