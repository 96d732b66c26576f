// The real waiter: poll(2) on the line's and the sysop terminal's descriptors.
// Input, a hang-up or an error on either wakes it.
#pragma once

#include "platform/line.h"
#include "platform/sysop_console.h"
#include "platform/waiter.h"

namespace galeview::platform {

class PollWaiter final : public Waiter {
public:
    PollWaiter(Line& line, SysopConsole& console) : line_(line), console_(console) {}
    void wait(std::chrono::milliseconds timeout) override;
    void sleep(std::chrono::milliseconds duration) override;

private:
    Line& line_;
    SysopConsole& console_;
    int dead_[2] = {-1, -1};  // line's and console's descriptor, when they last reported a hang-up
};

}  // namespace galeview::platform
