// What the official forecast says for a place, against computations made
// here independently: the cone's cells for three kinds of forecast, the
// closest approach and the wind's first arrival on the real 2026 Isaias
// deck, the cone table's file, and the words and marks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "app/storms/forecast.h"
#include "update/atcf.h"
#include "update/live_storms.h"

using namespace galeview;
using app::storms::ConeCell;
using app::storms::GeoPoint;
using app::storms::LivePosition;
using app::storms::LiveStorm;

namespace {

// --- The test's own geometry: a sphere of radius 3440 n mi, the law of
// cosines, positions in degrees interpolated linearly in time.
constexpr double kPi = 3.14159265358979323846;
double Miles(double lat1, double lon1, double lat2, double lon2) {
    const double r = kPi / 180;
    const double c = std::sin(lat1 * r) * std::sin(lat2 * r) + std::cos(lat1 * r) * std::cos(lat2 * r) * std::cos((lon2 - lon1) * r);
    return 3440.065 * std::acos(std::max(-1.0, std::min(1.0, c)));
}

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(GALEVIEW_FIXTURES) + "/live/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::int64_t kT0 = update::UtcSeconds(2026, 9, 1, 0);

// A forecast from hour 0 at kT0: (hour, north, west, knots).
struct Pt {
    int hour;
    double north, west;
    int knots;
};
std::vector<LivePosition> Track(std::initializer_list<Pt> points) {
    std::vector<LivePosition> t;
    for (const Pt& p : points)
        t.push_back({kT0 + p.hour * 3600LL, static_cast<int>(std::lround(p.north * 10)),
                     -static_cast<int>(std::lround(p.west * 10)), p.knots, "HU"});
    return t;
}

// The cone as this test sees it: a cell whose centre lies within a circle
// centred on the track, at any of many instants, whose radius is the 2023
// table's (linear in time, from 0 at hour 0). `margin` is how far inside
// (positive) or outside the nearest circle edge the centre lies.
struct Expected {
    bool inside = false;
    bool days1To3 = false;
    double margin = -1e9;
};
Expected Independent(std::initializer_list<Pt> points, double north, double west) {
    const double hours[] = {0, 12, 24, 36, 48, 60, 72, 96, 120};
    const double radii[] = {0, 26, 39, 53, 67, 81, 99, 145, 205};
    auto radiusAt = [&](double h) {
        for (int i = 1; i < 9; ++i)
            if (h <= hours[i]) return radii[i - 1] + (radii[i] - radii[i - 1]) * (h - hours[i - 1]) / (hours[i] - hours[i - 1]);
        return -1.0;
    };
    Expected e;
    const std::vector<Pt> v(points);
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        for (int k = 0; k <= 600; ++k) {
            const double f = k / 600.0, h = v[i].hour + f * (v[i + 1].hour - v[i].hour);
            const double r = radiusAt(h);
            if (r < 0) break;
            const double lat = v[i].north + f * (v[i + 1].north - v[i].north);
            const double lon = v[i].west + f * (v[i + 1].west - v[i].west);
            const double m = r - Miles(north, -west, lat, -lon);
            e.margin = std::max(e.margin, m);
            if (m >= 0) {
                e.inside = true;
                if (h <= 72) e.days1To3 = true;
            }
        }
    }
    return e;
}

}  // namespace

