/*
 * Turns a storm's forecast positions into one track in time order and answers questions about it
 * for the map and for a single place. ForecastTrack builds the track, TrackAt interpolates the
 * storm's state between two positions, and WalkTrack steps along it for the closest approach, the
 * arrival of winds and the cells crossed. The cone is the track widened by a table of radii, with
 * hours counted from the track's first position. PlaceForecastLines joins these results into text
 * for the caller.
 */
#include "app/storms/forecast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>

#include "app/storms/storm_viewer.h"
#include "platform/files.h"

namespace galeview::app::storms {

namespace {

constexpr double kRadians = std::numbers::pi / 180;

// The map's extent in cells: rows 1 (40 N) to 21 (20 N), columns 1 (100 W) to 71 (30 W).
constexpr int kFirstRow = 1, kLastRow = 21, kFirstCol = 1, kLastCol = 71;

// Interpolates straight in degrees, not along a great circle; f = 0 gives a and f = 1 gives b.
GeoPoint Lerp(GeoPoint a, GeoPoint b, double f) { return {a.north + (b.north - a.north) * f, a.east + (b.east - a.east) * f}; }

// Hours run from the track's first position, not from the present moment. The track must not be
// empty.
double HoursFrom(const std::vector<LivePosition>& track, std::int64_t time) {
    return static_cast<double>(time - track.front().time) / 3600;
}

// Samples along one leg close enough for the door's purposes (about two
// nautical miles or five minutes apart, whichever is closer), at least 8.
int SamplesOf(const LivePosition& a, const LivePosition& b) {
    const double miles = GreatCircleNauticalMiles(GeoOf(a), GeoOf(b));
    const double minutes = static_cast<double>(b.time - a.time) / 60;
    // A leg of 60 nautical miles in 6 hours asks for 30 samples by distance and 72 by time, so it
    // gets 72, five minutes apart. The minimum of 8 also keeps the callers' division by this count
    // away from zero.
    return std::max(8, static_cast<int>(std::ceil(std::max(miles / 2, minutes / 5))));
}

// Every time along the track at the samples' spacing, with its state; stops when visit returns true.
template <typename Visit>
void WalkTrack(const std::vector<LivePosition>& track, Visit visit) {
    if (track.empty()) return;
    for (std::size_t i = 0; i + 1 < track.size(); ++i) {
        const int n = SamplesOf(track[i], track[i + 1]);
        // k stops short of n because the leg's end is the next leg's start; the track's last
        // position is visited after the loop.
        for (int k = 0; k < n; ++k) {
            // Multiplying before dividing keeps the steps even in whole seconds: 21600 * k / 72
            // moves 300 seconds at a time.
            const std::int64_t t = track[i].time + (track[i + 1].time - track[i].time) * k / n;
            // Dereferencing is sound because t lies between the first and last times of a
            // non-empty track whose times rise.
            if (visit(t, *TrackAt(track, t))) return;
        }
    }
    visit(track.back().time, *TrackAt(track, track.back().time));
}

bool IsLowLevel(std::string_view level) { return level == "EX" || level == "LO" || level == "WV" || level == "DB"; }

}  // namespace

GeoPoint GeoOf(const LivePosition& p) { return {p.latitudeTenths / 10.0, p.longitudeTenths / 10.0}; }
// Longitude is positive to the east in GeoPoint, so 75.5 west becomes -75.5.
GeoPoint GeoOfWestNorth(double west, double north) { return {north, -west}; }

double GreatCircleNauticalMiles(GeoPoint a, GeoPoint b) {
    // The haversine form: sound for short arcs too.
    const double dLat = (b.north - a.north) * kRadians, dLon = (b.east - a.east) * kRadians;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.north * kRadians) * std::cos(b.north * kRadians) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root slightly above 1 for points on opposite sides of the globe, and
    // asin would then give no number; min prevents that.
    return 2 * kEarthRadiusNauticalMiles * std::asin(std::min(1.0, std::sqrt(h)));
}

