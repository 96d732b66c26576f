#include "update/live_storms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/storm.h"
#include "app/storm_viewer.h"
#include "app/sysop_cfg.h"
#include "platform/numbers.h"

namespace galeview::update {
namespace {

constexpr std::string_view kCrLf = "\r\n";

double WestDegrees(const Position& p) { return -p.longitudeTenths / 10.0; }
double NorthDegrees(const Position& p) { return p.latitudeTenths / 10.0; }

// Inside the part of the world the door's map shows; the viewer stops at the
// first position outside it, so nothing else may go into a storm file.
bool OnMap(const Position& p) {
    const double w = WestDegrees(p), n = NorthDegrees(p);
    return w >= app::kStormLongitudeMin && w <= app::kStormLongitudeMax && n >= app::kStormLatitudeMin &&
           n <= app::kStormLatitudeMax;
}

app::MapCell CellOf(const Position& p) {
    return app::MapCellOf(platform::ToReal32(WestDegrees(p)), platform::ToReal32(NorthDegrees(p)));
}

std::string Degrees(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// "MILTON" -> "Milton", "TWENTY-ONE" -> "Twenty-One".
std::string TitleCase(std::string_view name) {
    std::string out;
    bool start = true;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z' && !start) c = static_cast<char>(c - 'A' + 'a');
        start = !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
        out += c;
    }
    return out;
}

std::string StormLabel(const LiveStorm& s) {
    const std::string_view level = s.observed.empty() ? std::string_view() : s.observed.back().level;
    std::string label(ClassName(level));
    if (!s.name.empty()) {
        label += ' ';
        label += TitleCase(s.name);
    } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, " AL%02d", s.number % 100);
        label += buf;
    }
    return label;
}

int PeakKnots(const LiveStorm& s) {
    int peak = 0;
    for (const Position& p : s.observed) peak = std::max(peak, p.windKnots);
    return peak;
}

bool Stale(const LiveStorm& s, std::int64_t now) {
    return s.observed.empty() || now - s.observed.back().time > kStaleAfter;
}

struct Civil {
    int year, month, day, hour, minute;
};
Civil CivilOf(std::int64_t t) {
    std::int64_t days = t / 86400, rest = t % 86400;
    if (rest < 0) rest += 86400, --days;
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest % 3600 / 60)};
}

std::vector<std::string_view> SplitKeepingEnds(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        end += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

std::string_view WithoutEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

}  // namespace

bool IsRealStormNumber(int number) { return number >= 1 && number <= 79; }

std::optional<LiveStorm> StormFromBestTrack(const std::vector<DeckLine>& lines) {
    if (lines.empty()) return std::nullopt;
    LiveStorm s;
    s.number = lines.front().number;
    s.year = lines.front().year;
    std::map<std::int64_t, Position> byTime;
    for (const DeckLine& l : lines) {
        if (l.technique != "BEST" || !l.hasPosition) continue;
        Position& p = byTime[l.time];
        p = {l.time, l.latitudeTenths, l.longitudeTenths, l.windKnots, l.level};
        if (!l.name.empty()) s.name = l.name;  // the latest name given (a depression is named later)
    }
    if (byTime.empty()) return std::nullopt;
    for (auto& [time, p] : byTime) s.observed.push_back(p);
    return s;
}

void AddOfficialForecast(LiveStorm& storm, const std::vector<DeckLine>& lines) {
    std::int64_t latest = 0;
    bool any = false;
    for (const DeckLine& l : lines) {
        if (l.technique == "OFCL" && l.hasPosition && l.tau > 0 && (!any || l.time > latest)) latest = l.time, any = true;
    }
    storm.forecast.clear();
    if (!any) return;
    std::map<int, Position> byTau;
    for (const DeckLine& l : lines) {
        if (l.technique != "OFCL" || !l.hasPosition || l.tau <= 0 || l.time != latest) continue;
        byTau[l.tau] = {l.time + l.tau * 3600LL, l.latitudeTenths, l.longitudeTenths, l.windKnots, l.level};
    }
    for (auto& [tau, p] : byTau) storm.forecast.push_back(p);
    storm.forecastTime = latest;
}

