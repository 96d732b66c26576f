// The map of a live storm: its past track, its present position and the
// official forecast, each with a mark of its own; the title on the top row
// (where no point is drawn) and a legend on the last, beside the pause.
// Item E draws it for a live storm's file, item C for a live storm taken.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/gale.h"
#include "app/storms/forecast.h"
#include "app/storms/live_data.h"
#include "app/storms/track.h"
#include "screen/text_screen.h"

namespace galeview::app::storms {

// The past track: the "H" the sysop's storm files are drawn with, black on red, blinking.
inline constexpr std::string_view kPastMark = "H";
inline constexpr int kPastFg = 0, kPastBg = 4;
// Forecast points: the forecast strength's letter (D, S, H, M, or L for a
// post-tropical or remnant low), yellow, steady.
inline constexpr int kForecastFg = 14, kForecastBg = 0;
// The cone under the marks: days 1-3 a white half shade, days 4-5 a grey
// light shade, each on the cell's own background.
inline constexpr char kConeNearGlyph = '\xB1', kConeFarGlyph = '\xB0';
inline constexpr int kConeNearFg = 15, kConeFarFg = 7;
// The present: the storm symbol of its wind, light red and blinking, as on
// item C's plain map.
inline constexpr int kPresentFg = 12, kPresentBg = 0;
// The city: item C's "X", light cyan.
inline constexpr int kCityFg = 11, kCityBg = 0;

inline constexpr int kTitleRow = 1;
inline constexpr int kLegendRow = 23;
// The pause waits on the legend's row, right of it.
inline constexpr int kLivePauseCol = 54;

// The marks, in the order drawn: past track, forecast, the caller's city
// (when given), the present last, so it is never covered. None on the title row.
std::vector<MapMark> LiveMapMarks(const LiveStorm& storm, const std::optional<MapCell>& city);

// The map screen as the caller is shown it, read from the door's directory,
// to know which cells are the map's own blank water and land.
std::optional<screen::TextScreen> MapScreenModel(const std::filesystem::path& dir);

// The cone's cells as marks, only where the map has a blank cell (never
// over a coast line, a letter or a label) and never on the title row.
std::vector<MapMark> ConeMarks(const std::vector<ConeCell>& cells, const screen::TextScreen& map);

// Each forecast point's day and local time ("Mon 7PM") beside its mark, in
// yellow on the cells' own backgrounds: right of the mark after a blank,
// else left of it; over the map's blank cells where it can, else over its
// coast and border lines, never over a letter of its labels, a mark or an
// earlier label. A point whose label finds no room has none (the page
// after the map lists them all).
std::vector<MapMark> TimeLabels(const LiveStorm& storm, const screen::TextScreen& map,
                                const std::vector<MapMark>& marks);

// The page after the map of a storm with a forecast: the forecast's time,
// the present pressure, each point's mark, day and local time, strength and
// place (those off the map said so), and what the cone is.
std::vector<std::string> ForecastPageLines(const LiveStorm& storm, const ConeTable& table);

// Item C's projected track of a live storm with a forecast: the forecast's
// points with their strength marks joined by dots (yellow) from the present,
// the city's X and the present's symbol; none on the title row.
inline constexpr char kForecastJoin = '\xFA';
std::vector<MapMark> ForecastTrackMarks(const LiveStorm& storm, const MapCell& city);
// The straight projection past the forecast's last point on the map, in
// the direction of its last leg, as a typed storm's track is drawn (its
// city and storm marks left out). Nothing when no forecast point is on the map.
std::optional<std::vector<MapMark>> StraightPastForecast(const LiveStorm& storm, const MapCell& city);
// The question on the legend's row that asks for it.
inline constexpr std::string_view kStraightQuestion = " Forecast track. Straight line past it? (Y/N) ";

// The legend on the last row: each mark followed by what it stands for.
std::vector<MapMark> LiveMapLegend(const LiveStorm& storm, bool withCity);

// The column the title starts in: centred over the map's 71 columns, so
// the latitude labels right of the map stay as they are.
int LiveTitleCol(const std::string& title);

// The map's title row: the title centred there and the rest of the map's
// width blanked, so no piece of the map's own top row stands beside a short
// title; bell rings the caller's bell with it.
void PrintLiveTitle(doorkit::Door& d, const std::string& title, bool bell);

// The pause of a map whose last row says something: its prompt right of
// column kLivePauseCol - 1, so what stands left of it stays, and no line
// break after it, so the map does not scroll.
void PauseBesideLegend(Gale& g);

// The live storm whose present position is the storm of sysop.cfg (as the
// update's --set-sysop-storm wrote it), and the line item B shows for it
// under the map: "H: Hurricane Ian (Cat 4), fix of 28 Sep 06 UTC", with
// "STALE" after a fix older than kFixStaleAfter.
// Empty when no live storm of a list still shown stands there.
std::string SysopStormLine(const std::optional<LiveData>& data, std::int64_t now, float westLongitude,
                           float northLatitude);

// Clears the screen, shows the map, the title (in upper case), the cone,
// the marks and the legend, and waits for Enter on the legend's row; then,
// for a storm with a forecast, the forecast's page.
void ShowLiveMap(Gale& g, const LiveStorm& storm, const std::string& title, const std::optional<MapCell>& city);

}  // namespace galeview::app::storms