double InitialCourse(GeoPoint from, GeoPoint to) {
    const double p1 = from.north * kRadians, p2 = to.north * kRadians, dLon = (to.east - from.east) * kRadians;
    const double y = std::sin(dLon) * std::cos(p2);
    const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dLon);
    // atan2 gives -180 to 180, so due west comes out as -90 and becomes 270.
    double c = std::atan2(y, x) / kRadians;
    if (c < 0) c += 360;
    // A tiny negative angle plus 360 can round to exactly 360; it is folded to 0 so the result
    // stays below 360.
    return c >= 360 ? c - 360 : c;
}

std::vector<LivePosition> ForecastTrack(const LiveStorm& storm) {
    std::vector<LivePosition> track;
    if (storm.forecast.empty()) return track;
    // The track begins where the storm is: the forecast's own start if it has one, otherwise the
    // last observed position.
    if (storm.forecastStart) track.push_back(*storm.forecastStart);
    else if (!storm.observed.empty()) track.push_back(storm.observed.back());
    // Positions not later than the last one kept are dropped, so times rise strictly. With a start
    // at hour 6 and forecasts for 6 and 12, only 12 is added.
    for (const LivePosition& p : storm.forecast)
        if (track.empty() || p.time > track.back().time) track.push_back(p);
    return track;
}

std::optional<TrackState> TrackAt(const std::vector<LivePosition>& track, std::int64_t time) {
    // Nothing is extrapolated: a time before the first or after the last position has no state.
    if (track.empty() || time < track.front().time || time > track.back().time) return std::nullopt;
    std::size_t i = 0;
    while (i + 1 < track.size() && track[i + 1].time < time) ++i;
    const LivePosition& a = track[i];
    // A track of one position serves as both ends of its leg, and f is then 0.
    const LivePosition& b = i + 1 < track.size() ? track[i + 1] : track[i];
    const double f = b.time == a.time ? 0 : static_cast<double>(time - a.time) / static_cast<double>(b.time - a.time);
    TrackState s;
    s.at = Lerp(GeoOf(a), GeoOf(b), f);
    s.knots = a.windKnots + (b.windKnots - a.windKnots) * f;
    for (std::size_t w = 0; w < 3; ++w)
        for (std::size_t q = 0; q < 4; ++q) s.radii[w][q] = a.radii[w][q] + (b.radii[w][q] - a.radii[w][q]) * f;
    // The level cannot be blended, so the nearer end supplies it, the earlier one at the exact
    // middle. It is a view into the track's own string, so the state must not outlive the track.
    s.level = f <= 0.5 ? std::string_view(a.level) : std::string_view(b.level);
    return s;
}

// --- The cone ---------------------------------------------------------------------

const ConeTable& BuiltInConeTable() {
    static const ConeTable kTable{
        "2023",
        "US National Hurricane Center, Atlantic basin 2/3-probability circle radii for the 2023 season",
        {{12, 26}, {24, 39}, {36, 53}, {48, 67}, {60, 81}, {72, 99}, {96, 145}, {120, 205}}};
    return kTable;
}

// One malformed line refuses the whole table, so a partly read one is never returned.
std::optional<ConeTable> ParseConeTable(std::string_view text) {
    ConeTable t;
    for (const std::string& raw : TextFileLines(text)) {
        std::string_view line = raw;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;
        for (unsigned char c : line)
            if (c < 0x20 || c > 0x7e) return std::nullopt;  // text only: it is printed on callers' screens
        for (std::string_view key : {std::string_view("SEASON "), std::string_view("SOURCE ")}) {
            // The second letter tells the two keys apart, E in SEASON and O in SOURCE. Emptying
            // the line afterwards marks it as handled, and the test after the loop skips it.
            if (line.rfind(key, 0) == 0) {
                (key[1] == 'E' ? t.season : t.source) = std::string(line.substr(key.size()));
                line = {};
            }
        }
        if (line.empty()) continue;
        int hour = 0, miles = 0;
        char extra = 0;
        // The trailing %c catches leftovers: "12 26" yields two values and passes, while "12 26 x"
        // yields three and is refused.
        if (std::sscanf(std::string(line).c_str(), "%d %d %c", &hour, &miles, &extra) != 2) return std::nullopt;
        if (hour <= 0 || hour > 240 || miles < 1 || miles > 999) return std::nullopt;
        // Hours must rise strictly, since ConeRadiusAt divides by the gap between neighbouring
        // hours.
        if (!t.radii.empty() && hour <= t.radii.back().hour) return std::nullopt;
        t.radii.push_back({hour, miles});
    }
    // A season and at least one radius are required; the source may be left out.
    if (t.radii.empty() || t.season.empty()) return std::nullopt;
    return t;
}