bool IsActive(const LiveStorm& storm, std::int64_t now) {
    return !storm.observed.empty() && now - storm.observed.back().time <= kActiveFor;
}

int MilesPerHour(int knots) { return 5 * static_cast<int>(std::nearbyint(knots * 1.15078 / 5)); }

std::string_view ClassName(std::string_view level) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kClasses{{
        {"HU", "Hurricane"},
        {"TY", "Typhoon"},
        {"ST", "Super Typhoon"},
        {"TS", "Tropical Storm"},
        {"TD", "Tropical Depression"},
        {"SS", "Subtropical Storm"},
        {"SD", "Subtropical Depression"},
        {"EX", "Post-Tropical Cyclone"},
        {"LO", "Remnant Low"},
        {"DB", "Disturbance"},
        {"WV", "Tropical Wave"},
        {"TC", "Tropical Cyclone"},
    }};
    for (const auto& [code, name] : kClasses) {
        if (code == level) return name;
    }
    return "Storm";
}

std::string StormFileName(int number) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "AL%02dACT.DAT", number % 100);
    return buf;
}

std::string UtcText(std::int64_t time) {
    static constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const Civil c = CivilOf(time);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%d %s %02d%02d UTC", c.day, std::string(kMonths[c.month - 1]).c_str(), c.hour,
                  c.minute);
    return buf;
}

std::string StormTitle(const LiveStorm& storm, int forecastPoints, std::int64_t now) {
    const std::string stale = Stale(storm, now) ? "STALE - " : "";
    const std::string label = StormLabel(storm);
    const std::string asOf = storm.observed.empty() ? std::string() : ", as of " + UtcText(storm.observed.back().time);
    const std::string peak = ", peak " + std::to_string(MilesPerHour(PeakKnots(storm))) + " mph";
    std::string marks;
    if (forecastPoints > 0) marks = "; last " + std::to_string(forecastPoints) + " H forecast";
    // The fullest form that fits the top row; the name is cut last.
    const std::string shortMarks = forecastPoints > 0 ? "; " + std::to_string(forecastPoints) + " fcst" : "";
    for (const std::string& t : {stale + label + peak + asOf + marks, stale + label + asOf + marks,
                                 stale + label + asOf + shortMarks}) {
        if (t.size() <= 80) return t;
    }
    const std::string tail = asOf + shortMarks;
    return (stale + label).substr(0, 80 - tail.size()) + tail;
}

StormFile MakeStormFile(const LiveStorm& storm, std::int64_t now) {
    StormFile f;
    std::string body;
    std::optional<app::MapCell> last;
    auto add = [&](const Position& p, int& count) {
        if (!OnMap(p)) return;
        const app::MapCell cell = CellOf(p);
        if (last && *last == cell) return;
        last = cell;
        body += Degrees(WestDegrees(p));
        body += kCrLf;
        body += Degrees(NorthDegrees(p));
        body += kCrLf;
        ++count;
    };
    for (const Position& p : storm.observed) add(p, f.observedPoints);
    for (const Position& p : storm.forecast) add(p, f.forecastPoints);
    f.text = StormTitle(storm, f.forecastPoints, now);
    f.text += kCrLf;
    f.text += body;
    return f;
}

std::string MenuBlock(const std::vector<MenuEntry>& entries, std::int64_t now) {
    std::string block = std::string(kBlockBeginPrefix) + " (hurricane center data, updated " + UtcText(now) + ") ";
    if (block.size() < kBlockEnd.size()) block.append(kBlockEnd.size() - block.size(), '-');
    block += kCrLf;
    if (entries.empty()) {
        block += "No storm is active in the Atlantic now.";
        block += kCrLf;
    }
    for (const MenuEntry& e : entries) {
        const LiveStorm& s = *e.storm;
        const bool drawn = e.file.observedPoints + e.file.forecastPoints > 0;
        std::string line = drawn ? StormFileName(s.number) : "(off the map)";
        line.resize(std::max<std::size_t>(line.size() + 1, 14), ' ');
        line += StormLabel(s);
        if (!s.observed.empty()) {
            line += ", " + std::to_string(MilesPerHour(s.observed.back().windKnots)) + " mph at " +
                    UtcText(s.observed.back().time);
        }
        if (Stale(s, now)) line += " STALE";
        if (line.size() > 79) line.resize(79);
        block += line;
        block += kCrLf;
    }
    block += kBlockEnd;
    block += kCrLf;
    return block;
}

