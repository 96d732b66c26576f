// The storm entry's computations: answers, map cells, class, relative
// position, distance and bearing.
#include <gtest/gtest.h>

#include <cmath>

#include "app/storms/storm.h"
#include "base/numbers.h"

using namespace galeview::app::storms;
using galeview::base::NumberText;

// Both ranges include their ends, 30 to 100 for longitude and 20 to 40 for latitude. A number is
// read from the front of the answer and the text after it is ignored, so "85.6 west" passes while
// "west 85.6" is asked again. Only an empty answer goes back to the menu; a single blank does not.
TEST(StormEntry, PositionAnswers) {
    const PositionQuestion& lon = kPositionQuestions[0];
    const PositionQuestion& lat = kPositionQuestions[1];
    struct Case { const PositionQuestion* q; const char* answer; AnswerVerdict verdict; float value; } cases[] = {
        {&lon, "", AnswerVerdict::kBackToMenu, 0},
        {&lon, "30", AnswerVerdict::kAccepted, 30},
        {&lon, "100", AnswerVerdict::kAccepted, 100},
        {&lon, "29.99", AnswerVerdict::kAskAgain, 0},
        {&lon, "100.01", AnswerVerdict::kAskAgain, 0},
        {&lon, "100.0000001", AnswerVerdict::kAskAgain, 0},  // checked before it is stored
        {&lon, "85.6 west", AnswerVerdict::kAccepted, 85.6f},
        {&lon, "west 85.6", AnswerVerdict::kAskAgain, 0},
        {&lon, " ", AnswerVerdict::kAskAgain, 0},
        {&lon, "-1", AnswerVerdict::kAskAgain, 0},  // the time-out answer
        {&lat, "20", AnswerVerdict::kAccepted, 20},
        {&lat, "40", AnswerVerdict::kAccepted, 40},
        {&lat, "40.5", AnswerVerdict::kAskAgain, 0},
    };
    for (const auto& c : cases) {
        PositionAnswer a = CheckPositionAnswer(*c.q, c.answer);
        EXPECT_EQ(a.verdict, c.verdict) << '"' << c.answer << '"';
        // The value means something only with an accepted verdict, so the 0 in the other rows is a
        // filler and is not compared.
        if (c.verdict == AnswerVerdict::kAccepted) {
            EXPECT_EQ(a.value, c.value) << c.answer;
        }
    }
    EXPECT_FALSE(kPositionQuestions[0].clearsFirst);
    EXPECT_TRUE(kPositionQuestions[3].clearsFirst);
}

TEST(StormEntry, MapCellsRoundDown) {
    struct Case { float lon, lat; MapCell cell; } cases[] = {
        {100, 40, {1, 1}},   {99.5f, 39.4f, {1, 1}}, {100, 39, {2, 1}},
        {85.6f, 34.54f, {6, 15}}, {80, 25, {16, 21}}, {30, 20, {21, 71}},
    };
    for (const auto& c : cases) EXPECT_EQ(MapCellOf(c.lon, c.lat), c.cell) << c.lon << "," << c.lat;
}

// Halves round to the even neighbour: 19.5 gives 20, 38.5 gives 38 and 39.5 gives 40. Answers
// beyond 16 bits stop at 32767 or -32768 instead of wrapping, which would turn a huge wind into a
// wrong class. An empty answer counts as 0, and negative speeds fall in the lowest class.
TEST(StormEntry, WindSpeedAndClass) {
    struct Case { const char* answer; int wind; std::string_view cls; unsigned char symbol; } cases[] = {
        {"", 0, kTropicalWave, 240},
        {"0", 0, kTropicalWave, 240},
        {"-5", -5, kTropicalWave, 240},
        {"-1", -1, kTropicalWave, 240},
        {"19.5", 20, kTropicalDepression, 233},
        {"20", 20, kTropicalDepression, 233},
        {"38.5", 38, kTropicalDepression, 233},
        {"39.5", 40, kTropicalStorm, 15},
        {"73", 73, kTropicalStorm, 15},
        {"74", 74, kHurricane, 21},
        {"75 mph", 75, kHurricane, 21},
        {"99999", 32767, kHurricane, 21},
        {"-99999", -32768, kTropicalWave, 240},
    };
    for (const auto& c : cases) {
        const std::int16_t w = WindSpeedFromAnswer(c.answer);
        EXPECT_EQ(w, c.wind) << '"' << c.answer << '"';
        // The class is taken from the rounded speed, not from the typed answer, so 19.5 already
        // counts as a depression, whose range starts at 20.
        EXPECT_EQ(StormClassOf(w), c.cls) << c.answer;
        EXPECT_EQ(StormClassRowOf(w).symbol, c.symbol) << c.answer;
    }
}

