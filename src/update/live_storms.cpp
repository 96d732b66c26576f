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

bool Stale(const LiveStorm& s, std::int64_t now) {
    return s.observed.empty() || now - s.observed.back().time > kStaleAfter;
}

std::string Degrees(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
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

std::optional<LiveStorm> StormFromBestTrack(int number, int season, const std::vector<DeckLine>& lines) {
    LiveStorm s;
    s.number = number;
    s.year = season;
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
    storm.forecastStart.reset();
    if (!any) return;
    std::map<int, Position> byTau;
    for (const DeckLine& l : lines) {
        if (l.technique != "OFCL" || !l.hasPosition || l.tau <= 0 || l.time != latest) continue;
        byTau[l.tau] = {l.time + l.tau * 3600LL, l.latitudeTenths, l.longitudeTenths, l.windKnots, l.level};
    }
    // Hour 0: where the forecast starts from, for the storm's motion.
    storm.forecastStart.reset();
    for (const DeckLine& l : lines) {
        if (l.technique == "OFCL" && l.hasPosition && l.tau == 0 && l.time == latest)
            storm.forecastStart = Position{l.time, l.latitudeTenths, l.longitudeTenths, l.windKnots, l.level};
    }
    for (auto& [tau, p] : byTau) storm.forecast.push_back(p);
    storm.forecastTime = latest;
}

bool IsActive(const LiveStorm& storm, std::int64_t now) {
    return !storm.observed.empty() && now - storm.observed.back().time <= kActiveFor;
}

std::string StormTitle(const LiveStorm& storm, std::int64_t now) {
    return app::LiveTitle(storm, Stale(storm, now) ? "STALE - " : "");
}

StormFile MakeStormFile(const LiveStorm& storm, std::int64_t now) {
    StormFile f;
    std::string body;
    auto add = [&](const Position& p, int& count) {
        body += Degrees(app::WestDegrees(p));
        body += kCrLf;
        body += Degrees(app::NorthDegrees(p));
        body += kCrLf;
        ++count;
    };
    const app::MapTrack track = app::MapTrackOf(storm);
    for (const Position& p : track.past) add(p, f.observedPoints);
    if (track.present) add(*track.present, f.observedPoints);
    for (const Position& p : track.forecast) add(p, f.forecastPoints);
    f.text = StormTitle(storm, now);
    f.text += kCrLf;
    f.text += body;
    return f;
}

// One storm's line of the block: its file (or that it has none), its
// label and where it is; the class words give way when the line would not
// fit on the screen.
static std::string MenuLine(const LiveStorm& s, bool drawn, std::int64_t now) {
    std::string file = drawn ? StormFileName(s.number) : "(off the map)";
    file.resize(std::max<std::size_t>(file.size() + 1, 14), ' ');
    std::string where;
    if (!s.observed.empty()) {
        const Position& p = s.observed.back();
        // A storm that was never on the map is only listed; one whose
        // earlier positions are drawn says it has gone.
        if (app::OnMap(p) || !drawn) {
            where = ", " + std::to_string(MilesPerHour(p.windKnots)) + " mph at " + UtcText(p.time);
        } else {
            where = ", left the map, last at " + app::PositionText(p) + ", " + app::FixTimeText(p.time);
        }
    }
    if (Stale(s, now)) where += " STALE";
    std::string line;
    for (const std::string& label : {app::StormLabelWithCategory(s), app::StormLabel(s), app::ShortLabel(s)}) {
        line = file + label + where;
        if (line.size() <= 79) return line;
    }
    return line.substr(0, 79);
}

std::string MenuBlock(const std::vector<MenuEntry>& entries, std::int64_t now) {
    std::string block = std::string(kBlockBeginPrefix) + " (hurricane center data, updated " + UtcText(now) + ") ";
    if (block.size() < kBlockEnd.size()) block.append(kBlockEnd.size() - block.size(), '-');
    block += kCrLf;
    if (entries.empty()) {
        block += kNoStormActive;
        block += kCrLf;
    }
    for (const MenuEntry& e : entries) {
        block += MenuLine(*e.storm, e.file.observedPoints + e.file.forecastPoints > 0, now);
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
        if (s.observed.empty() || !app::OnMap(s.observed.back())) continue;
        const auto db = app::DistanceAndBearing(platform::ToReal32(sysop.westLongitude),
                                                platform::ToReal32(sysop.northLatitude),
                                                platform::ToReal32(app::WestDegrees(s.observed.back())),
                                                platform::ToReal32(app::NorthDegrees(s.observed.back())));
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
