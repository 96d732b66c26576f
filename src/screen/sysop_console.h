// The sysop's terminal: shows the local text screen and reads the sysop's keys.
//
// Keys come in the form the door kit expects from a PC keyboard: a one-byte
// string for a character (Esc is "\x1b", Enter "\r", Backspace "\b"), or a
// two-byte string of character 0 and the scan code for an extended key
// (Up 72, Down 80, Left 75, Right 77, Home 71, PgUp 73, PgDn 81, Ins 82,
// Del 83, F1-F10 59-68, Alt-letters by their scan codes).
#pragma once

#include <optional>
#include <string>

#include "screen/text_screen.h"

namespace galeview::screen {

enum class ShellResult {
    kRan,         // the shell ran and has ended
    kNoTerminal,  // there is no sysop terminal to run it on; nothing was started
    kFailed,      // it could not be started (fork or exec failed)
};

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
    // When the last key read came from a terminal other than this one (a
    // sysop's monitor), runs the sysop's shell there, waits for its end and
    // returns how it went; nullopt when the shell belongs on this terminal.
    virtual std::optional<ShellResult> runShellElsewhere() { return std::nullopt; }
};

// No terminal: the screen is kept in memory only, and no keys arrive.
class HeadlessConsole final : public SysopConsole {
public:
    void present(const TextScreen&) override {}
    std::string readKey() override { return {}; }
};

}  // namespace galeview::screen
