/*
 * Turns answers and positions into the numbers and words a tracked storm is made of. The screens
 * pass raw answers to the checking functions and act on the verdict, storing each accepted value
 * in the TrackedStorm; once positions and wind are in place, ClassifyAndLocate derives the rest.
 * Longitudes are positive degrees west throughout, which is why a larger one means further west.
 * Nothing here keeps state between calls; the tables are constant.
 */
#include "app/storms/storm.h"

#include <cmath>

#include "base/numbers.h"

namespace galeview::app::storms {

using base::ReadNumber;
using base::ToInt16Clamped;
using base::ToReal32;

// Subtracting from 41 and 101 makes the grid start at 1: 40 N falls in row 1 and 100 W in column
// 1. For 85.60 W, 34.54 N the differences are 15.4 and 6.46, giving row 6, column 15. Answers
// within the question ranges stay inside rows 1 to 21 and columns 1 to 71.
MapCell MapCellOf(float longitude, float latitude) {
    return MapCell{ToInt16Clamped(std::floor(41.0 - static_cast<double>(latitude))),
                   ToInt16Clamped(std::floor(101.0 - static_cast<double>(longitude)))};
}

const std::array<std::string_view, 6> kEntryIntro = {
    "        Here you will be able to track a Hurricane in the Atlantic Ocean or",
    " the Gulf of Mexico.  You need to know the current Longitude and Latitude",
    " of the Storm as well as your own Longitude and Latitude.  You can press ",
    " [ENTER] alone on the questions listed below to abort to the main menu.  If ",
    " you don't know the Longitude or Latitude listen to WeatherRadio and consult",
    " a map for your location.",
};

// The hints say "greater than 30 ... less than 100", but the ends themselves
// have always been accepted.
const std::array<PositionQuestion, 4> kPositionQuestions = {{
    {false, " Your Longitude must be greater than 30 degrees but less than 100 degrees",
     " Input must be in the form of ##.## .  For example, 85.60", " What is YOUR Longitude      :", 30, 100},
    {true, " Your Latitude must be greater than 20 degrees but less than 40 degrees",
     " Input must be in the form of ##.## .  For example, 34.54", " What is YOUR Latitude       :", 20, 40},
    {true, " Storm's Longitude must be greater than 30 degrees but less than 100 degrees.",
     " Input must be in the form of ##.## .  For example, 85.60", " What is the STORM Longitude :", 30, 100},
    {true, " Storm's Latitude must be greater than 20 degrees but less than 40 degrees.",
     " Input must be in the form of ##.## .  For example, 34.54", " What is the STORM Latitude  :", 20, 40},
}};

PositionAnswer CheckPositionAnswer(const PositionQuestion& q, std::string_view answer) {
    if (answer.empty()) return {AnswerVerdict::kBackToMenu, 0};
    // Checking after the conversion would let 100.000001 through, since it rounds to exactly 100
    // as a 32-bit real.
    const double v = ReadNumber(answer);  // checked in full precision, then stored
    if (v < q.lowest || v > q.highest) return {AnswerVerdict::kAskAgain, 0};
    return {AnswerVerdict::kAccepted, ToReal32(v)};
}

std::int16_t WindSpeedFromAnswer(std::string_view answer) { return ToInt16Clamped(ReadNumber(answer)); }

// Rows must stay in rising order of windBelow, because the first match wins. The last bound,
// 32768, is above every 16-bit wind, so the search always ends on a row.
const std::array<StormClassRow, 4> kStormClasses = {{
    {20, kTropicalWave, 240},        // three horizontal bars
    {40, kTropicalDepression, 233},  // capital theta
    {74, kTropicalStorm, 15},        // sun with rays
    {32768, kHurricane, 21},         // section sign
}};

const StormClassRow& StormClassRowOf(std::int16_t windSpeed) {
    // 39 passes over the first row and stops at the depression; 40 is not below 40 and goes on to
    // the tropical storm. Negative winds end in the first row.
    for (const auto& row : kStormClasses)
        if (windSpeed < row.windBelow) return row;
    return kStormClasses.back();
}

std::string_view StormClassOf(std::int16_t windSpeed) { return StormClassRowOf(windSpeed).name; }

// The rows run clockwise from north, so a row's index equals the CompassSector of its course: 45
// degrees gives 2, the NORTHEAST row.
const std::array<DirectionRow, 16> kDirections = {{
    {"1", "[{1{] NORTH", "NORTH"},
    {"2", "[{2{] NORTH NORTH EAST", "NORTHNORTHEAST"},
    {"3", "[{3{] NORTH EAST", "NORTHEAST"},
    {"4", "[{4{] EAST NORTH EAST", "EASTNORTHEAST"},
    {"5", "[{5{] EAST", "EAST"},
    {"6", "[{6{] EAST SOUTH EAST", "EASTSOUTHEAST"},
    {"7", "[{7{] SOUTHEAST", "SOUTHEAST"},
    {"8", "[{8{] SOUTH SOUTH EAST", "SOUTHSOUTHEAST"},
    {"9", "[{9{] SOUTH", "SOUTH"},
    {"10", "[{10{] SOUTH SOUTH WEST", "SOUTHSOUTHWEST"},
    {"11", "[{11{] SOUTHWEST", "SOUTHWEST"},
    {"12", "[{12{] WEST SOUTH WEST", "WESTSOUTHWEST"},
    {"13", "[{13{] WEST", "WEST"},
    {"14", "[{14{] WEST NORTH WEST", "WESTNORTHWEST"},
    {"15", "[{15{] NORTHWEST", "NORTHWEST"},
    {"16", "[{16{] NORTH NORTH WEST", "NORTHNORTHWEST"},
}};

// Rounding centres each sector on its point, so north takes in courses on both sides of 0. The
// modulo closes the circle: 350 / 22.5 is 15.56, rounds to 16 and becomes 0.
std::size_t CompassSector(double course) { return static_cast<std::size_t>(std::lround(course / 22.5)) % 16; }

DirectionAnswer CheckDirectionAnswer(std::string_view answer) {
    if (answer.empty()) return {AnswerVerdict::kBackToMenu, {}};
    // The key is compared as text, not as a number, so "01" is refused although "1" is accepted.
    for (const auto& row : kDirections)
        if (answer == row.key) return {AnswerVerdict::kAccepted, row.compassPoint};
    return {AnswerVerdict::kAskAgain, {}};
}

std::string_view RelativePositionOf(float callerLongitude, float callerLatitude, float stormLongitude,
                                    float stormLatitude) {
    // Indexed by [longitude comparison][latitude comparison], each -1 (storm
    // less), 0 (equal) or +1 (storm greater), shifted to 0..2.
    static constexpr std::string_view table[3][3] = {
        {kSouthOfEast, kDueEast, kNorthOfEast},
        {kDueSouth, kDirectlyOverhead, kDueNorth},
        {kSouthOfWest, kDueWest, kNorthOfWest},
    };
    // For a caller at 80 W, 30 N and a storm at 85 W, 25 N, longitude gives 2 and latitude 0,
    // which picks "South Of West".
    auto cmp = [](float storm, float caller) { return storm < caller ? 0 : storm == caller ? 1 : 2; };
    return table[cmp(stormLongitude, callerLongitude)][cmp(stormLatitude, callerLatitude)];
}

std::string_view RelativePositionByBearing(float callerLongitude, float callerLatitude, float stormLongitude,
                                           float stormLatitude, float bearingAngle) {
    // Without this, equal positions would get course 0 below and read as "Due North".
    if (callerLongitude == stormLongitude && callerLatitude == stormLatitude) return kDirectlyOverhead;
    // Degrees clockwise from north. The angle is measured from the east-west
    // line; a larger longitude lies further west.
    const double a = static_cast<double>(bearingAngle);
    // The bearing angle has no sign, so the quadrant has to come from comparing the positions
    // again. A storm to the southwest with an angle of 80 gets course 270 - 80 = 190, sector 8,
    // "Due South".
    const bool west = stormLongitude > callerLongitude, south = stormLatitude < callerLatitude;
    double course = 0;
    if (stormLongitude == callerLongitude) course = south ? 180 : 0;
    else if (west) course = south ? 270 - a : 270 + a;
    else course = south ? 90 + a : 90 - a;
    // The sixteen points clockwise from north, each 22.5 degrees wide.
    static constexpr std::string_view kBySector[16] = {
        kDueNorth,    kNorthOfEast, kNorthOfEast, kNorthOfEast, kDueEast,     kSouthOfEast, kSouthOfEast, kSouthOfEast,
        kDueSouth,    kSouthOfWest, kSouthOfWest, kSouthOfWest, kDueWest,     kNorthOfWest, kNorthOfWest, kNorthOfWest,
    };
    return kBySector[CompassSector(course)];
}

DistanceBearing DistanceAndBearing(float callerLongitude, float callerLatitude, float stormLongitude,
                                   float stormLatitude) {
    // Degrees per radian and miles per degree of arc, at 32-bit precision.
    const double K = static_cast<double>(57.29578f);
    const double milesPerDegree = 69.5;
    auto d = [](float f) { return static_cast<double>(f); };

    DistanceBearing out;
    const float dlon = ToReal32(std::fabs(d(callerLongitude) - d(stormLongitude)));
    const float colatC = ToReal32(90.0 - d(callerLatitude));
    const float colatS = ToReal32(90.0 - d(stormLatitude));
    // Cosine of the arc between the two points, worked from their distances to the pole
    // (colatitudes).
    const float c = ToReal32(std::cos(d(colatS) / K) * std::cos(d(colatC) / K) +
                             std::sin(d(colatS) / K) * std::sin(d(colatC) / K) * std::cos(d(dlon) / K));
    // Equal or very close positions can round the cosine to 1 or beyond, which would lead to a
    // division by zero or the root of a negative number below. Distance and bearing then both stay
    // 0.
    if (d(c) * d(c) >= 1) return out;
    // Arc cosine written with atan, which holds only while c is positive; it is for positions
    // within the ranges of kPositionQuestions.
    const float arc = ToReal32(std::atan(std::sqrt(1 - d(c) * d(c)) / d(c)));
    out.distance = ToReal32(d(arc) * K * milesPerDegree);
    // Equal latitudes count as exactly east or west, so the bearing stays 0. The distance is
    // already set and is kept.
    if (stormLatitude == callerLatitude) return out;
    const float s = ToReal32(std::sin(d(colatS) / K) * std::sin(d(dlon) / K) / std::sin(d(arc)));
    // A sine of 1 means a right angle from north, so the bearing of 0 already in out is the
    // matching result, and the division by zero below is avoided.
    if (d(s) * d(s) >= 1) return out;
    const float a = ToReal32(std::atan(d(s) / std::sqrt(1 - d(s) * d(s))) * K);
    // The law of sines gives the angle from the north-south line; this turns it into one from the
    // east-west line. With equal longitudes s is 0, so the bearing is 90.
    out.bearing = ToReal32(90.0 - d(a));
    return out;
}

// Overwrites StormClass and RelativePosition, so a live storm's own wording has to be applied
// after this call; that step also reads the BearingAngle set here.
void ClassifyAndLocate(TrackedStorm& storm) {
    storm.StormClass = std::string(StormClassOf(storm.WindSpeed));
    storm.RelativePosition = std::string(RelativePositionOf(storm.CallerLongitude, storm.CallerLatitude,
                                                            storm.StormLongitude, storm.StormLatitude));
    const DistanceBearing db =
        DistanceAndBearing(storm.CallerLongitude, storm.CallerLatitude, storm.StormLongitude, storm.StormLatitude);
    storm.Distance = db.distance;
    storm.BearingAngle = db.bearing;
}

}  // namespace galeview::app::storms
