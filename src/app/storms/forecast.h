// What the official forecast of a live storm says for one place: how close
// its centre comes and when, whether the place lies in the cone of the
// centre's likely paths, and when the forecast's wind radii first reach it.
// Pure functions of LIVE.GVW's data; the screens print what they give.
//
// The forecast track is the forecast's hour 0 (or the present fix when it
// has none) followed by its points; between two points the centre, its
// wind and its wind radii move linearly in time, and distances are along
// the great circle.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/storms/live_data.h"
#include "app/storms/storm.h"

namespace galeview::app::storms {

// Degrees, north and east positive.
struct GeoPoint {
    double north = 0;
    double east = 0;
};
GeoPoint GeoOf(const LivePosition& p);
// A position the caller gave: degrees west as a positive number, and north.
GeoPoint GeoOfWestNorth(double west, double north);

inline constexpr double kEarthRadiusNauticalMiles = 3440.065;
inline constexpr double kStatuteMilesPerNauticalMile = 1.150779;
double GreatCircleNauticalMiles(GeoPoint a, GeoPoint b);
// The initial course from one point to the other, degrees clockwise from north (0 to 360).
double InitialCourse(GeoPoint from, GeoPoint to);

// The official forecast's hour 0 and points, soonest first; empty when the
// storm has no forecast.
std::vector<LivePosition> ForecastTrack(const LiveStorm& storm);

// The centre and what goes with it at one time of the track.
struct TrackState {
    GeoPoint at;
    double knots = 0;
    std::array<std::array<double, 4>, 3> radii{};  // as LivePosition::radii, interpolated
    std::string_view level;  // the level of the nearer of the two points around it
};
// Nothing before the track's first time or after its last.
std::optional<TrackState> TrackAt(const std::vector<LivePosition>& track, std::int64_t time);

// --- The cone -------------------------------------------------------------------

// The radii of circles that hold the forecast centre two times in three at
// each forecast hour, from the hurricane center's verification of past
// seasons' forecasts. The sysop may replace the door's table file with a
// newer season's.
struct ConeRadius {
    int hour = 0;
    int nauticalMiles = 0;
    bool operator==(const ConeRadius&) const = default;
};
struct ConeTable {
    std::string season;  // "2023"
    std::string source;
    std::vector<ConeRadius> radii;  // hours rising
    bool operator==(const ConeTable&) const = default;
};
inline constexpr std::string_view kConeTableFile = "cone.dat";
// The 2023 Atlantic table: the door's own when its file cannot be read.
const ConeTable& BuiltInConeTable();
// The file's lines: "SEASON <text>", "SOURCE <text>", then one "<hour> <n mi>"
// a line, hours rising from above 0 to at most 240, radii 1 to 999; lines
// starting with ';' and blank lines are comments. Nothing when a line breaks that.
std::optional<ConeTable> ParseConeTable(std::string_view text);
// The door directory's table, or the built-in one.
ConeTable ReadConeTable(const std::filesystem::path& dir);

// The cone's radius a number of hours into the forecast: 0 at hour 0,
// linear between the table's hours; nothing past its last hour.
std::optional<double> ConeRadiusAt(const ConeTable& table, double hours);

// Where a place lies: outside the cone, or inside the part the first three
// days sweep, or only inside the part of days 4 and 5.
enum class ConePart { kOutside, kDays1To3, kDays4To5 };
// The cone is the area swept by a circle moving along the forecast track,
// its radius the table's at each hour, up to the table's last hour.
ConePart ConePartAt(const std::vector<LivePosition>& track, const ConeTable& table, GeoPoint place);

inline constexpr double kDays1To3Hours = 72;

// The map's cells in the cone: those whose centre lies in it, and those the
// track itself crosses.
struct ConeCell {
    MapCell cell;
    bool days4To5 = false;  // only in the part of days 4 and 5
    bool operator==(const ConeCell&) const = default;
};
std::vector<ConeCell> ConeCells(const std::vector<LivePosition>& track, const ConeTable& table);
// The centre of a map cell (one degree square).
GeoPoint CellCentre(const MapCell& cell);

// --- For one place ---------------------------------------------------------------

struct ClosestApproach {
    double nauticalMiles = 0;
    double courseFromPlace = 0;  // degrees clockwise from north, from the place to the centre
    std::int64_t time = 0;
    int knots = 0;               // the forecast wind then, rounded
    std::string level;           // the level of the nearer forecast point
};
// Nothing when the storm has no forecast.
std::optional<ClosestApproach> ClosestApproachOf(const std::vector<LivePosition>& track, GeoPoint place);

// When winds of kRadiusWinds[wind] knots first reach the place: the first
// time its distance from the centre is within the radius of the quadrant it
// lies in. Nothing when they never do on this forecast.
std::optional<std::int64_t> FirstArrival(const std::vector<LivePosition>& track, GeoPoint place, std::size_t wind);

// --- Words -----------------------------------------------------------------------

// The hurricane center's mark for a forecast strength: D depression, S
// storm, H hurricane, M major hurricane, L a post-tropical or remnant low.
char StrengthMark(int knots, std::string_view level);
// "a major hurricane", "a hurricane", "a tropical storm", "a tropical
// depression", "a post-tropical cyclone", "a remnant low".
std::string StrengthWords(int knots, std::string_view level);

// The alert screen's block for the caller's place, each line at most
// kPlaceLineWidth characters, in miles and the sysop's local time:
//   "Closest: 62 miles ENE of you, Fri 1 AM CDT,"
//   "then a hurricane; inside the cone"
//   "Storm-force (39+ mph): from Thu 9 PM CDT"
//   "Hurricane-force (74+ mph): not on this forecast"
// A storm without a forecast gets one line saying so.
inline constexpr std::size_t kPlaceLineWidth = 47;
std::vector<std::string> PlaceForecastLines(const LiveStorm& storm, const ConeTable& table, GeoPoint place);
// The line under the alert level for a live storm.
inline constexpr std::string_view kAlertScaleNote = "Door's distance scale; official watches/warnings: the hurricane center.";

// The sixteen compass points, clockwise from north ("N", "NNE", ...): the
// order of the direction menu's points too.
inline constexpr std::array<std::string_view, 16> kCompassAbbreviations{
    "N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE", "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};

// "NNE": the compass point of a course in degrees from north.
std::string_view CompassPointOf(double course);

// A time in the sysop's local time and zone (from TZ or the system): "Thu 8 PM EDT",
// "Fri 2:30 AM CST" when not on the hour.
std::string LocalClockText(std::int64_t utcSeconds);

// The same without the zone, for a label on the map: "Thu 8PM", "Fri 2:30AM".
std::string LocalClockLabel(std::int64_t utcSeconds);

}  // namespace galeview::app::storms
