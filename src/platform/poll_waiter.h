// The real waiter: poll(2) on the line's and the sysop terminal's descriptors.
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
};

}  // namespace galeview::platform