// A table that cannot be found, read or parsed is replaced by the built-in one, so the caller gets
// a table in each case.
ConeTable ReadConeTable(const std::filesystem::path& dir) {
    const auto path = platform::ResolveCaseInsensitive(dir, kConeTableFile);
    if (path) {
        if (const auto text = platform::ReadWholeFile(*path, 64 * 1024))
            if (auto t = ParseConeTable(*text)) return *t;
    }
    return BuiltInConeTable();
}

std::optional<double> ConeRadiusAt(const ConeTable& table, double hours) {
    if (table.radii.empty() || hours < 0 || hours > table.radii.back().hour) return std::nullopt;
    double h0 = 0, r0 = 0;
    for (const ConeRadius& r : table.radii) {
        // Interpolates between neighbouring entries, starting from radius 0 at hour 0. In the
        // built-in table hour 18 lies midway between 26 and 39, which gives 32.5; hour 6 gives 13.
        if (hours <= r.hour) return r0 + (r.nauticalMiles - r0) * (hours - h0) / (r.hour - h0);
        h0 = r.hour, r0 = r.nauticalMiles;
    }
    return r0;
}

ConePart ConePartAt(const std::vector<LivePosition>& track, const ConeTable& table, GeoPoint place) {
    ConePart part = ConePart::kOutside;
    if (track.empty() || table.radii.empty()) return part;
    const double widest = table.radii.back().nauticalMiles;
    for (std::size_t i = 0; i + 1 < track.size(); ++i) {
        const LivePosition &a = track[i], &b = track[i + 1];
        if (!ConeRadiusAt(table, HoursFrom(track, a.time))) break;  // past the table's last hour
        // A leg too far from the place to reach it is passed over whole.
        const double leg = GreatCircleNauticalMiles(GeoOf(a), GeoOf(b));
        // The last radius is taken as the widest, so radii must not shrink with the hours. With a
        // leg of 60 and a widest radius of 205, a place more than 265 from the leg's start is
        // skipped.
        if (GreatCircleNauticalMiles(GeoOf(a), place) > leg + widest) continue;
        const int n = SamplesOf(a, b);
        for (int k = 0; k <= n; ++k) {
            const double f = static_cast<double>(k) / n;
            const double hours = HoursFrom(track, a.time) + f * static_cast<double>(b.time - a.time) / 3600;
            const auto r = ConeRadiusAt(table, hours);
            // This leaves only the samples of this leg; the check at the top of the outer loop
            // then ends the walk.
            if (!r) break;
            if (GreatCircleNauticalMiles(Lerp(GeoOf(a), GeoOf(b), f), place) <= *r) {
                // A hit in the early part settles the answer at once, while a later one is only
                // remembered.
                if (hours <= kDays1To3Hours) return ConePart::kDays1To3;
                part = ConePart::kDays4To5;
            }
        }
    }
    return part;
}

// Row 1, column 1 gives 39.5 N, 99.5 W, half a degree inside the map's corner.
GeoPoint CellCentre(const MapCell& cell) { return GeoOfWestNorth(100.5 - cell.col, 40.5 - cell.row); }