// An answer has to match a key's text exactly. "01" and " 1" are refused although both read as the
// number 1.
TEST(StormEntry, DirectionAnswers) {
    EXPECT_EQ(CheckDirectionAnswer("").verdict, AnswerVerdict::kBackToMenu);
    EXPECT_EQ(CheckDirectionAnswer("1").compassPoint, "NORTH");
    EXPECT_EQ(CheckDirectionAnswer("10").compassPoint, "SOUTHSOUTHWEST");
    EXPECT_EQ(CheckDirectionAnswer("16").compassPoint, "NORTHNORTHWEST");
    for (const char* refused : {"01", "0", "17", " 1", "-1", "N", "UP"})
        EXPECT_EQ(CheckDirectionAnswer(refused).verdict, AnswerVerdict::kAskAgain) << refused;
    // The keys run from 1 in table order without leading zeros, so the entry at index 9 answers to
    // "10".
    for (std::size_t i = 0; i < kDirections.size(); ++i)
        EXPECT_EQ(kDirections[i].key, std::to_string(i + 1));
}

TEST(StormEntry, RelativePositionInEveryDirection) {
    const float lon = 85.6f, lat = 34.54f;
    struct Case { float stormLon, stormLat; std::string_view text; } cases[] = {
        {90, lat, kDueWest},   {90, 36, kNorthOfWest}, {lon, 36, kDueNorth}, {80, 36, kNorthOfEast},
        {80, lat, kDueEast},   {80, 25, kSouthOfEast}, {lon, 25, kDueSouth}, {90, 25, kSouthOfWest},
        {lon, lat, kDirectlyOverhead},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RelativePositionOf(lon, lat, c.stormLon, c.stormLat), c.text) << c.stormLon << "," << c.stormLat;
}

