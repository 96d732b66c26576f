// The sysop's console as start-up sees it: none at first, the real one (or
// still none) once start-up knows where the caller is.
//
// The terminal the door was started on may be the caller's: a BBS that
// runs each door on a terminal of its own and names no line on the command
// line leaves that to the drop file (DOOR32.SYS with no handle puts the
// caller on standard input and output). Until then nothing may be drawn on
// it, so the screen is kept in memory only; settle() then puts the real
// console in place, which shows the screen at its next present().
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "screen/sysop_console.h"

namespace galeview::screen {

class ChosenConsole final : public SysopConsole {
public:
    // Installs the console for the rest of the session; null keeps none.
    // Only the first call counts.
    void settle(std::unique_ptr<SysopConsole> real) {
        if (settled_) return;
        settled_ = true;
        if (real) current_ = std::move(real);
    }
    bool settled() const { return settled_; }

    void present(const TextScreen& screen) override { current_->present(screen); }
    std::string readKey() override { return current_->readKey(); }
    int pollFd() const override { return current_->pollFd(); }
    void suspend() override { current_->suspend(); }
    void resume() override { current_->resume(); }
    bool interactive() const override { return current_->interactive(); }
    std::optional<ShellResult> runShellElsewhere() override { return current_->runShellElsewhere(); }

private:
    bool settled_ = false;
    std::unique_ptr<SysopConsole> current_ = std::make_unique<HeadlessConsole>();
};

}  // namespace galeview::screen
