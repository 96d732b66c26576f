// The caller's line as start-up sees it: one Line object that exists from
// the first moment, whose real stack (backend, telnet, charset) is built
// only when it is first opened.
//
// The door's services, waiter and console are made before the drop file is
// read, yet what the drop file says may decide the line (a BBS that hands
// over a telnet socket). choose() replaces the description up to the first
// open(); the stack is then built from the latest choice and kept for the
// rest of the session, across close() and open() (the idle reset), so a
// connection is never dropped by a reopen.
#pragma once

#include <functional>
#include <memory>

#include "line/line.h"
#include "line/line_choice.h"

namespace galeview::line {

class ChosenLine final : public Line {
public:
    // Builds the stack for a choice (BuildLineStack, or a test's stand-in).
    using Builder = std::function<std::unique_ptr<Line>(const LineChoice&)>;

    ChosenLine(LineChoice initial, Builder build);
    ~ChosenLine() override;
    ChosenLine(const ChosenLine&) = delete;
    ChosenLine& operator=(const ChosenLine&) = delete;

    // Replaces the choice. A stack already built from an earlier choice is
    // closed and dropped; the next open() builds the new one.
    void choose(const LineChoice& choice);
    const LineChoice& choice() const { return choice_; }
    // The stack built so far, or null before the first open().
    Line* built() const { return stack_.get(); }

    bool open(int port, std::uint16_t& irq, int flow, int fossil) override;
    void close() override;
    void flushInput() override;
    bool charsWaiting() override;
    int readChar() override;
    void send(std::string_view bytes) override;
    bool carrierLost() override;
    int pollFd() const override;
    bool drain(std::chrono::milliseconds limit) override { return !stack_ || stack_->drain(limit); }
    bool isDevice() const override { return stack_ && stack_->isDevice(); }
    bool charsetUndecided() override { return stack_ && stack_->charsetUndecided(); }
    void decideCharset(bool utf8) override {
        if (stack_) stack_->decideCharset(utf8);
    }

private:
    // Passes a carrier-loss event of the stack on to this line's own.
    void passEvent();
    LineChoice choice_;
    Builder build_;
    std::unique_ptr<Line> stack_;
};

}  // namespace galeview::line
