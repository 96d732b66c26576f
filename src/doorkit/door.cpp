#include "doorkit/door.h"

#include <cstdio>

namespace galeview::doorkit {

Door::Door(Services services) : sys(services), cons(screen) {}

void Door::sendRemote(std::string_view bytes) {
    if (remoteOn() && !bytes.empty()) sys.line.send(bytes);
}

void Door::writeLocal(int row, int col, std::string_view bytes) {
    if (!localOn()) return;
    screen.setCursor(row, col);
    cons.write(bytes);
}

void Door::waitForInput(std::chrono::milliseconds timeout) {
    sys.console.present(screen);
    sys.waiter.wait(timeout);
}

std::int32_t Door::ClockSeconds() const { return sys.clock.now().secondsOfDay(); }

}  // namespace galeview::doorkit

namespace galeview::doorkit {

void Door::diagnostic(std::string_view text) const {
    if (stderrIsCaller) return;
    std::fprintf(stderr, "galeview: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace galeview::doorkit
