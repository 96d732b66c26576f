// galeview: the hurricane-tracking door. Sets up the machine's services and
// runs the door; every end of the session comes back here.
#include <cstdio>
#include <string>
#include <vector>

#include "doorkit/door.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"
#include "platform/null_line.h"
#include "platform/poll_waiter.h"

using namespace galeview;

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    platform::SystemClock clock;
    platform::NullLine line;
    platform::HeadlessConsole console;
    platform::PollWaiter waiter(line, console);
    doorkit::Door door({clock, waiter, line, console});
    try {
        (void)words;
        doorkit::ClearScreen(door);
    } catch (const doorkit::SessionEnd& end) {
        return end.exitCode;
    }
    return 0;
}