// A live storm's relative position from its bearing: a storm placed 4
// degrees from Tampa along the middle of each of the sixteen compass points
// gets the words of that point (the three between two cardinal points share
// one), whichever way the exact comparisons of its numbers fall.
TEST(StormEntry, RelativePositionByBearingForEachCompassPoint) {
    // Indexed by compass point, clockwise from north in steps of 22.5 degrees, so entry 4 is east
    // and entry 12 is west.
    const char* const kWords[16] = {"Due North",     "North Of East", "North Of East", "North Of East",
                                    "Due East",      "South Of East", "South Of East", "South Of East",
                                    "Due South",     "South Of West", "South Of West", "South Of West",
                                    "Due West",      "North Of West", "North Of West", "North Of West"};
    const float cityLon = 82.48f, cityLat = 27.97f;
    const double rad = 3.14159265358979 / 180;
    for (int i = 0; i < 16; ++i) {
        const double course = i * 22.5 * rad;  // clockwise from north
        // Rounded to tenths as a fix is; the four cardinal points stay exact.
        const double north = std::round(40 * std::cos(course)) / 10;
        // The sign is negative because longitude grows westward while the course turns east first.
        // Dividing by the cosine of the latitude makes up for the shorter degrees of longitude
        // there: due east, 40 / cos(27.97) is about 45.3, which rounds to 45 and gives -4.5
        // degrees.
        const double west = -std::round(40 * std::sin(course) / std::cos(cityLat * rad)) / 10;
        // Points 0 and 8 are north and south and keep the city's longitude; points 4 and 12 are
        // east and west and keep its latitude.
        const float lon = i % 8 == 0 ? cityLon : static_cast<float>(cityLon + west);
        const float lat = i % 8 == 4 ? cityLat : static_cast<float>(cityLat + north);
        const DistanceBearing db = DistanceAndBearing(cityLon, cityLat, lon, lat);
        EXPECT_EQ(RelativePositionByBearing(cityLon, cityLat, lon, lat, db.bearing), kWords[i])
            << i * 22.5 << " degrees: " << lon << "W " << lat << "N";
    }
    // Ian at 25.2N 82.9W from Tampa: 82.2 degrees from the east-west line,
    // a little west of due south.
    const DistanceBearing ian = DistanceAndBearing(82.48f, 27.97f, 82.9f, 25.2f);
    EXPECT_EQ(RelativePositionOf(82.48f, 27.97f, 82.9f, 25.2f), "South Of West");
    // The same storm gets different words here: 82.2 degrees is only 7.8 short of the north-south
    // line, near enough for the cardinal point, while the exact comparison above sees 82.9 as west
    // of 82.48.
    EXPECT_EQ(RelativePositionByBearing(82.48f, 27.97f, 82.9f, 25.2f, ian.bearing), "Due South");
    // A bearing of 0 also belongs to a storm due east, so equal positions have to be recognised
    // from the coordinates, not the angle.
    EXPECT_EQ(RelativePositionByBearing(82.48f, 27.97f, 82.48f, 27.97f, 0), "Directly Overhead");
}

// The bearing is measured from the east-west line, so due south is 90 and due east is 0; it does
// not tell the side by itself.
TEST(StormEntry, DistanceAndBearing) {
    struct Case { float cLon, cLat, sLon, sLat; const char* distance; const char* bearing; } cases[] = {
        {85.6f, 34.54f, 80, 25, " 743.7716", " 61.55849"},   // the worked example
        {85.6f, 34.54f, 85.6f, 25, " 663.0306", " 90"},      // due south
        {85.6f, 34.54f, 80, 34.54f, " 320.5558", " 0"},      // due east: no bearing, a distance
        {85.6f, 34.54f, 85.6f, 34.54f, " 0", " 0"},          // same place
        {85.6f, 34.54f, 85.6f, 34.545f, " 0", " 0"},         // a third of a mile: the cosine rounds to 1
    };
    for (const auto& c : cases) {
        DistanceBearing db = DistanceAndBearing(c.cLon, c.cLat, c.sLon, c.sLat);
        // Comparing the printed text pins the digits a caller could be shown, including the blank
        // in front of a number that is not negative.
        EXPECT_EQ(NumberText(db.distance), c.distance) << c.sLon << "," << c.sLat;
        EXPECT_EQ(NumberText(db.bearing), c.bearing) << c.sLon << "," << c.sLat;
    }
}

// The position, wind and caller's place are the inputs; class, relative position, distance and
// bearing are filled in from them in one call. The place is that of the worked example, so the
// results must agree with the separate functions, here within 0.01.
TEST(StormEntry, ClassifyAndLocateFillsTheRecord) {
    TrackedStorm s;
    s.CallerLongitude = 85.6f;
    s.CallerLatitude = 34.54f;
    s.StormLongitude = 80;
    s.StormLatitude = 25;
    s.WindSpeed = 80;
    ClassifyAndLocate(s);
    EXPECT_EQ(s.StormClass, kHurricane);
    EXPECT_EQ(s.RelativePosition, kSouthOfEast);
    EXPECT_NEAR(s.Distance, 743.77, 0.01);
    EXPECT_NEAR(s.BearingAngle, 61.56, 0.01);
}