std::string ReplaceMenuBlock(std::string_view menu, std::string_view block) {
    const std::vector<std::string_view> lines = SplitKeepingEnds(menu);
    std::size_t keepFrom = 0;
    if (!lines.empty() && WithoutEnd(lines[0]).substr(0, kBlockBeginPrefix.size()) == kBlockBeginPrefix) {
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (WithoutEnd(lines[i]) == kBlockEnd) {
                keepFrom = i + 1;
                break;
            }
        }
    }
    std::string out(block);
    for (std::size_t i = keepFrom; i < lines.size(); ++i) out += lines[i];
    return out;
}

std::optional<SysopPosition> SysopPositionOf(std::string_view cfg) {
    const std::vector<std::string> lines = app::TextFileLines(cfg);
    if (lines.size() < 2) return std::nullopt;
    const double lon = platform::ReadNumber(lines[0]), lat = platform::ReadNumber(lines[1]);
    const auto& r = app::kSysopCfgLines;
    if (lon < r[0].lowest || lon > r[0].highest || lat < r[1].lowest || lat > r[1].highest) return std::nullopt;
    return SysopPosition{lon, lat};
}

const LiveStorm* NearestOnMap(const std::vector<LiveStorm>& storms, const SysopPosition& sysop) {
    const LiveStorm* best = nullptr;
    double bestMiles = 0;
    for (const LiveStorm& s : storms) {
        if (s.observed.empty() || !OnMap(s.observed.back())) continue;
        const auto db = app::DistanceAndBearing(platform::ToReal32(sysop.westLongitude),
                                                platform::ToReal32(sysop.northLatitude),
                                                platform::ToReal32(WestDegrees(s.observed.back())),
                                                platform::ToReal32(NorthDegrees(s.observed.back())));
        if (!best || db.distance < bestMiles) best = &s, bestMiles = db.distance;
    }
    return best;
}

std::string SetSysopStorm(std::string_view cfg, double westLongitude, double northLatitude) {
    std::vector<std::string> lines;
    for (std::string_view l : SplitKeepingEnds(cfg)) lines.emplace_back(l);
    // A Ctrl-Z ends a DOS text: new lines go before it.
    std::string tail;
    if (!lines.empty() && lines.back().find('\x1a') == 0) tail = lines.back(), lines.pop_back();
    if (!lines.empty() && lines.back().find_first_of("\r\n") == std::string::npos) lines.back() += kCrLf;
    while (lines.size() < 4) lines.emplace_back(kCrLf);
    const std::array<double, 2> values{westLongitude, northLatitude};
    for (std::size_t i = 0; i < 2; ++i) {
        std::string& line = lines[2 + i];
        // The number the door reads: after leading blanks, a sign, digits
        // and a decimal point; the rest of the line is the sysop's comment.
        std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) start = 0;
        std::size_t end = start;
        if (end < line.size() && (line[end] == '-' || line[end] == '+')) ++end;
        while (end < line.size() && ((line[end] >= '0' && line[end] <= '9') || line[end] == '.')) ++end;
        std::string number = Degrees(values[i]);
        // Keep a blank between the number and a comment written right after it.
        if (end == start && end < line.size() && line[end] != '\r' && line[end] != '\n') number += ' ';
        line.replace(start, end - start, number);
    }
    std::string out;
    for (const std::string& l : lines) out += l;
    return out + tail;
}

}  // namespace galeview::update
