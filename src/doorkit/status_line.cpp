#include "doorkit/status_line.h"

#include <cstdio>

#include "base/numbers.h"

namespace galeview::doorkit {

namespace {

constexpr std::uint8_t kBar = 0x70;         // black on light grey
constexpr std::uint8_t kNode = 0x4E;        // yellow on red
constexpr std::uint8_t kBlinkBar = 0xF0;    // blinking black on light grey
constexpr std::uint8_t kText = 0x0F;        // bright white on black

// Writes text into one status row from a column, clipped at column 80, and
// remembers where it stopped.
struct RowWriter {
    screen::TextScreen& screen;
    int row;
    int col = 1;
    RowWriter& at(int c) { col = c; return *this; }
    RowWriter& put(const std::string& text, std::uint8_t attr = kBar) {
        for (unsigned char ch : text) {
            if (col <= screen::kScreenCols) screen.setCell(row, col, {ch, attr});
            ++col;
        }
        return *this;
    }
};

std::string nodeText(int node) { return node < 10 ? std::to_string(node) + " " : std::to_string(node); }

// Minutes shown at the right: three digits from column 71, four from 70
// above 999, five from 69 above 9999, so that they always end at column 73
// and never run into the clock at 75.
void putMinutes(RowWriter& w, int minutes) {
    char buf[16];
    if (minutes > 9999) {
        std::snprintf(buf, sizeof buf, "%5d", minutes % 100000);
        w.at(69).put(buf);
    } else if (minutes > 999) {
        std::snprintf(buf, sizeof buf, "%4d", minutes);
        w.at(70).put(buf);
    } else {
        std::snprintf(buf, sizeof buf, "%3d", minutes);
        w.at(71).put(buf);
    }
}

void beginRows(Door& d) {
    auto& sc = d.screen;
    sc.setCursorVisible(false);
    sc.setWindow(1, screen::kScreenRows);
    sc.clear(24, 1, 25, screen::kScreenCols, kBar);
}

void endRows(Door& d) {
    auto& sc = d.screen;
    sc.setWindow(1, 23);
    sc.setAttribute(kText);
    sc.setCursor(d.con.CursorRow, d.con.CursorCol);
    sc.setCursorVisible(true);
}

bool pcboardFamily(const Door& d) {
    return d.session.DropType == dropfiles::kDropPcboardSys || d.session.DropType == dropfiles::kDropUsersSys;
}

}  // namespace

std::string TimesOnText(long long n) {
    char buf[32];
    if (n > 9999) std::snprintf(buf, sizeof buf, "%2lld,%03lld", n / 1000, n % 1000);
    else if (n >= 1000) std::snprintf(buf, sizeof buf, "%lld,%03lld", n / 1000, n % 1000);
    else if (n >= 100) std::snprintf(buf, sizeof buf, "%3lld", n);
    else if (n >= 10) std::snprintf(buf, sizeof buf, "%2lld", n);
    else return base::IntText(n) + " ";
    return buf;
}

void StatusLine(Door& d) {
    const auto now = d.sys.clock.now();
    auto& s = d.session;
    dropfiles::UpdateDerivedTimes(s, d.SessionMinute());
    if (!d.localOn()) return;
    d.in.HelpShown = 0;
    beginRows(d);

    RowWriter top{d.screen, 24};
    top.at(1).put(nodeText(s.NodeNumber), kNode);
    top.at(3).put("(" + s.BaudRate + (s.LocalMode == 0 && s.ErrorCorrecting != 0 ? "E" : "") + ") " + s.CallerName);
    const std::string title = s.DoorTitle + s.DoorVersion;
    int t = (79 - static_cast<int>(title.size())) / 2;
    if (top.col > t) t = top.col + 2;
    top.at(t).put(title);
    putMinutes(top, s.MinutesUsed);
    if (pcboardFamily(d)) top.at(74).put(s.SysopNext, kBlinkBar);
    top.at(75).put(s.LogonTime);

    RowWriter bottom{d.screen, 25};
    bottom.at(1).put(s.AnsiOn == -1 ? "G" : "A");
    bottom.at(3).put("(" + s.LastCallDate + ")  ");
    bottom.at(15).put("Sec(0)=" + std::to_string(s.SecurityLevel));
    bottom.at(27).put("Times On=" + TimesOnText(s.TimesOn));
    bottom.put("  Up:Dn=" + std::to_string(s.Uploads) + ":" + std::to_string(s.Downloads));
    bottom.at(60).put("HOME=Help");
    putMinutes(bottom, s.TimeLeft);
    bottom.at(75).put(platform::timeText(now).substr(0, 5));

    endRows(d);
}

void HelpLine(Door& d) {
    if (d.in.HelpShown == 1) {
        d.in.HelpShown = 0;
        if (d.localOn()) StatusLine(d);
        return;
    }
    d.in.HelpShown = 1;
    if (!d.localOn()) return;
    beginRows(d);
    const auto& s = d.session;
    const std::string up(1, '\x18'), down(1, '\x19'), right(1, '\x1a'), left(1, '\x1b');
    RowWriter top{d.screen, 24};
    top.at(1).put(nodeText(s.NodeNumber), kNode);
    if (pcboardFamily(d)) {
        top.put("ALT-N = NEXT   ALT-X = DOS    " + up + " = Time+   " + down + " = Time-   " + right + " = Level+   " +
                left + " = Level-");
    } else {
        top.put(" " + up + " = Add Time     " + down + " = Subtract Time     " + right + " = Add Level     " + left +
                " = Subtract Level ");
    }
    RowWriter bottom{d.screen, 25};
    bottom.at(1).put("  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat");
    auto mark = [](std::int16_t flag) { return std::string(flag == -1 ? "Y" : "N"); };
    bottom.at(12).put(mark(s.PrinterOn));
    bottom.at(24).put(mark(s.PageBell));
    bottom.at(47).put(mark(s.CallerAlarm));
    endRows(d);
}

}  // namespace galeview::doorkit