std::vector<ConeCell> ConeCells(const std::vector<LivePosition>& track, const ConeTable& table) {
    std::vector<ConeCell> cells;
    if (track.size() < 2) return cells;
    // The cells the track crosses, each with the earliest hour it is there.
    std::vector<std::pair<MapCell, double>> crossed;
    WalkTrack(track, [&](std::int64_t t, const TrackState& s) {
        const double hours = HoursFrom(track, t);
        // Returning true ends the walk once the table has no radius for the hour.
        if (!ConeRadiusAt(table, hours)) return true;
        // MapCellOf takes degrees west, hence the changed sign.
        const MapCell c = MapCellOf(static_cast<float>(-s.at.east), static_cast<float>(s.at.north));
        // The walk runs forward in time, so keeping only the first visit to a cell keeps its
        // earliest hour.
        if (std::none_of(crossed.begin(), crossed.end(), [&](const auto& e) { return e.first == c; }))
            crossed.emplace_back(c, hours);
        return false;
    });
    for (int row = kFirstRow; row <= kLastRow; ++row) {
        for (int col = kFirstCol; col <= kLastCol; ++col) {
            const MapCell cell{static_cast<std::int16_t>(row), static_cast<std::int16_t>(col)};
            ConePart part = ConePartAt(track, table, CellCentre(cell));
            const auto on = std::find_if(crossed.begin(), crossed.end(), [&](const auto& e) { return e.first == cell; });
            // The cone is very narrow near its start and can miss the cells' centres, so a cell
            // the track crosses counts as inside anyway. Its hour can raise the part found from
            // the centre but never lower it.
            if (on != crossed.end() && part != ConePart::kDays1To3)
                part = on->second <= kDays1To3Hours ? ConePart::kDays1To3 : ConePart::kDays4To5;
            if (part != ConePart::kOutside) cells.push_back({cell, part == ConePart::kDays4To5});
        }
    }
    return cells;
}

// --- For one place -------------------------------------------------------------------

std::optional<ClosestApproach> ClosestApproachOf(const std::vector<LivePosition>& track, GeoPoint place) {
    std::optional<ClosestApproach> best;
    WalkTrack(track, [&](std::int64_t t, const TrackState& s) {
        const double d = GreatCircleNauticalMiles(place, s.at);
        // The strict comparison keeps the earliest of equally near samples. An empty track visits
        // nothing and leaves best unset.
        if (!best || d < best->nauticalMiles) {
            best = ClosestApproach{d, InitialCourse(place, s.at), t, static_cast<int>(std::lround(s.knots)),
                                   std::string(s.level)};
        }
        return false;
    });
    return best;
}

std::optional<std::int64_t> FirstArrival(const std::vector<LivePosition>& track, GeoPoint place, std::size_t wind) {
    std::optional<std::int64_t> when;
    if (wind >= kRadiusWinds.size()) return when;
    WalkTrack(track, [&](std::int64_t t, const TrackState& s) {
        // The quadrant of the storm the place lies in: NE, SE, SW, NW clockwise.
        const auto quadrant = static_cast<std::size_t>(InitialCourse(s.at, place) / 90) % 4;
        // The course runs from the storm to the place: 200 degrees / 90 gives index 2, the
        // south-west quadrant. A radius of 0 means no such wind there, so it must not match even a
        // place at the very centre.
        const double reach = s.radii[wind][quadrant];
        if (reach > 0 && GreatCircleNauticalMiles(s.at, place) <= reach) when = t;
        return when.has_value();
    });
    return when;
}

// --- Words ---------------------------------------------------------------------------

char StrengthMark(int knots, std::string_view level) {
    // The level is tested before the wind, so a low with 70 knots is marked L, not H.
    if (IsLowLevel(level)) return 'L';
    if (knots >= 96) return 'M';
    if (knots >= 64) return 'H';
    if (knots >= 34) return 'S';
    return 'D';
}

std::string StrengthWords(int knots, std::string_view level) {
    // Must precede the IsLowLevel test, which also accepts "EX" and would call it a remnant low.
    if (level == "EX") return "a post-tropical cyclone";
    if (IsLowLevel(level)) return "a remnant low";
    switch (StrengthMark(knots, level)) {
        case 'M': return "a major hurricane";
        case 'H': return "a hurricane";
        case 'S': return "a tropical storm";
        default: return "a tropical depression";
    }
}

