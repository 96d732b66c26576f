// Blocking waits. The door never spins: when a pass of its input loop finds
// nothing to do, it waits here until input may have arrived or the deadline
// passes.
#pragma once

#include <chrono>

namespace galeview::platform {

class Waiter {
public:
    virtual ~Waiter() = default;

    // Blocks until the caller's line or the sysop's keyboard may have input,
    // or until timeout has passed (0 = just look). Spurious early returns are
    // allowed; callers re-check their sources.
    virtual void wait(std::chrono::milliseconds timeout) = 0;

    // Sleeps for the whole duration, ignoring input (DelaySeconds).
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace galeview::platform
