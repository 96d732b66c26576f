// The map of a live storm: its past track, its present position and the
// official forecast, each with a mark of its own; the title on the top row
// (where no point is drawn) and a legend on the last, beside the pause.
// Item E draws it for a live storm's file, item C for a live storm taken.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/gale.h"
#include "app/storms/live_data.h"
#include "app/storms/track.h"

namespace galeview::app::storms {

// The past track: the "H" the sysop's storm files are drawn with, black on red, blinking.
inline constexpr std::string_view kPastMark = "H";
inline constexpr int kPastFg = 0, kPastBg = 4;
// Forecast points: a yellow plus, steady.
inline constexpr std::string_view kForecastMark = "+";
inline constexpr int kForecastFg = 14, kForecastBg = 0;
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

// The legend on the last row: each mark followed by what it stands for.
std::vector<MapMark> LiveMapLegend(const LiveStorm& storm, bool withCity);

// The column the title starts in: centred over the map's 71 columns, so
// the latitude labels right of the map stay as they are.
int LiveTitleCol(const std::string& title);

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

// Clears the screen, shows the map, the title (in upper case), the marks
// and the legend, and waits for Enter on the legend's row.
void ShowLiveMap(Gale& g, const LiveStorm& storm, const std::string& title, const std::optional<MapCell>& city);

}  // namespace galeview::app::storms
