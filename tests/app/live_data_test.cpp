// LIVE.GVW read and written, and the words the caller's screens give a live
// storm: class, category, titles, times of fix, motion, freshness. Real
// hurricane-center decks where the words depend on them (Ian 2022, Beryl 2024,
// the 2026 Isaias forecast), read through the update's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>

#include "app/live_data.h"
#include "update/atcf.h"
#include "update/live_storms.h"

using namespace galeview;
using app::LiveData;
using app::LivePosition;
using app::LiveStorm;

namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(GALEVIEW_FIXTURES) + "/live/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The storm of a b-deck (with the official forecast of an a-deck), as the
// feed had it when its last fix was the one of `until`.
LiveStorm FromDecks(const std::string& bdeck, const std::string& adeck = {}, std::int64_t until = INT64_MAX) {
    auto best = update::ParseDeck(Fixture(bdeck));
    EXPECT_TRUE(best.ok()) << best.error;
    std::erase_if(best.lines, [&](const update::DeckLine& l) { return l.time > until; });
    // The fixtures' storms lie within one year: their lines' year is their season.
    const update::DeckLine& first = best.lines.at(0);
    auto storm = update::StormFromBestTrack(first.number, first.year, best.lines);
    EXPECT_TRUE(storm);
    if (!adeck.empty()) {
        const auto aids = update::ParseDeck(Fixture(adeck));
        EXPECT_TRUE(aids.ok()) << aids.error;
        update::AddOfficialForecast(*storm, aids.lines);
    }
    return *storm;
}

LiveStorm AsOf(const std::string& bdeck, std::int64_t time) { return FromDecks(bdeck, {}, time); }

LivePosition At(std::int64_t t, int latTenths, int lonTenths, int knots, const char* level) {
    return {t, latTenths, lonTenths, knots, level};
}

const std::int64_t kT0 = update::UtcSeconds(2026, 10, 9, 12);

}  // namespace

TEST(LiveData, WrittenAndReadBack) {
    LiveData d{kT0, 6 * 3600, 48 * 3600, {}};
    LiveStorm ian = FromDecks("bal092022_landfall.dat");
    LiveStorm isaias = FromDecks("bal092022_landfall.dat", "aal092026_sample.dat");
    isaias.number = 9, isaias.year = 2026, isaias.name = "";
    d.storms = {ian, isaias};
    const std::string text = app::LiveDataText(d);
    EXPECT_EQ(text.rfind("GALEVIEW LIVE 1\r\nUPDATED ", 0), 0u);
    EXPECT_EQ(app::ParseLiveData(text), d);
}

TEST(LiveData, RefusesWhatItDidNotWrite) {
    LiveData d{kT0, 12 * 3600, 72 * 3600, {FromDecks("bal092022_landfall.dat")}};
    const std::string good = app::LiveDataText(d);
    auto without = [&](std::string_view what) {
        std::string t = good;
        t.erase(t.find(what), what.size());
        return t;
    };
    auto replaced = [&](std::string_view what, std::string_view by) {
        std::string t = good;
        t.replace(t.find(what), what.size(), by);
        return t;
    };
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another file", "Cat 5  OKEECHOB.28\r\n"},
        {"cut short (no END)", without("END\r\n")},
        {"a word not known", replaced("STORM ", "STROM ")},
        {"a latitude past the pole", without("END\r\n") + "STORM 1 2026\r\nFIX 1 901 -800 50 TS\r\nEND\r\n"},
        {"fixes out of order", replaced("END\r\n", "STORM 2 2026\r\nFIX 10 250 -800 50 TS\r\nFIX 5 251 -800 50 TS\r\nEND\r\n")},
        {"a storm without a fix", replaced("END\r\n", "STORM 2 2026\r\nEND\r\n")},
        {"a name with a control byte", replaced("STORM 9 2022 IAN", "STORM 9 2022 I\x1b[2JN")},
        {"a forecast point before FORECAST", replaced("END\r\n", "POINT 1 250 -800 50 TS\r\nEND\r\n")},
        {"too large", good + std::string(2u << 20, ' ')},
    };
    ASSERT_TRUE(app::ParseLiveData(good));
    for (const Case& c : cases) EXPECT_FALSE(app::ParseLiveData(c.text)) << c.what;
}

TEST(LiveData, FreshStaleRemovedBySysopsLimits) {
    const LiveData d{kT0, 12 * 3600, 72 * 3600, {}};
    EXPECT_EQ(app::FreshnessAt(d, kT0 + 12 * 3600), app::Freshness::kFresh);
    EXPECT_EQ(app::FreshnessAt(d, kT0 + 12 * 3600 + 1), app::Freshness::kStale);
    EXPECT_EQ(app::FreshnessAt(d, kT0 + 72 * 3600), app::Freshness::kStale);
    EXPECT_EQ(app::FreshnessAt(d, kT0 + 72 * 3600 + 1), app::Freshness::kRemoved);
    EXPECT_EQ(app::NotUpdatedSince(d), "not updated since 9 Oct 1200 UTC");
}