TEST(Cone, CellsOfThreeForecastsAgreeWithCirclesComputedHere) {
    struct Case {
        const char* what;
        std::initializer_list<Pt> points;
    };
    const Case cases[] = {
        {"straight, west-north-west across the Gulf",
         {{0, 22.0, 60.0, 90}, {12, 22.8, 62.0, 95}, {24, 23.6, 64.0, 100}, {36, 24.4, 66.0, 100}, {48, 25.2, 68.0, 105},
          {60, 26.0, 70.0, 105}, {72, 26.8, 72.0, 100}, {96, 28.4, 76.0, 95}, {120, 30.0, 80.0, 90}}},
        {"recurving off the coast",
         {{0, 24.0, 72.0, 100}, {12, 25.5, 74.0, 105}, {24, 27.5, 75.0, 110}, {36, 29.5, 75.0, 105}, {48, 31.5, 74.0, 100},
          {60, 33.5, 72.0, 90}, {72, 35.0, 69.0, 80}, {96, 37.5, 62.0, 70}, {120, 39.5, 52.0, 60}}},
        {"stalling near the coast, then drifting",
         {{0, 28.0, 90.0, 80}, {12, 28.2, 90.3, 80}, {24, 28.3, 90.4, 75}, {36, 28.3, 90.5, 70}, {48, 28.4, 90.5, 65},
          {60, 28.5, 90.4, 60}, {72, 28.7, 90.2, 55}, {96, 29.3, 89.5, 45}, {120, 30.2, 88.5, 35}}},
    };
    const app::storms::ConeTable& table = app::storms::BuiltInConeTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto track = Track(c.points);
        const std::vector<ConeCell> cells = app::storms::ConeCells(track, table);
        std::set<std::pair<int, int>> got, late;
        for (const ConeCell& cell : cells) {
            got.insert({cell.cell.row, cell.cell.col});
            if (cell.days4To5) late.insert({cell.cell.row, cell.cell.col});
        }
        // The cells the track itself passes through are in it, as the centre line.
        std::set<std::pair<int, int>> onTrack;
        const std::vector<Pt> v(c.points);
        for (std::size_t i = 0; i + 1 < v.size(); ++i)
            for (int k = 0; k <= 400; ++k) {
                const double f = k / 400.0;
                const double lat = v[i].north + f * (v[i + 1].north - v[i].north);
                const double lon = v[i].west + f * (v[i + 1].west - v[i].west);
                onTrack.insert({static_cast<int>(std::floor(41 - lat)), static_cast<int>(std::floor(101 - lon))});
            }
        int inside = 0, early = 0;
        for (int row = 1; row <= 21; ++row) {
            for (int col = 1; col <= 71; ++col) {
                const Expected e = Independent(c.points, 40.5 - row, 100.5 - col);
                const bool is = got.count({row, col}) > 0;
                const bool crossed = onTrack.count({row, col}) > 0;
                if (crossed) {
                    EXPECT_TRUE(is) << "on the track: row " << row << " col " << col;
                } else if (std::abs(e.margin) > 1.0) {  // a centre within a mile of an edge may fall either way
                    EXPECT_EQ(is, e.inside) << "row " << row << " col " << col;
                    if (is) {
                        EXPECT_EQ(late.count({row, col}) > 0, !e.days1To3) << "days 4-5? row " << row << " col " << col;
                    }
                }
                inside += is;
                early += is && !late.count({row, col});
            }
        }
        // Both parts are there, and the cone is not a line.
        EXPECT_GT(early, 4);
        EXPECT_GT(inside - early, 10);
    }
}

TEST(Cone, EndsAtTheTablesLastHourAndNeedsAForecast) {
    const auto track = Track({{0, 25, 70, 90}, {120, 30, 80, 90}, {168, 35, 60, 60}});
    // 35N 60W is the +168 h point: past the table's 120 h, so outside.
    EXPECT_EQ(app::storms::ConePartAt(track, app::storms::BuiltInConeTable(), app::storms::GeoOfWestNorth(60, 35)), app::storms::ConePart::kOutside);
    EXPECT_EQ(app::storms::ConePartAt(track, app::storms::BuiltInConeTable(), app::storms::GeoOfWestNorth(80, 30)), app::storms::ConePart::kDays4To5);
    EXPECT_TRUE(app::storms::ConeCells(Track({{0, 25, 70, 90}}), app::storms::BuiltInConeTable()).empty());
    EXPECT_EQ(app::storms::ConeRadiusAt(app::storms::BuiltInConeTable(), 6), 13);
    EXPECT_EQ(app::storms::ConeRadiusAt(app::storms::BuiltInConeTable(), 84), 122);
    EXPECT_FALSE(app::storms::ConeRadiusAt(app::storms::BuiltInConeTable(), 121));
}

