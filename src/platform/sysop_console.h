// The sysop's terminal: shows the local text screen and reads the sysop's keys.
//
// Keys come in the form the door kit expects from a PC keyboard: a one-byte
// string for a character (Esc is "\x1b", Enter "\r", Backspace "\b"), or a
// two-byte string of character 0 and the scan code for an extended key
// (Up 72, Down 80, Left 75, Right 77, Home 71, PgUp 73, PgDn 81, Ins 82,
// Del 83, F1-F10 59-68, Alt-letters by their scan codes).
#pragma once

#include <string>

#include "platform/text_screen.h"

namespace galeview::platform {

class SysopConsole {
public:
    virtual ~SysopConsole() = default;

    // Shows the screen; a real terminal redraws only what changed.
    virtual void present(const TextScreen& screen) = 0;
    // The next key, or "" when none waits. Never blocks.
    virtual std::string readKey() = 0;
    // The descriptor a waiter polls for keys, or -1.
    virtual int pollFd() const { return -1; }
    // Hands the terminal to another program (the sysop's shell) and takes it back.
    virtual void suspend() {}
    virtual void resume() {}
    // True when a real terminal shows the screen.
    virtual bool interactive() const { return false; }
};

// No terminal: the screen is kept in memory only, and no keys arrive.
class HeadlessConsole final : public SysopConsole {
public:
    void present(const TextScreen&) override {}
    std::string readKey() override { return {}; }
};

}  // namespace galeview::platform