TEST(LiveWords, ClassesInTheHurricaneCentersWords) {
    const std::string ian = "bal092022_landfall.dat", b = "bal022024_phases.dat";
    auto t = [](int y, int m, int d, int h) { return update::UtcSeconds(y, m, d, h); };
    struct Case {
        LiveStorm storm;
        const char* label;
    } cases[] = {
        {AsOf(b, t(2024, 6, 26, 12)), "Disturbance AL02"},  // GENESIS008
        {AsOf(b, t(2024, 6, 28, 12)), "Disturbance AL02"},  // INVEST
        {AsOf(b, t(2024, 6, 28, 18)), "Tropical Depression Two"},
        {AsOf(b, t(2024, 6, 29, 6)), "Tropical Storm Beryl"},
        {AsOf(b, t(2024, 7, 2, 0)), "Hurricane Beryl (Cat 5)"},
        {AsOf(b, t(2024, 7, 9, 12)), "Post-Tropical Cyclone Beryl"},
        {AsOf(ian, t(2022, 9, 28, 12)), "Hurricane Ian (Cat 5)"},
        {AsOf(ian, t(2022, 9, 28, 0)), "Hurricane Ian (Cat 3)"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::StormLabelWithCategory(c.storm), c.label) << c.label;

    // A numbered system the center advises on before it is a cyclone, and
    // what is left of one.
    LiveStorm ptc{16, 2026, "SIXTEEN", {At(kT0, 250, -800, 35, "DB")}, {}, 0, std::nullopt};
    EXPECT_EQ(app::StormLabel(ptc), "Potential Tropical Cyclone Sixteen");
    LiveStorm remnant{5, 2026, "ERNESTO", {At(kT0, 250, -800, 65, "HU"), At(kT0 + 3600, 260, -800, 25, "LO")}, {}, 0,
                      std::nullopt};
    EXPECT_EQ(app::StormLabel(remnant), "Remnant Low Ernesto");
    remnant.observed.back().level = "DB";
    EXPECT_EQ(app::StormLabel(remnant), "Remnants of Ernesto");
    for (auto [knots, cat] : {std::pair{63, 0}, {64, 1}, {82, 1}, {83, 2}, {96, 3}, {112, 3}, {113, 4}, {137, 5}})
        EXPECT_EQ(app::HurricaneCategory(knots), cat) << knots;
}

TEST(LiveWords, SpecialFixesKeepTheirMinutes) {
    const LiveStorm ian = FromDecks("bal092022_landfall.dat");
    // 19:05 and 20:35 are fixes of their own, after the 18 UTC one.
    std::vector<std::string> times;
    for (const LivePosition& p : ian.observed) times.push_back(app::FixTimeText(p.time));
    for (const char* expected : {"27 Sep 0830 UTC", "28 Sep 18 UTC", "28 Sep 1905 UTC", "28 Sep 2035 UTC"})
        EXPECT_NE(std::find(times.begin(), times.end(), expected), times.end()) << expected;
    const LiveStorm landfall = AsOf("bal092022_landfall.dat", update::UtcSeconds(2022, 9, 28, 21));
    EXPECT_EQ(app::LiveTitle(landfall), "Hurricane Ian (Cat 4), 145 mph at 28 Sep 2035 UTC");
}

TEST(LiveWords, TitlesFitBesideTheLatitudeLabels) {
    const LiveStorm b = FromDecks("bal022024_phases.dat");
    // Beryl's last fix is north of the map; the class words give way to fit.
    EXPECT_EQ(app::LiveTitle(b), "Beryl, left the map, last at 42.7N 81.3W, 11 Jul 00 UTC");
    LiveStorm isaias = FromDecks("bal092022_landfall.dat", "aal092026_sample.dat");
    isaias.name = "ISAIAS";
    isaias.observed = {At(isaias.forecastTime, 270, -876, 105, "HU")};
    const std::string title = app::LiveTitle(isaias);
    EXPECT_EQ(title, "Hurricane Isaias (Cat 3), 120 mph at 9 Oct 1200 UTC; forecast to +60 h");
    EXPECT_LE(title.size(), app::kLiveTitleWidth);
    const LiveData d{kT0, 12 * 3600, 72 * 3600, {}};
    EXPECT_EQ(app::StaleTitle(isaias, d), "Hurricane Isaias (Cat 3), not updated since 9 Oct 1200 UTC");
}

TEST(LiveWords, MotionFromTheForecastsFirstLegElseTheLastTwoFixes) {
    LiveStorm isaias = FromDecks("bal092022_landfall.dat", "aal092026_sample.dat");
    // 27.0N 87.6W at hour 0 to 27.7N 87.3W at hour 3: north-north-east, about 17 mph.
    auto m = app::MotionOf(isaias);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->compassPoint, "NORTHNORTHEAST");
    EXPECT_EQ(m->milesPerHour, 17);
    // Ian from 24.6N 82.9W (02 UTC) to 25.2N 82.9W (06 UTC): north, about 10 mph.
    const LiveStorm ian = AsOf("bal092022_landfall.dat", update::UtcSeconds(2022, 9, 28, 6));
    m = app::MotionOf(ian);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->compassPoint, "NORTH");
    EXPECT_EQ(m->milesPerHour, 10);
    EXPECT_FALSE(app::MotionOf(LiveStorm{1, 2026, "A", {At(kT0, 250, -800, 50, "TS")}, {}, 0, std::nullopt}));
}

TEST(LiveWords, MapTrackTellsPastPresentAndForecast) {
    LiveStorm s{7, 2026, "ALPHA",
                {At(kT0, 180, -600, 50, "TS"), At(kT0 + 6 * 3600, 241, -700, 60, "TS"),
                 At(kT0 + 12 * 3600, 245, -700, 70, "HU")},  // the present, in the cell of the fix before it
                {At(kT0 + 24 * 3600, 300, -750, 90, "HU"), At(kT0 + 36 * 3600, 450, -600, 70, "HU")},
                kT0 + 12 * 3600,
                std::nullopt};
    const app::MapTrack t = app::MapTrackOf(s);
    EXPECT_TRUE(t.past.empty());  // 18 N is south of the map; 24.1 N gives its cell to the present
    ASSERT_TRUE(t.present);
    EXPECT_EQ(t.present->latitudeTenths, 245);
    ASSERT_EQ(t.forecast.size(), 1u);  // 45 N is north of it
    EXPECT_EQ(t.forecastHours, 12);
}