TEST(ConeTable, TheDoorsFileIsTheBuiltInTableAndABadFileIsRefused) {
    std::ifstream in(std::string(GALEVIEW_DATA_DIR) + "/cone.dat", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(app::storms::ParseConeTable(ss.str()), app::storms::BuiltInConeTable());
    const std::string head = "SEASON 2025\r\nSOURCE test\r\n";
    EXPECT_TRUE(app::storms::ParseConeTable(head + "12 30\r\n24 45\r\n"));
    for (const char* bad : {"24 45\r\n12 30\r\n", "12 30 40\r\n", "0 10\r\n", "12 0\r\n", "12 thirty\r\n", "241 10\r\n", ""})
        EXPECT_FALSE(app::storms::ParseConeTable(head + bad)) << bad;
    EXPECT_FALSE(app::storms::ParseConeTable("12 30\r\n")) << "no season";
    EXPECT_FALSE(app::storms::ParseConeTable("SEASON 20\x1b[2J25\r\n12 30\r\n")) << "control bytes";
}

TEST(ForPlace, IsaiasAndMobileAgreeWithTheDeckComputedHere) {
    auto best = update::ParseDeck(Fixture("bal092022_landfall.dat"));
    auto storm = update::StormFromBestTrack(9, 2022, best.lines);
    ASSERT_TRUE(storm);
    const auto aids = update::ParseDeck(Fixture("aal092026_sample.dat"));
    ASSERT_TRUE(aids.ok()) << aids.error;
    update::AddOfficialForecast(*storm, aids.lines);
    const auto track = app::storms::ForecastTrack(*storm);
    ASSERT_EQ(track.size(), 7u);  // hour 0, +3, +12, +24, +36, +48, +60
    const GeoPoint mobile = app::storms::GeoOfWestNorth(88.04, 30.69);

    // The deck's official points of 9 Oct 12 UTC, typed here, and minute steps along them.
    const double pts[][4] = {{0, 27.0, 87.6, 105}, {3, 27.7, 87.3, 105}, {12, 29.7, 86.8, 100}, {24, 32.1, 87.1, 55},
                             {36, 34.2, 87.2, 35}, {48, 36.5, 85.0, 25}, {60, 39.1, 81.0, 20}};
    // 34-kt radii NE, SE, SW, NW at each point (none past +24 h).
    const double r34[][4] = {{180, 110, 80, 160}, {180, 110, 80, 160}, {140, 100, 60, 110}, {70, 50, 30, 60},
                             {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    double bestMiles = 1e9, bestHour = 0, firstTs = -1;
    for (int i = 0; i + 1 < 7; ++i) {
        for (double h = pts[i][0]; h < pts[i + 1][0]; h += 1.0 / 60) {
            const double f = (h - pts[i][0]) / (pts[i + 1][0] - pts[i][0]);
            const double lat = pts[i][1] + f * (pts[i + 1][1] - pts[i][1]), lon = pts[i][2] + f * (pts[i + 1][2] - pts[i][2]);
            const double d = Miles(30.69, -88.04, lat, -lon);
            if (d < bestMiles) bestMiles = d, bestHour = h;
            // The quadrant of the centre Mobile lies in, by a flat-earth bearing (fine at these distances).
            const double east = (-88.04 + lon) * std::cos(lat * kPi / 180), north = 30.69 - lat;
            const int q = north >= 0 ? (east >= 0 ? 0 : 3) : (east >= 0 ? 1 : 2);
            const double reach = r34[i][q] + f * (r34[i + 1][q] - r34[i][q]);
            if (firstTs < 0 && reach > 0 && d <= reach) firstTs = h;
        }
    }
    const auto close = app::storms::ClosestApproachOf(track, mobile);
    ASSERT_TRUE(close);
    EXPECT_NEAR(close->nauticalMiles, bestMiles, 1.0);
    EXPECT_NEAR(static_cast<double>(close->time - storm->forecastTime) / 3600, bestHour, 0.2);
    // The centre passes east of Mobile, going north.
    EXPECT_GT(close->courseFromPlace, 45);
    EXPECT_LT(close->courseFromPlace, 135);
    const auto ts = app::storms::FirstArrival(track, mobile, 0);
    ASSERT_TRUE(ts);
    ASSERT_GE(firstTs, 0);
    EXPECT_NEAR(static_cast<double>(*ts - storm->forecastTime) / 3600, firstTs, 0.2);
    // Hurricane-force winds reach 30 n mi at most: never as far as Mobile.
    EXPECT_FALSE(app::storms::FirstArrival(track, mobile, 2));
    const Expected cone = Independent({{0, 27.0, 87.6, 105}, {3, 27.7, 87.3, 105}, {12, 29.7, 86.8, 100}, {24, 32.1, 87.1, 55},
                                       {36, 34.2, 87.2, 35}, {48, 36.5, 85.0, 25}, {60, 39.1, 81.0, 20}},
                                      30.69, 88.04);
    ASSERT_GT(std::abs(cone.margin), 1.0);
    EXPECT_EQ(app::storms::ConePartAt(track, app::storms::BuiltInConeTable(), mobile),
              cone.inside ? app::storms::ConePart::kDays1To3 : app::storms::ConePart::kOutside);
}

TEST(ForPlace, TheQuadrantOnTheCitysSideGivesTheReach) {
    // Northward at 10 kt: 34-kt winds reach 120 n mi east of the centre, 40 west.
    auto track = Track({{0, 25, 80, 70}, {24, 29, 80, 70}});
    for (auto& p : track) p.radii[0] = {120, 120, 40, 40};
    const GeoPoint east = app::storms::GeoOfWestNorth(80 - 100 / (60 * std::cos(27 * kPi / 180)), 27);
    const GeoPoint west = app::storms::GeoOfWestNorth(80 + 100 / (60 * std::cos(27 * kPi / 180)), 27);
    const auto toEast = app::storms::FirstArrival(track, east, 0);
    ASSERT_TRUE(toEast);
    // 100 n mi east of the track at 27 N: inside 120 n mi from about hour 5.4 on.
    EXPECT_NEAR(static_cast<double>(*toEast - kT0) / 3600, 12 - std::sqrt(120.0 * 120 - 100 * 100) / 10, 0.3);
    EXPECT_FALSE(app::storms::FirstArrival(track, west, 0));
    EXPECT_FALSE(app::storms::FirstArrival(track, east, 1));  // no 50-kt radii given
    // A place already inside at hour 0: the arrival is hour 0.
    EXPECT_EQ(app::storms::FirstArrival(track, app::storms::GeoOfWestNorth(79.5, 25.2), 0), kT0);
}

TEST(Words, StrengthMarksAndLocalTimesInTheSysopsZone) {
    const std::pair<std::pair<int, const char*>, char> marks[] = {
        {{25, "TD"}, 'D'}, {{34, "TS"}, 'S'}, {{63, "TS"}, 'S'}, {{64, "HU"}, 'H'}, {{95, "HU"}, 'H'},
        {{96, "HU"}, 'M'}, {{140, "HU"}, 'M'}, {{45, "EX"}, 'L'}, {{25, "LO"}, 'L'}, {{40, "SS"}, 'S'},
    };
    for (const auto& [in, mark] : marks) EXPECT_EQ(app::storms::StrengthMark(in.first, in.second), mark) << in.first << in.second;
    EXPECT_EQ(app::storms::StrengthWords(100, "HU"), "a major hurricane");
    EXPECT_EQ(app::storms::StrengthWords(35, "LO"), "a remnant low");
    EXPECT_EQ(app::storms::StrengthWords(50, "EX"), "a post-tropical cyclone");

#if !defined(_WIN32)  // the zone rules of a TZ string are the C library's on POSIX systems
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    EXPECT_EQ(app::storms::LocalClockText(update::UtcSeconds(2026, 10, 9, 0)), "Thu 8 PM EDT");
    EXPECT_EQ(app::storms::LocalClockText(update::UtcSeconds(2026, 12, 1, 17) + 30 * 60), "Tue 12:30 PM EST");
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(app::storms::LocalClockText(update::UtcSeconds(2026, 10, 9, 0)), "Fri 12 AM UTC");
    if (saved) setenv("TZ", before.c_str(), 1);
    else unsetenv("TZ");
    tzset();
#endif
}

TEST(ForPlace, TheAlertScreensBlockForMobileInPlainWords) {
#if !defined(_WIN32)
    auto best = update::ParseDeck(Fixture("bal092022_landfall.dat"));
    auto storm = update::StormFromBestTrack(9, 2022, best.lines);
    ASSERT_TRUE(storm);
    update::AddOfficialForecast(*storm, update::ParseDeck(Fixture("aal092026_sample.dat")).lines);
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    setenv("TZ", "CST6CDT,M3.2.0,M11.1.0", 1);
    tzset();
    const auto lines = app::storms::PlaceForecastLines(*storm, app::storms::BuiltInConeTable(), app::storms::GeoOfWestNorth(88.04, 30.69));
    // 57 n mi at 10 Oct 06 UTC, 18 h on (the other test checks the figures); the
    // cone is 33 n mi wide there.
    EXPECT_EQ(lines, (std::vector<std::string>{"Closest: 66 miles E of you, Sat 1 AM CDT,",
                                               "then a hurricane; outside the cone",
                                               "Storm-force (39+ mph): from Fri 2 PM CDT",
                                               "Hurricane-force (74+ mph): not on this forecast"}));
    LiveStorm none = *storm;
    none.forecast.clear();
    EXPECT_EQ(app::storms::PlaceForecastLines(none, app::storms::BuiltInConeTable(), app::storms::GeoOfWestNorth(88.04, 30.69)),
              std::vector<std::string>{"No official forecast for this storm yet."});
    if (saved) setenv("TZ", before.c_str(), 1);
    else unsetenv("TZ");
    tzset();
#endif
}
