#include "doorkit/door.h"

#include <cstdio>

namespace galeview::doorkit {

Door::Door(Services services) : sys(services), cons(screen) { gathered_.reserve(kGatherBytes); }

Door::~Door() {
    try {
        flushRemote();
    } catch (...) {
        // The session is over; a line that fails now has nobody left to tell.
    }
}

void Door::sendRemote(std::string_view bytes) {
    if (!remoteOn() || bytes.empty()) return;
    gathered_.append(bytes);
    if (gathered_.size() >= kGatherBytes) flushRemote();
}

void Door::flushRemote() {
    if (gathered_.empty()) return;
    // Cleared before sending: a carrier lost in the middle drops the rest,
    // as an unbuffered send would.
    std::string out;
    out.swap(gathered_);
    sys.line.send(out);
    out.clear();
    gathered_.swap(out);
}

void Door::writeLocal(int row, int col, std::string_view bytes) {
    if (!localOn()) return;
    screen.setCursor(row, col);
    cons.write(bytes);
}

void Door::present() {
    flushRemote();
    sys.console.present(screen);
}

void Door::waitForInput(std::chrono::milliseconds timeout) {
    present();
    sys.waiter.wait(timeout);
}

void Door::sleep(std::chrono::milliseconds duration) {
    present();
    sys.waiter.sleep(duration);
}

std::int32_t Door::ClockSeconds() const { return sys.clock.now().secondsOfDay(); }

void Door::diagnostic(std::string_view text) const {
    if (dryRun) {
        dryRun("galeview: " + std::string(text));
        return;
    }
    if (stderrIsCaller) return;
    std::fprintf(stderr, "galeview: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace galeview::doorkit
