// The tracked storm and what the storm entry works out from the caller's
// answers: map cells, storm class, relative position, great-circle distance
// and bearing angle. Pure functions over plain values; the question-and-answer
// screens sit on top of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace galeview::app::storms {

// Class texts, exactly as they are printed (the wave keeps its leading blank).
inline constexpr std::string_view kTropicalWave = " Tropical Wave";
inline constexpr std::string_view kTropicalDepression = "Tropical Depression";
inline constexpr std::string_view kTropicalStorm = "Tropical Storm";
inline constexpr std::string_view kHurricane = "Hurricane";

// Relative-position texts: where the storm lies as seen from the caller.
inline constexpr std::string_view kDueWest = "Due West";
inline constexpr std::string_view kNorthOfWest = "North Of West";
inline constexpr std::string_view kDueNorth = "Due North";
inline constexpr std::string_view kNorthOfEast = "North Of East";
inline constexpr std::string_view kDueEast = "Due East";
inline constexpr std::string_view kSouthOfEast = "South Of East";
inline constexpr std::string_view kDueSouth = "Due South";
inline constexpr std::string_view kSouthOfWest = "South Of West";
// A storm exactly at the caller's position.
inline constexpr std::string_view kDirectlyOverhead = "Directly Overhead";

// A cell of the map screen: row 1 is the north edge, column 1 the west edge.
struct MapCell {
    std::int16_t row = 0;
    std::int16_t col = 0;
    bool operator==(const MapCell&) const = default;
};

// The one storm entry of the session. Longitudes are degrees west as
// positive numbers, latitudes degrees north. Starts empty (texts empty,
// numbers 0); an entry fills it field by field and one left early keeps
// what it had filled.
struct TrackedStorm {
    float CallerLongitude = 0;
    float CallerLatitude = 0;
    MapCell CallerCell;
    float StormLongitude = 0;
    float StormLatitude = 0;
    MapCell StormCell;
    std::string StormName;
    std::int16_t WindSpeed = 0;
    std::string StormClass;
    std::string CompassPoint;
    std::string RelativePosition;
    float Distance = 0;      // miles along the great circle
    float BearingAngle = 0;  // degrees from the east-west line, 0 to 90
    std::string AlertLevel;
    bool operator==(const TrackedStorm&) const = default;
};

// --- Map cells -------------------------------------------------------------

// The map is a one-degree grid: row = floor(41 - latitude), column =
// floor(101 - longitude), rounded down (not towards zero) into 16 bits.
MapCell MapCellOf(float longitude, float latitude);

// --- The entry's texts and questions --------------------------------------

// The six introduction lines (colour 3), each followed by a line break.
extern const std::array<std::string_view, 6> kEntryIntro;

// One of the four position questions, in the order they are asked.
struct PositionQuestion {
    bool clearsFirst;          // ClearScreen(0) before the hints, also on every repeat
    std::string_view hint1;    // hint lines: colour 11, each with a line break
    std::string_view hint2;
    std::string_view prompt;   // colour 14, no line break
    double lowest;             // accepted range, both ends included
    double highest;
};
// Caller longitude, caller latitude, storm longitude, storm latitude.
extern const std::array<PositionQuestion, 4> kPositionQuestions;

inline constexpr std::string_view kNamePrompt = " What is the NAME or DESIGNATION of the Storm: ";
inline constexpr std::string_view kWindPrompt = " What is the Wind Speed of the Storm : ";
inline constexpr std::string_view kDirectionTitle = "  Select the direction the Storm is Travelling:";

// What an answer to a question means for the entry.
enum class AnswerVerdict {
    kBackToMenu,  // empty answer: leave the entry at once
    kAskAgain,    // refused: the same question again
    kAccepted,
};

struct PositionAnswer {
    AnswerVerdict verdict = AnswerVerdict::kAskAgain;
    float value = 0;  // the accepted number, stored as a 32-bit real
};
// Reads an answer to a position question: the leading number, range-checked
// before it is stored.
PositionAnswer CheckPositionAnswer(const PositionQuestion& q, std::string_view answer);

// The wind speed from its answer: the leading number rounded half to even.
// Values beyond the 16-bit range are held at its ends.
std::int16_t WindSpeedFromAnswer(std::string_view answer);

// --- Classification ----------------------------------------------------------

// One storm class: the wind speeds below `windBelow` that no earlier row
// takes, its text and the code page 437 byte of its map symbol.
struct StormClassRow {
    int windBelow;
    std::string_view name;
    unsigned char symbol;
};
// Tropical wave, depression, storm, hurricane. A wind of exactly 20 is a
// depression and exactly 74 a hurricane, for the class and symbol alike.
extern const std::array<StormClassRow, 4> kStormClasses;

const StormClassRow& StormClassRowOf(std::int16_t windSpeed);
std::string_view StormClassOf(std::int16_t windSpeed);

// --- Direction of travel ----------------------------------------------------

struct DirectionRow {
    std::string_view key;           // the answer that selects it
    std::string_view menuLine;      // colour markup, printed in colour 3
    std::string_view compassPoint;  // stored in the tracked storm
};
extern const std::array<DirectionRow, 16> kDirections;
// Which of the sixteen compass points (0 north, then clockwise, each 22.5
// degrees wide) a course in degrees clockwise from north falls in.
std::size_t CompassSector(double course);

struct DirectionAnswer {
    AnswerVerdict verdict = AnswerVerdict::kAskAgain;
    std::string_view compassPoint;
};
// Empty: back to the menu; "1" to "16" exactly: that compass point; anything
// else is refused so the question is asked again.
DirectionAnswer CheckDirectionAnswer(std::string_view answer);

// --- Where the storm lies ----------------------------------------------------

// Compares the stored positions exactly; a larger longitude lies further west.
std::string_view RelativePositionOf(float callerLongitude, float callerLatitude, float stormLongitude,
                                    float stormLatitude);

// The same eight words (and kDirectlyOverhead) from the direction the
// bearing angle gives in its quadrant: the compass point, one of sixteen,
// the storm lies in from the caller; north is "Due North", the three points
// between north and east "North Of East", and so on round. A storm a little
// west of due south is "Due South" here, where the exact comparisons call
// it "South Of West".
std::string_view RelativePositionByBearing(float callerLongitude, float callerLatitude, float stormLongitude,
                                           float stormLatitude, float bearingAngle);

struct DistanceBearing {
    float distance = 0;  // miles
    float bearing = 0;   // degrees
};
// Spherical law of cosines for the arc, law of sines for the angle, each
// intermediate stored as a 32-bit real where it is computed (the
// coarse cosine is why positions under a mile apart read as 0 miles).
DistanceBearing DistanceAndBearing(float callerLongitude, float callerLatitude, float stormLongitude,
                                   float stormLatitude);

// Fills class, relative position, distance and bearing from the fields the
// answers gave (positions, cells and wind speed).
void ClassifyAndLocate(TrackedStorm& storm);

}  // namespace galeview::app::storms