std::string_view CompassPointOf(double course) {
    return kCompassAbbreviations[CompassSector(course)];
}

std::vector<std::string> PlaceForecastLines(const LiveStorm& storm, const ConeTable& table, GeoPoint place) {
    const std::vector<LivePosition> track = ForecastTrack(storm);
    const auto close = ClosestApproachOf(track, place);
    if (!close) return {"No official forecast for this storm yet."};
    // Times to the nearest hour: the forecast says no more.
    auto when = [](std::int64_t t) { return LocalClockText((t + 1800) / 3600 * 3600); };
    const long miles = std::lround(close->nauticalMiles * kStatuteMilesPerNauticalMile);
    std::vector<std::string> lines;
    lines.push_back("Closest: " + std::to_string(miles) + (miles == 1 ? " mile " : " miles ") +
                    std::string(CompassPointOf(close->courseFromPlace)) + " of you, " + when(close->time) + ",");
    const ConePart part = ConePartAt(track, table, place);
    lines.push_back("then " + StrengthWords(close->knots, close->level) +
                    (part == ConePart::kOutside ? "; outside the cone" : "; inside the cone"));
    // The numbers are indexes into the storm's three wind radii; the middle one is not reported
    // here.
    const std::pair<std::size_t, std::string_view> winds[] = {{0, "Storm-force (39+ mph): "}, {2, "Hurricane-force (74+ mph): "}};
    for (const auto& [wind, label] : winds) {
        const auto first = FirstArrival(track, place, wind);
        lines.push_back(std::string(label) + (first ? "from " + when(*first) : std::string("not on this forecast")));
    }
    // Cut last, when the lines are complete, so that none is wider than kPlaceLineWidth.
    for (std::string& l : lines)
        if (l.size() > kPlaceLineWidth) l.resize(kPlaceLineWidth);
    return lines;
}

std::string LocalClockText(std::int64_t utcSeconds) {
    const auto t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
#if defined(_WIN32)
    if (localtime_s(&local, &t) != 0) return {};
#else
    if (!localtime_r(&t, &local)) return {};
#endif
    // The day's name from the door's own table: the C library's follows the locale.
    static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* day = kDays[static_cast<std::size_t>(local.tm_wday % 7)];
    char zone[64] = {};
    std::strftime(zone, sizeof zone, "%Z", &local);
    // A zone given in words ("Eastern Daylight Time") is shown by its
    // initials; only printable ASCII reaches the caller's screen.
    std::string z;
    for (const char c : std::string_view(zone))
        if (c >= 0x20 && c <= 0x7e) z += c;
    if (z.find(' ') != std::string::npos) {
        std::string initials;
        bool start = true;
        for (char c : z) {
            // Only a character that follows a space, or the very first, is taken.
            if (start && c != ' ') initials += c;
            start = c == ' ';
        }
        z = initials;
    }
    // Hours 0 and 12 both read as 12, and 20 becomes 8.
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char buf[96];
    // Minutes appear only when there are any: "Thu 8 PM", but "Thu 8:05 PM".
    if (local.tm_min == 0) std::snprintf(buf, sizeof buf, "%s %d %s", day, hour12, local.tm_hour < 12 ? "AM" : "PM");
    else std::snprintf(buf, sizeof buf, "%s %d:%02d %s", day, hour12, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
    std::string out = buf;
    if (!z.empty()) out += " " + z;
    return out;
}

std::string LocalClockLabel(std::int64_t utcSeconds) {
    // "Thu 8 PM EDT" -> "Thu 8PM"
    const std::string full = LocalClockText(utcSeconds);
    const std::size_t meridiem = full.find(" AM") != std::string::npos ? full.find(" AM") : full.find(" PM");
    // An empty text from a failed time conversion is passed back unchanged.
    if (meridiem == std::string::npos) return full;
    return full.substr(0, meridiem) + full.substr(meridiem + 1, 2);
}

}  // namespace galeview::app::storms
