// A whole machine for tests: a virtual clock that advances only when the door
// waits, a caller's line with scripted bytes arriving at virtual times, a
// sysop keyboard with scripted keys, and capture of everything sent.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/door.h"
#include "line/line.h"
#include "platform/clock.h"
#include "platform/waiter.h"
#include "screen/sysop_console.h"

namespace galeview::testing {

// Time of day that moves only when told to (or when the door waits).
class VirtualClock final : public platform::Clock {
public:
    explicit VirtualClock(platform::LocalTime start = {2026, 12, 22, 12, 0, 0, 0});
    platform::LocalTime now() const override;
    std::int64_t monotonicMs() const override { return elapsedMs_; }
    void advance(std::int64_t ms) { elapsedMs_ += ms; }
    void set(platform::LocalTime t);  // jumps to t (the elapsed count keeps running)
    // The time of day is set on (ms > 0) or back by ms while the elapsed
    // count runs on: a daylight-saving change, or the sysop setting the clock.
    void step(std::int64_t ms) { startOffsetMs_ += ms; }

private:
    platform::LocalTime start_;
    std::int64_t startOffsetMs_ = 0;  // ms of start_ since its midnight
    std::int64_t elapsedMs_ = 0;
    int dayOffset_ = 0;
};

// One scripted arrival: bytes that become readable at a virtual time.
struct Arrival {
    std::int64_t atMs = 0;  // monotonic ms of the virtual clock
    std::string bytes;
};

// The caller's line: scripted input, captured output, a carrier that can drop.
class ScriptedLine final : public line::Line {
public:
    explicit ScriptedLine(const VirtualClock& clock) : clock_(clock) {}

    // Bytes the caller types, arriving at a time (default: now).
    void type(std::string bytes, std::int64_t atMs = -1);
    // Everything the door sent, and a way to take it piecewise. Both first
    // run beforeLook (FakePlatform uses it to send what the door still
    // gathers), so a test sees the bytes of the routines it called.
    const std::string& sent() const {
        if (beforeLook) beforeLook();
        return sent_;
    }
    std::string takeSent();
    std::function<void()> beforeLook;
    // How many sends (writes to the line) the door made.
    int sends() const { return sends_; }
    // How many times the door asked for a byte and found none.
    int emptyLooks() const { return emptyLooks_; }
    void dropCarrier(std::int64_t atMs = -1) { carrierDropMs_ = atMs < 0 ? clock_.monotonicMs() : atMs; }
    bool isOpen() const { return open_; }
    int opens() const { return opens_; }
    // Opens fail (a device that is not there, a FOSSIL driver that does not answer).
    bool refuseOpen = false;
    // The earliest pending arrival time, or -1.
    std::int64_t nextArrivalMs() const;
    // The charset is the door's to find (as with --charset auto), and what it found.
    bool charsetLeftToDoor = false;
    std::optional<bool> decidedUtf8;
    bool charsetUndecided() override { return charsetLeftToDoor && !decidedUtf8; }
    void decideCharset(bool utf8) override {
        if (charsetUndecided()) decidedUtf8 = utf8;
    }

    // The line is a serial device, which the idle reset closes and opens again.
    bool device = true;
    bool isDevice() const override { return device; }

    bool open(int port, std::uint16_t& irq, int flow, int fossil) override;
    void close() override { open_ = false; }
    void flushInput() override;
    bool charsWaiting() override;
    int readChar() override;
    void send(std::string_view bytes) override;
    bool carrierLost() override;

private:
    void deliver();
    const VirtualClock& clock_;
    std::deque<Arrival> pending_;
    std::deque<char> ready_;  // arrived, not yet read: taken from the front a byte at a time
    std::string sent_;
    std::size_t taken_ = 0;
    std::int64_t carrierDropMs_ = -1;
    bool open_ = false;
    bool active_ = false;
    int opens_ = 0;
    int sends_ = 0;
    int emptyLooks_ = 0;
};

// The sysop's keyboard: scripted keys (in the PC form: one byte, or NUL and scan code).
class ScriptedConsole final : public screen::SysopConsole {
public:
    explicit ScriptedConsole(const VirtualClock& clock) : clock_(clock) {}
    void press(std::string key, std::int64_t atMs = -1);
    std::int64_t nextArrivalMs() const;
    int presents() const { return presents_; }

    void present(const screen::TextScreen& screen) override {
        ++presents_;
        if (watch) watch(screen);
    }
    // Called with the local screen each time the door shows it (before it waits).
    std::function<void(const screen::TextScreen&)> watch;
    std::string readKey() override;

    // Whether it stands for a real terminal (one a shell could run on), and
    // whether that terminal is handed away at the moment.
    bool terminal = false;
    bool interactive() const override { return terminal; }
    void suspend() override { ++suspends_; }
    void resume() override { ++resumes_; }
    bool suspended() const { return suspends_ > resumes_; }
    int suspends() const { return suspends_; }

private:
    const VirtualClock& clock_;
    std::deque<Arrival> keys_;
    int presents_ = 0;
    int suspends_ = 0;
    int resumes_ = 0;
};

// Waiting moves the virtual clock to the next arrival or the timeout, whichever is first.
class VirtualWaiter final : public platform::Waiter {
public:
    VirtualWaiter(VirtualClock& clock, ScriptedLine& line, ScriptedConsole& console)
        : clock_(clock), line_(line), console_(console) {}
    void wait(std::chrono::milliseconds timeout) override;
    void sleep(std::chrono::milliseconds duration) override;
    int waits() const { return waits_; }
    // Something that happens at a virtual time while the door waits or
    // sleeps, as a watched descriptor's ready() does on the real waiter (a
    // signal arriving, for one). It runs inside the wait and may throw.
    void at(std::int64_t atMs, std::function<void()> event);
    // A guard against a door that spins: after this many waits in a row that
    // let no time pass, wait() throws.
    int idleLimit = 100000;

private:
    VirtualClock& clock_;
    ScriptedLine& line_;
    ScriptedConsole& console_;
    // Runs the events due by now, earliest first.
    void runDue();
    int waits_ = 0;
    int stalls_ = 0;
    std::vector<std::pair<std::int64_t, std::function<void()>>> events_;  // kept sorted by time
};

// Everything together, with a Door built on it. The session starts as a
// caller session with ANSI and colour on, local display on, node 1, 60
// minutes left from the clock's start, from a drop file that is never
// written back. startSessionAt() moves the clock and the session's start,
// and anchors the session's clock there.
struct FakePlatform {
    FakePlatform();
    VirtualClock clock;
    ScriptedLine line{clock};
    ScriptedConsole console{clock};
    VirtualWaiter waiter{clock, line, console};
    doorkit::Door door{{clock, waiter, line, console}};
    void startSessionAt(platform::LocalTime t);
};

// Bytes with controls escaped (\x1b as \e, others as \xNN), for readable failures.
std::string Escaped(std::string_view bytes);

}  // namespace galeview::testing
