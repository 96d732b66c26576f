#include "update/live_storms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/storms/storm.h"
#include "app/storms/storm_viewer.h"
#include "app/sysop_cfg.h"
#include "base/numbers.h"

namespace galeview::update {
namespace {

constexpr std::string_view kCrLf = "\r\n";

bool Stale(const LiveStorm& s, std::int64_t now) { return app::storms::FixIsStale(s, now); }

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

// A deck line into the position of its time. The lines of one time differ
// only in their radius wind: each puts its radii into that wind's row, and
// the rows the others filled stay.
void TakeLine(Position& p, const DeckLine& l, std::int64_t time) {
    const app::storms::WindRadii radii = p.radii;
    p = {time, l.latitudeTenths, l.longitudeTenths, l.windKnots, l.level, l.pressure, radii};
    for (std::size_t w = 0; w < app::storms::kRadiusWinds.size(); ++w) {
        if (app::storms::kRadiusWinds[w] != l.radiusKnots) continue;
        for (std::size_t q = 0; q < 4; ++q) p.radii[w][q] = static_cast<std::uint16_t>(l.radii[q]);
    }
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
        TakeLine(byTime[l.time], l, l.time);
        if (!l.name.empty()) s.name = l.name;  // the latest name given (a depression is named later)
    }
    if (byTime.empty()) return std::nullopt;
    for (auto& [time, p] : byTime) s.observed.push_back(p);
    // Only the present fix keeps its pressure and wind radii (LIVE.GVW
    // carries no more): the past track is drawn, never measured.
    for (std::size_t i = 0; i + 1 < s.observed.size(); ++i) s.observed[i].pressure = 0, s.observed[i].radii = {};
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
        TakeLine(byTau[l.tau], l, l.time + l.tau * 3600LL);
    }
    // Hour 0: where the forecast starts from, for the storm's motion.
    for (const DeckLine& l : lines) {
        if (l.technique != "OFCL" || !l.hasPosition || l.tau != 0 || l.time != latest) continue;
        if (!storm.forecastStart) storm.forecastStart.emplace();
        TakeLine(*storm.forecastStart, l, l.time);
    }
    for (auto& [tau, p] : byTau) storm.forecast.push_back(p);
    storm.forecastTime = latest;
}

std::string FitLiveBounds(std::vector<LiveStorm>& storms) {
    std::string said;
    if (storms.size() > app::storms::kMaxLiveStorms) {
        // The latest fixed first; of two fixed at once, the one listed first.
        std::vector<std::size_t> order(storms.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return storms[a].observed.back().time > storms[b].observed.back().time;
        });
        std::vector<bool> keep(storms.size(), false);
        for (std::size_t i = 0; i < app::storms::kMaxLiveStorms; ++i) keep[order[i]] = true;
        std::vector<LiveStorm> kept;
        for (std::size_t i = 0; i < storms.size(); ++i)
            if (keep[i]) kept.push_back(std::move(storms[i]));
        said += "; only the " + std::to_string(kept.size()) + " of " + std::to_string(storms.size()) +
                " active storms with the latest fixes are kept";
        storms = std::move(kept);
    }
    for (LiveStorm& s : storms) {
        const std::string id = app::storms::StormId(s);
        if (s.observed.size() > app::storms::kMaxLivePositions) {
            said += "; " + id + " keeps its newest " + std::to_string(app::storms::kMaxLivePositions) + " of " +
                    std::to_string(s.observed.size()) + " fixes";
            s.observed.erase(s.observed.begin(),
                             s.observed.end() - static_cast<std::ptrdiff_t>(app::storms::kMaxLivePositions));
        }
        if (s.forecast.size() > app::storms::kMaxLivePositions) {
            said += "; " + id + " keeps the first " + std::to_string(app::storms::kMaxLivePositions) + " of " +
                    std::to_string(s.forecast.size()) + " forecast points";
            s.forecast.resize(app::storms::kMaxLivePositions);
        }
    }
    return said;
}

bool IsActive(const LiveStorm& storm, std::int64_t now) {
    return !storm.observed.empty() && now - storm.observed.back().time <= kActiveFor;
}

std::string StormTitle(const LiveStorm& storm, std::int64_t now) {
    return app::storms::LiveTitle(storm, Stale(storm, now) ? app::storms::kStaleTitlePrefix : "");
}

StormFile MakeStormFile(const LiveStorm& storm, std::int64_t now) {
    StormFile f;
    std::string body;
    auto add = [&](const Position& p, int& count) {
        body += Degrees(app::storms::WestDegrees(p));
        body += kCrLf;
        body += Degrees(app::storms::NorthDegrees(p));
        body += kCrLf;
        ++count;
    };
    const app::storms::MapTrack track = app::storms::MapTrackOf(storm);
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
        if (app::storms::OnMap(p) || !drawn) {
            where = ", " + std::to_string(MilesPerHour(p.windKnots)) + " mph at " + UtcText(p.time);
        } else {
            where = ", left the map, last at " + app::storms::PositionText(p) + ", " + app::storms::FixTimeText(p.time);
        }
    }
    if (Stale(s, now)) where += " STALE";
    std::string line;
    for (const std::string& label : {app::storms::StormLabelWithCategory(s), app::storms::StormLabel(s), app::storms::ShortLabel(s)}) {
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
    const std::vector<std::string> lines = app::storms::TextFileLines(cfg);
    if (lines.size() < 2) return std::nullopt;
    const double lon = base::ReadNumber(lines[0]), lat = base::ReadNumber(lines[1]);
    const auto& r = app::kSysopCfgLines;
    if (lon < r[0].lowest || lon > r[0].highest || lat < r[1].lowest || lat > r[1].highest) return std::nullopt;
    return SysopPosition{lon, lat};
}

const LiveStorm* NearestOnMap(const std::vector<LiveStorm>& storms, const SysopPosition& sysop) {
    const LiveStorm* best = nullptr;
    double bestMiles = 0;
    for (const LiveStorm& s : storms) {
        if (s.observed.empty() || !app::storms::OnMap(s.observed.back())) continue;
        const auto db = app::storms::DistanceAndBearing(base::ToReal32(sysop.westLongitude),
                                                base::ToReal32(sysop.northLatitude),
                                                base::ToReal32(app::storms::WestDegrees(s.observed.back())),
                                                base::ToReal32(app::storms::NorthDegrees(s.observed.back())));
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
