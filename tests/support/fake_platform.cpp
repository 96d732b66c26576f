#include "support/fake_platform.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace galeview::testing {

namespace {
constexpr std::int64_t kDayMs = 86'400'000;

int daysInMonth(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : d[m - 1];
}

platform::LocalTime addDays(platform::LocalTime t, int days) {
    for (int i = 0; i < days; ++i) {
        if (++t.day > daysInMonth(t.year, t.month)) {
            t.day = 1;
            if (++t.month > 12) { t.month = 1; ++t.year; }
        }
    }
    for (int i = 0; i > days; --i) {
        if (--t.day < 1) {
            if (--t.month < 1) { t.month = 12; --t.year; }
            t.day = daysInMonth(t.year, t.month);
        }
    }
    return t;
}
}  // namespace

VirtualClock::VirtualClock(platform::LocalTime start) { set(start); }

void VirtualClock::set(platform::LocalTime t) {
    start_ = t;
    startOffsetMs_ = static_cast<std::int64_t>(t.secondsOfDay()) * 1000 + t.millisecond - elapsedMs_;
    dayOffset_ = 0;
}

platform::LocalTime VirtualClock::now() const {
    std::int64_t ms = startOffsetMs_ + elapsedMs_;
    int days = 0;
    while (ms >= kDayMs) { ms -= kDayMs; ++days; }
    while (ms < 0) { ms += kDayMs; --days; }
    platform::LocalTime t = addDays(start_, days);
    t.hour = static_cast<int>(ms / 3'600'000);
    t.minute = static_cast<int>(ms / 60'000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
}

void ScriptedLine::type(std::string bytes, std::int64_t atMs) {
    pending_.push_back({atMs < 0 ? clock_.monotonicMs() : atMs, std::move(bytes)});
}

std::string ScriptedLine::takeSent() {
    if (beforeLook) beforeLook();
    std::string s = sent_.substr(taken_);
    taken_ = sent_.size();
    return s;
}

std::int64_t ScriptedLine::nextArrivalMs() const {
    std::int64_t best = -1;
    for (const auto& a : pending_)
        if (best < 0 || a.atMs < best) best = a.atMs;
    if (carrierDropMs_ >= 0 && (best < 0 || carrierDropMs_ < best)) best = carrierDropMs_;
    return best;
}

void ScriptedLine::deliver() {
    const auto now = clock_.monotonicMs();
    while (!pending_.empty() && pending_.front().atMs <= now) {
        const std::string& bytes = pending_.front().bytes;
        ready_.insert(ready_.end(), bytes.begin(), bytes.end());
        pending_.pop_front();
    }
}

bool ScriptedLine::open(int port, std::uint16_t& irq, int, int fossil) {
    ++opens_;
    if (refuseOpen) return false;
    open_ = true;
    active_ = port != 0;
    if (fossil == 1) irq = line::kFossilSignature;
    return true;
}

void ScriptedLine::flushInput() {
    deliver();
    ready_.clear();
}

bool ScriptedLine::charsWaiting() {
    if (carrierLost()) raiseCarrierEvent();
    deliver();
    if (ready_.empty()) ++emptyLooks_;
    return !ready_.empty();
}

int ScriptedLine::readChar() {
    deliver();
    if (ready_.empty()) return 0;
    const auto c = static_cast<unsigned char>(ready_.front());
    ready_.pop_front();
    return c;
}

void ScriptedLine::send(std::string_view bytes) {
    if (carrierLost()) {
        raiseCarrierEvent();
        return;
    }
    ++sends_;
    sent_.append(bytes);
}

bool ScriptedLine::carrierLost() { return carrierDropMs_ >= 0 && clock_.monotonicMs() >= carrierDropMs_; }

void ScriptedConsole::press(std::string key, std::int64_t atMs) {
    keys_.push_back({atMs < 0 ? clock_.monotonicMs() : atMs, std::move(key)});
}

std::int64_t ScriptedConsole::nextArrivalMs() const { return keys_.empty() ? -1 : keys_.front().atMs; }

std::string ScriptedConsole::readKey() {
    if (keys_.empty() || keys_.front().atMs > clock_.monotonicMs()) return {};
    std::string k = std::move(keys_.front().bytes);
    keys_.pop_front();
    return k;
}

void VirtualWaiter::wait(std::chrono::milliseconds timeout) {
    ++waits_;
    const auto now = clock_.monotonicMs();
    std::int64_t target = now + (timeout.count() < 0 ? 0 : timeout.count());
    const std::int64_t event = events_.empty() ? -1 : events_.front().first;
    for (std::int64_t t : {line_.nextArrivalMs(), console_.nextArrivalMs(), event}) {
        if (t < 0) continue;
        target = t <= now ? now : (t < target ? t : target);
    }
    // A door that keeps waiting without letting time pass would spin forever.
    if (target == now) {
        if (++stalls_ > idleLimit) throw std::runtime_error("VirtualWaiter: the door waits without letting time pass");
    } else {
        stalls_ = 0;
    }
    clock_.advance(target - now);
    runDue();
}

void VirtualWaiter::sleep(std::chrono::milliseconds duration) {
    const std::int64_t end = clock_.monotonicMs() + std::max<std::int64_t>(0, duration.count());
    while (!events_.empty() && events_.front().first <= end) {
        clock_.advance(std::max<std::int64_t>(0, events_.front().first - clock_.monotonicMs()));
        runDue();
    }
    clock_.advance(end - clock_.monotonicMs());
}

void VirtualWaiter::at(std::int64_t atMs, std::function<void()> event) {
    auto pos = std::upper_bound(events_.begin(), events_.end(), atMs,
                                [](std::int64_t t, const auto& e) { return t < e.first; });
    events_.insert(pos, {atMs, std::move(event)});
}

void VirtualWaiter::runDue() {
    while (!events_.empty() && events_.front().first <= clock_.monotonicMs()) {
        auto event = std::move(events_.front().second);
        events_.erase(events_.begin());
        event();
    }
}

FakePlatform::FakePlatform() {
    line.beforeLook = [this] { door.flushRemote(); };
    auto& s = door.session;
    s.LocalMode = 0;
    s.LocalDisplay = -1;
    s.AnsiOn = -1;
    s.ColourOn = -1;
    s.NodeNumber = 1;
    // A caller session from a drop file that is never written back, so
    // that an end of the session touches no file.
    s.DropType = dropfiles::kDropGtuser;
    s.ComPort = 1;
    s.BaudRate = "38400";
    s.MinutesLeft = 60;
    const auto now = clock.now();
    s.DoorStartMinute = static_cast<std::int16_t>(now.hour * 60 + now.minute);
    s.LogonMinute = s.DoorStartMinute;
    s.TimeLeft = 60;
    door.IdleLimit = 15000;
    s.CallerName = "Test Caller";
    s.FirstName = "Test";
    s.BbsName = "Test BBS";
    std::uint16_t irq = 0;
    line.open(1, irq, 3, 0);
    door.screen.setWindow(1, 23);
}

void FakePlatform::startSessionAt(platform::LocalTime t) {
    clock.set(t);
    door.anchorClock();
    door.session.DoorStartMinute = static_cast<std::int16_t>(t.hour * 60 + t.minute);
    door.session.LogonMinute = door.session.DoorStartMinute;
}

std::string Escaped(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 27) out += "\\e";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 32 || c >= 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out;
}

}  // namespace galeview::testing
