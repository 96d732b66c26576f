#include "app/storms/live_map.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/storms/storm_screens.h"
#include "doorkit/input.h"
#include "doorkit/markup.h"

namespace galeview::app::storms {

namespace {

MapMark MarkAt(const MapCell& c, std::string_view text, int fg, int bg, bool blink) {
    return {c.row, c.col, std::string(text), fg, bg, blink};
}

// "NNE" for "NORTHNORTHEAST": the sixteen points in the direction menu's order.
std::string_view CompassAbbreviation(std::string_view compassPoint) {
    static constexpr std::array<std::string_view, 16> kShort{"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                                             "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    for (std::size_t i = 0; i < kDirections.size(); ++i)
        if (kDirections[i].compassPoint == compassPoint) return kShort[i];
    return {};
}

std::string PresentSymbol(const LiveStorm& storm) {
    return StormSymbol(static_cast<std::int16_t>(MilesPerHour(storm.observed.back().windKnots)));
}

}  // namespace

std::vector<MapMark> LiveMapMarks(const LiveStorm& storm, const std::optional<MapCell>& city) {
    const MapTrack track = MapTrackOf(storm);
    std::vector<MapMark> marks;
    auto add = [&](const MapCell& c, std::string_view text, int fg, int bg, bool blink) {
        if (c.row != kTitleRow) marks.push_back(MarkAt(c, text, fg, bg, blink));
    };
    for (const LivePosition& p : track.past) add(CellOf(p), kPastMark, kPastFg, kPastBg, true);
    for (const LivePosition& p : track.forecast) add(CellOf(p), kForecastMark, kForecastFg, kForecastBg, false);
    if (city) add(*city, kCityMark, kCityFg, kCityBg, false);
    if (track.present) add(CellOf(*track.present), PresentSymbol(storm), kPresentFg, kPresentBg, true);
    PlaceMarks(marks);
    return marks;
}

std::vector<MapMark> LiveMapLegend(const LiveStorm& storm, bool withCity) {
    const MapTrack track = MapTrackOf(storm);
    std::vector<MapMark> legend;
    int col = 2;
    auto piece = [&](std::string_view mark, int fg, int bg, bool blink, const std::string& words) {
        legend.push_back({kLegendRow, static_cast<std::int16_t>(col), std::string(mark), fg, bg, blink});
        legend.push_back({kLegendRow, static_cast<std::int16_t>(col + 1), words, 7, 0, false});
        col += 1 + static_cast<int>(words.size());
    };
    if (!track.past.empty()) piece(kPastMark, kPastFg, kPastBg, true, " past  ");
    if (track.present) {
        // Where it is heading and how fast, as the entry took it.
        std::string now = " now";
        if (const auto m = MotionOf(storm))
            now += " " + std::string(CompassAbbreviation(m->compassPoint)) + " " + std::to_string(m->milesPerHour) + " mph";
        piece(PresentSymbol(storm), kPresentFg, kPresentBg, true, now + "  ");
    }
    if (!track.forecast.empty())
        piece(kForecastMark, kForecastFg, kForecastBg, false, " forecast +" + std::to_string(track.forecastHours) + " h  ");
    if (withCity) piece(kCityMark, kCityFg, kCityBg, false, " you");
    PlaceMarks(legend);
    return legend;
}

int LiveTitleCol(const std::string& title) {
    const int len = static_cast<int>(std::min(title.size(), kLiveTitleWidth));
    return 1 + (static_cast<int>(kLiveTitleWidth) - len) / 2;
}

void ShowLiveMap(Gale& g, const LiveStorm& storm, const std::string& title, const std::optional<MapCell>& city) {
    auto& d = g.door;
    ShowMapScreen(g);
    // The title row is blanked across the map's width around the title, so
    // no piece of the map's own top row stands beside a short title.
    const std::string shown = title.substr(0, kLiveTitleWidth);
    std::string row(kLiveTitleWidth, ' ');
    row.replace(static_cast<std::size_t>(LiveTitleCol(shown) - 1), shown.size(), shown);
    doorkit::PrintMarkup(d, std::string_view{row},
                         {.fg = 12, .bg = 0, .bell = 1, .row = kTitleRow, .col = 1, .caseChange = 1, .markup = 0});
    PrintMarks(g, LiveMapMarks(storm, city));
    PrintMarks(g, LiveMapLegend(storm, city.has_value()));
    PauseBesideLegend(g);
}

void PauseBesideLegend(Gale& g) {
    auto& d = g.door;
    // A pause of its own: the usual one takes the whole last row.
    doorkit::PrintMarkup(d, std::string_view{" Press (%}ENTER}) to Continue "},
                         {.fg = 12, .bg = 0, .row = kLegendRow, .col = kLivePauseCol});
    d.in.SkipNewLine = 1;
    doorkit::InputField(d, {.maxLen = 80, .echoFg = 0, .echoBg = 0, .autoReturn = 0, .promptFg = 11, .promptBg = 0,
                            .echo = 0});
}

std::string SysopStormLine(const std::optional<LiveData>& data, std::int64_t now, float westLongitude,
                           float northLatitude) {
    if (!data) return {};
    const Freshness fresh = FreshnessAt(*data, now);
    if (fresh == Freshness::kRemoved) return {};
    const long lon = std::lround(static_cast<double>(westLongitude) * 10),
               lat = std::lround(static_cast<double>(northLatitude) * 10);
    for (const LiveStorm& s : data->storms) {
        const LivePosition& p = s.observed.back();
        if (-p.longitudeTenths != lon || p.latitudeTenths != lat) continue;
        const std::string tail = ", fix of " + FixTimeText(p.time) + (FixIsStale(s, now) ? " STALE" : "") +
                                 (fresh == Freshness::kStale ? " (list not updated)" : "");
        const std::size_t room = kLivePauseCol - 3;
        for (const std::string& label : {StormLabelWithCategory(s), StormLabel(s), ShortLabel(s)}) {
            const std::string line = "H: " + label + tail;
            if (line.size() <= room) return line;
        }
        return ("H: " + ShortLabel(s) + tail).substr(0, room);
    }
    return {};
}

}  // namespace galeview::app::storms
