// Fuzzes colour markup printing: random text, random arguments and session
// flags. Every call must finish, leave the cursor on the text area and clear
// MarkupOff; for short texts the markup forms must match a straightforward
// rescanning transcription of the rules (slow, so only short texts).
//
// Input layout: 15 argument bytes, then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "doorkit/door.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"

using namespace galeview;

namespace {

class NullClock final : public platform::Clock {
public:
    platform::LocalTime now() const override { return {}; }
    std::int64_t monotonicMs() const override { return 0; }
};

class NullWaiter final : public platform::Waiter {
public:
    void wait(std::chrono::milliseconds) override {}
    void sleep(std::chrono::milliseconds) override {}
};

// Keeps only the size of what was sent, so long runs stay small.
class CountingLine final : public line::Line {
public:
    bool open(int, std::uint16_t&, int, int) override { return true; }
    void close() override {}
    void flushInput() override {}
    bool charsWaiting() override { return false; }
    int readChar() override { return 0; }
    void send(std::string_view bytes) override { sent += bytes.size(); }
    bool carrierLost() override { return false; }
    std::size_t sent = 0;
};

class NullConsole final : public screen::SysopConsole {
public:
    void present(const screen::TextScreen&) override {}
    std::string readKey() override { return {}; }
};

constexpr std::string_view kMarkers = "@^|{}~`";
constexpr int kColours[] = {11, 12, 13, 14, 15, 9, 10};
bool marker(char c) { return kMarkers.find(c) != std::string_view::npos; }
bool modifier(char c) { return c == '*' || c == '%'; }
std::string mid(const std::string& s, std::size_t pos1, std::size_t n) {  // 1-based, like MID$
    return pos1 - 1 < s.size() ? s.substr(pos1 - 1, n) : std::string();
}

// The rules, written out position by position with a full rescan after every pair.
doorkit::MarkupForms reference(const doorkit::Door& d, const std::string& text, const doorkit::MarkupArgs& a,
                               bool markupOff) {
    auto blink = [](std::string& x, const std::string& prefix, int colour) {
        if (colour > 7) {
            x = prefix + x;
            x[12] = '5';
        } else {
            x[2] = '5';
        }
    };
    const std::string f = doorkit::AnsiColourSeq(d, a.fg, a.bg);
    const std::string e0 = d.con.EscChar + "[0m";
    std::string s = f + text;
    if (a.blink != 0) blink(s, f, a.fg);
    std::string p = text;
    if (a.markup == 0) return {s, p};
    if (p.find_first_of("*%") != std::string::npos) {
        const std::size_t n = p.size();
        for (std::size_t dd = 1; dd <= n; ++dd) {
            const std::string three = mid(p, dd, 3);
            if (three.size() == 3 && (three.starts_with("%*") || three.starts_with("*%")) && marker(three[2]))
                p.erase(dd - 1, 3);
            const std::string now = mid(p, dd, 2);
            if (now.size() == 2 && modifier(now[0]) && marker(now[1])) p.erase(dd - 1, 2);
        }
    }
    if (markupOff) return {s, p};
    std::size_t start = 0;
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = start + 1; i <= s.size(); ++i) {
            const char m = s[i - 1];
            if (!marker(m)) continue;
            const std::size_t j0 = s.find(m, i);
            if (j0 == std::string::npos) continue;
            const std::size_t j = j0 + 1;
            for (int r = 0; r < 2; ++r)
                if (auto at = p.find(m); at != std::string::npos) p.erase(at, 1);
            int colour = kColours[kMarkers.find(m)];
            bool blinkPart = false;
            std::string before;
            const std::string two = i > 2 ? s.substr(i - 3, 2) : std::string();
            const char one = i >= 2 ? s[i - 2] : '\0';
            if (i > 2 && (two == "%*" || two == "*%")) {
                before = s.substr(0, i - 3);
                colour -= 8;
                blinkPart = true;
            } else if (i > 2 && one == '*') {
                before = s.substr(0, i - 2);
                colour -= 8;
            } else if (i > 2 && one == '%') {
                before = s.substr(0, i - 2);
                blinkPart = true;
            } else if (i == 2 && one == '*') {
                colour -= 8;
            } else if (i == 2 && one == '%') {
                blinkPart = true;
            } else {
                before = s.substr(0, i - 1);
            }
            std::string after = f + s.substr(j);
            if (a.blink != 0) blink(after, f, a.fg);
            const std::string seq = doorkit::AnsiColourSeq(d, colour, a.bg);
            std::string middle = seq + s.substr(i, j - i - 1);
            if (blinkPart) blink(middle, seq, colour);
            s = before + e0 + middle + e0 + after;
            start = i;
            again = true;
            break;
        }
    }
    return {s, p};
}

int arg(const std::uint8_t* data, std::size_t i) { return static_cast<std::int8_t>(data[i]); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kArgs = 15;
    if (size < kArgs) return 0;
    NullClock clock;
    NullWaiter waiter;
    CountingLine line;
    NullConsole console;
    doorkit::Door door{{clock, waiter, line, console}};
    auto& s = door.session;
    s.AnsiOn = static_cast<std::int16_t>(data[10] & 1 ? -1 : 0);
    s.ColourOn = static_cast<std::int16_t>(data[10] & 2 ? -1 : data[10] & 4 ? 1 : 0);
    s.LocalMode = static_cast<std::int16_t>(data[10] & 8 ? 1 : 0);
    s.LocalDisplay = static_cast<std::int16_t>(data[10] & 16 ? 0 : -1);
    door.con.MarkupOff = data[10] & 32 ? 1 : 0;
    door.con.CursorRow = arg(data, 11);
    door.con.CursorCol = arg(data, 12);
    door.screen.setWindow(1, 23);

    const doorkit::MarkupArgs a{.fg = arg(data, 0) % 20, .bg = arg(data, 1) % 10, .blink = data[2] & 1,
                                .bell = data[3] & 1, .row = arg(data, 4), .col = arg(data, 5),
                                .newline = data[6] & 1, .centre = data[7] % 3, .caseChange = arg(data, 8) % 3,
                                .markup = data[9] % 4 == 0 ? 0 : 1};
    std::string text(reinterpret_cast<const char*>(data + kArgs), size - kArgs);

    if (text.size() <= 300) {
        const bool off = door.con.MarkupOff != 0;
        const auto got = doorkit::RenderMarkup(door, text, a, off);
        const auto want = reference(door, text, a, off);
        if (got.coloured != want.coloured || got.plain != want.plain) std::abort();
    }

    doorkit::PrintMarkup(door, text, a);
    if (door.con.CursorRow < 1 || door.con.CursorRow > 23 || door.con.CursorCol < 1 || door.con.CursorCol > 80 ||
        door.con.MarkupOff != 0)
        std::abort();
    return 0;
}
