// The door's files made from the decks: storm file and title, the MENU.GVW
// block, sysop.cfg's storm lines.
#include <gtest/gtest.h>

#include "update/live_storms.h"

using namespace galeview::update;

namespace {

const std::int64_t kT0 = UtcSeconds(2026, 9, 10, 12);

Position At(std::int64_t t, double north, double west, int knots, const char* level = "HU") {
    return {t, static_cast<int>(north * 10), -static_cast<int>(west * 10), knots, level};
}

LiveStorm Storm(std::vector<Position> observed, std::vector<Position> forecast = {}) {
    LiveStorm s;
    s.number = 7;
    s.year = 2026;
    s.name = "TWENTY-ONE";
    s.observed = std::move(observed);
    s.forecast = std::move(forecast);
    return s;
}

}  // namespace

TEST(LiveStorm, MilesPerHourToTheNearestFive) {
    // The same figures the historical titles show: 155 kt is 180 mph, 64 kt 75 mph.
    for (auto [knots, mph] : {std::pair{0, 0}, {30, 35}, {35, 40}, {64, 75}, {96, 110}, {135, 155}, {155, 180}})
        EXPECT_EQ(MilesPerHour(knots), mph) << knots;
}

TEST(LiveStorm, ObservedTrackOnePositionPerTimeAndTheLatestOfficialForecast) {
    auto line = [](std::int64_t t, const char* tech, int tau, int lat, int lon, int kt) {
        DeckLine d;
        d.basin = "AL", d.number = 7, d.year = 2026, d.time = t, d.technique = tech, d.tau = tau;
        d.hasPosition = true, d.latitudeTenths = lat, d.longitudeTenths = lon, d.windKnots = kt, d.level = "TS";
        return d;
    };
    std::vector<DeckLine> best = {line(kT0 + 6 * 3600, "BEST", 0, 250, -800, 50), line(kT0, "BEST", 0, 240, -790, 40),
                                  line(kT0 + 6 * 3600, "BEST", 0, 250, -800, 50)};
    best[0].name = "ALPHA";
    auto s = StormFromBestTrack(7, 2026, best);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->observed.size(), 2u);
    EXPECT_EQ(s->observed[0].time, kT0);
    EXPECT_EQ(s->name, "ALPHA");

    const std::vector<DeckLine> aids = {line(kT0, "OFCL", 12, 260, -810, 55),      // an older forecast
                                        line(kT0 + 6 * 3600, "OFCL", 0, 250, -800, 50),  // tau 0 is the present
                                        line(kT0 + 6 * 3600, "OFCL", 24, 280, -830, 65),
                                        line(kT0 + 6 * 3600, "OFCL", 12, 270, -820, 60),
                                        line(kT0 + 6 * 3600, "AVNO", 12, 100, -100, 60)};
    AddOfficialForecast(*s, aids);
    ASSERT_EQ(s->forecast.size(), 2u);
    EXPECT_EQ(s->forecast[0].latitudeTenths, 270);
    EXPECT_EQ(s->forecast[1].time, kT0 + 30 * 3600);
    EXPECT_EQ(s->forecastTime, kT0 + 6 * 3600);
}

TEST(LiveStorm, ActiveFor36HoursStaleAfter24) {
    const LiveStorm s = Storm({At(kT0, 25, 80, 100)});
    EXPECT_TRUE(IsActive(s, kT0 + 36 * 3600));
    EXPECT_FALSE(IsActive(s, kT0 + 36 * 3600 + 1));
    EXPECT_EQ(StormTitle(s, kT0 + 24 * 3600).rfind("Hurricane Twenty-One", 0), 0u);
    EXPECT_EQ(StormTitle(s, kT0 + 24 * 3600 + 1).rfind("STALE - Hurricane Twenty-One", 0), 0u);
    for (int n : {0, 79}) EXPECT_EQ(IsRealStormNumber(n), n == 79);
    for (int n = 80; n <= 99; ++n) EXPECT_FALSE(IsRealStormNumber(n)) << n;
}

TEST(LiveStorm, StormFileHoldsOnlyPositionsOnTheMap) {
    LiveStorm s = Storm({At(kT0, 18, 60, 50, "TS"),                   // south of the map
                         At(kT0 + 3600, 20, 60, 60, "TS"),            // its edge: kept
                         At(kT0 + 2 * 3600, 20, 59.5, 65, "TS"),      // the same cell: adds nothing
                         At(kT0 + 3 * 3600, 24, 70, 100)},
                        {At(kT0 + 15 * 3600, 30, 75, 90), At(kT0 + 27 * 3600, 45, 60, 70),
                         At(kT0 + 39 * 3600, 39, 29.9, 50)});
    s.forecastTime = kT0 + 3 * 3600;
    const StormFile f = MakeStormFile(s, kT0 + 3 * 3600);
    EXPECT_EQ(f.observedPoints, 2);
    EXPECT_EQ(f.forecastPoints, 1);
    // The category, the hours the forecast marks reach (the wind is left out to fit).
    EXPECT_EQ(f.text,
              "Hurricane Twenty-One (Cat 3) at 10 Sep 1500 UTC; forecast to +12 h\r\n"
              "60.00\r\n20.00\r\n70.00\r\n24.00\r\n75.00\r\n30.00\r\n");
}

