// The sysop's terminal through curses: shows the local text screen with its
// code page 437 glyphs and PC colours, and reads the sysop's keys.
//
// The terminal is named at construction, so the sysop's view can live on the
// controlling terminal while the caller's line is another descriptor. The
// process's character type (LC_CTYPE) is switched to UTF-8 when the
// environment names no locale, since glyphs are drawn as Unicode.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "screen/sysop_console.h"

namespace galeview::platform {

class CursesConsole final : public screen::SysopConsole {
public:
    // The terminal on these streams (for example stdin and stdout). termType
    // names its terminal description; null takes $TERM. Throws
    // std::runtime_error when the terminal cannot be set up.
    CursesConsole(std::FILE* in, std::FILE* out, const char* termType = nullptr);
    // The terminal device at ttyPath (for example /dev/tty), opened here.
    explicit CursesConsole(const std::string& ttyPath, const char* termType = nullptr);
    ~CursesConsole() override;
    CursesConsole(const CursesConsole&) = delete;
    CursesConsole& operator=(const CursesConsole&) = delete;

    // Draws the cells that changed since the last call, then the cursor.
    void present(const screen::TextScreen& screen) override;
    // Never blocks (beyond the few milliseconds that tell a lone Esc from a
    // key's sequence). Returns "" only when no key waits, neither here nor on
    // the terminal, so a waiter may then block on pollFd(). A change of the
    // terminal's size is noticed here, and the screen is drawn again.
    std::string readKey() override;
    int pollFd() const override;
    // suspend() gives the terminal back in its normal state (for a shell);
    // resume() takes it again and repaints everything.
    void suspend() override;
    void resume() override;
    bool interactive() const override { return true; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace galeview::platform
