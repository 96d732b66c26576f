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

namespace {
constexpr std::int64_t kDayMs = 86'400'000;

std::int64_t msOfDay(const platform::LocalTime& t) {
    return static_cast<std::int64_t>(t.secondsOfDay()) * 1000 + t.millisecond;
}
}  // namespace

void Door::anchorClock() { anchor_ = ClockAnchor{sys.clock.monotonicMs(), msOfDay(sys.clock.now())}; }

std::int32_t Door::SessionMsOfDay() const {
    if (!anchor_) return static_cast<std::int32_t>(msOfDay(sys.clock.now()));
    const std::int64_t ms = (anchor_->msOfDay + (sys.clock.monotonicMs() - anchor_->monotonicMs)) % kDayMs;
    return static_cast<std::int32_t>(ms < 0 ? ms + kDayMs : ms);
}

std::int32_t Door::ClockSeconds() const { return SessionMsOfDay() / 1000; }

int Door::SessionMinute() const { return SessionMsOfDay() / 60'000; }

void Door::diagnostic(std::string_view text) const {
    if (dryRun) {
        dryRun("galeview: " + std::string(text));
        return;
    }
    if (stderrIsCaller) return;
    std::fprintf(stderr, "galeview: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace galeview::doorkit