TEST(LiveStorm, TitleFitsBesideTheLatitudeLabels) {
    LiveStorm s = Storm({At(kT0, 25, 80, 30, "SD")});
    s.name = "ABCDEFGHIJKLMNOPQRSTUVWX";
    const std::string t = StormTitle(s, kT0 + 2 * 86400);
    EXPECT_EQ(t, "STALE - Subtropical Depression Abcdefghijklmnopqrstu at 10 Sep 1200 UTC");
    EXPECT_EQ(t.size(), 71u);
}

TEST(MenuBlock, ReplacedAtTheTopAndTheSysopsLinesKept) {
    const std::string block = MenuBlock({}, kT0);
    EXPECT_EQ(block,
              "---- Active storms (hurricane center data, updated 10 Sep 1200 UTC) -----------\r\n"
              "No storm is active in the Atlantic now.\r\n" +
                  std::string(kBlockEnd) + "\r\n");
    const std::string sysop = "My storms\r\nKATRINA.05\r\n\x1a";
    const std::string once = ReplaceMenuBlock(sysop, block);
    EXPECT_EQ(once, block + sysop);
    const LiveStorm s = Storm({At(kT0, 25, 80, 100)});
    const std::string block2 = MenuBlock({{&s, MakeStormFile(s, kT0)}}, kT0);
    EXPECT_EQ(ReplaceMenuBlock(once, block2), block2 + sysop);
    EXPECT_NE(block2.find("\r\nAL07ACT.DAT   Hurricane Twenty-One (Cat 3), 115 mph at 10 Sep 1200 UTC\r\n"), std::string::npos);
    // A storm whose earlier positions are drawn but whose last is off the map
    // says it has gone; one never on the map is only listed.
    const LiveStorm gone = Storm({At(kT0 - 6 * 3600, 38, 65, 80), At(kT0 + 6 * 3600, 42, 60, 70)});
    const LiveStorm east = Storm({At(kT0, 15, 25, 40, "TS")});
    const std::string block3 = MenuBlock({{&gone, MakeStormFile(gone, kT0)}, {&east, MakeStormFile(east, kT0)}}, kT0);
    EXPECT_NE(block3.find("\r\nAL07ACT.DAT   Twenty-One, left the map, last at 42.0N 60.0W, 10 Sep 18 UTC\r\n"),
              std::string::npos)
        << block3;
    EXPECT_NE(block3.find("\r\n(off the map) Tropical Storm Twenty-One, 45 mph at 10 Sep 1200 UTC\r\n"), std::string::npos)
        << block3;
    // A begin line without its end is the sysop's own: kept below a new block.
    const std::string stray = std::string(kBlockBeginPrefix) + " of mine\r\nA.B\r\n";
    EXPECT_EQ(ReplaceMenuBlock(stray, block), block + stray);
}

TEST(SysopCfg, StormLinesSetAndCommentsKept) {
    struct Case {
        std::string before, after;
    } cases[] = {
        {"80.21  Sysop lon\r\n25.78  Sysop lat\r\n77.50  Storm lon\r\n24.20  Storm lat\r\nextra\r\n",
         "80.21  Sysop lon\r\n25.78  Sysop lat\r\n84.80  Storm lon\r\n25.00  Storm lat\r\nextra\r\n"},
        {"80\n25\n  0 none yet\nStorm lat", "80\n25\n  84.80 none yet\n25.00 Storm lat\r\n"},
        {"80\r\n25", "80\r\n25\r\n84.80\r\n25.00\r\n"},
        {"80\r\n25\r\n\x1a", "80\r\n25\r\n84.80\r\n25.00\r\n\x1a"},
    };
    for (const Case& c : cases) EXPECT_EQ(SetSysopStorm(c.before, 84.8, 25.0), c.after) << c.before;

    EXPECT_FALSE(SysopPositionOf("80.21\r\n"));
    EXPECT_FALSE(SysopPositionOf("101\r\n25\r\n"));
    ASSERT_TRUE(SysopPositionOf("80.21 x\r\n25.78\r\n"));
    EXPECT_DOUBLE_EQ(SysopPositionOf("80.21 x\r\n25.78\r\n")->westLongitude, 80.21);
}

TEST(SysopCfg, NearestStormOnTheMap) {
    const std::vector<LiveStorm> storms = {Storm({At(kT0, 30, 60, 100)}), Storm({At(kT0, 26, 78, 60)}),
                                           Storm({At(kT0, 25, 79, 60)}), Storm({At(kT0, 25.5, 20, 60)})};
    EXPECT_EQ(NearestOnMap(storms, {80.21, 25.78}), &storms[2]);
    EXPECT_EQ(NearestOnMap({storms[3]}, {80.21, 25.78}), nullptr);  // 20 W is off the map
}
