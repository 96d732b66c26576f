// The sysop's terminal set up when the door first shows its screen, rather
// than at the start.
//
// Setting up a terminal (its description read, its modes and character set
// put in place) takes about a quarter of a millisecond. The first show comes
// right after the door's first bytes have gone to the caller, so that time
// is spent while the caller's terminal answers them instead of before them.
// Until then no key can come from the terminal and nothing polls it. Asking
// whether a real terminal shows the screen sets it up there and then, so
// that a terminal that cannot be had is known before anything depends on it
// (a caller's session on /QEMM does not ask before its first show).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "screen/sysop_console.h"

namespace galeview::screen {

class DeferredConsole final : public SysopConsole {
public:
    // make gives the console to use; it is called once, at the first need.
    explicit DeferredConsole(std::function<std::unique_ptr<SysopConsole>()> make) : make_(std::move(make)) {}

    void present(const TextScreen& screen) override { real().present(screen); }
    std::string readKey() override { return real_ ? real_->readKey() : std::string(); }
    int pollFd() const override { return real_ ? real_->pollFd() : -1; }
    void suspend() override { real().suspend(); }
    void resume() override { real().resume(); }
    bool interactive() const override { return real().interactive(); }
    std::optional<ShellResult> runShellElsewhere() override {
        return real_ ? real_->runShellElsewhere() : std::nullopt;
    }

    bool madeYet() const { return real_ != nullptr; }

private:
    SysopConsole& real() const {
        if (!real_) {
            real_ = make_();
            if (!real_) real_ = std::make_unique<HeadlessConsole>();
        }
        return *real_;
    }
    std::function<std::unique_ptr<SysopConsole>()> make_;
    mutable std::unique_ptr<SysopConsole> real_;
};

}  // namespace galeview::screen
