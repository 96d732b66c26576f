// LIVE.GVW read and written, and the words the caller's screens give a live
// storm: class, category, titles, times of fix, motion, freshness. Real
// hurricane-center decks where the words depend on them (Ian 2022, Beryl 2024,
// the 2026 Isaias forecast), read through the update's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>

#include <chrono>
#include <filesystem>
#include "support/door_dir_test.h"

#include "app/storms/live_data.h"
#include "update/atcf.h"
#include "update/live_storms.h"

using namespace galeview;
using app::storms::LiveData;
using app::storms::LivePosition;
using app::storms::LiveStorm;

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
    const std::string text = app::storms::LiveDataText(d);
    EXPECT_EQ(text.rfind("GALEVIEW LIVE 2\r\nUPDATED ", 0), 0u);
    EXPECT_EQ(app::storms::ParseLiveData(text), d);
    // The decks' radii and pressures came through: Ian's last fix in the
    // extract (29 Sep 00 UTC) and Isaias at +12 h.
    const auto back = app::storms::ParseLiveData(text);
    ASSERT_TRUE(back);
    EXPECT_NE(back->storms[0].observed.back().radii, app::storms::WindRadii{});
    EXPECT_GT(back->storms[0].observed.back().pressure, 900);
    const LivePosition& at12 = back->storms[1].forecast[1];
    EXPECT_EQ(at12.time - back->storms[1].forecastTime, 12 * 3600);
    EXPECT_EQ(at12.radii, (app::storms::WindRadii{{{140, 100, 60, 110}, {50, 50, 30, 50}, {30, 30, 15, 25}}}));
    EXPECT_EQ(back->storms[1].forecast[0].pressure, 959);  // the +3 h point gives one
}

TEST(LiveData, TheVersionBeforeIsReadWithoutRadiiAndThisOneIsNotItsFile) {
    // The fixture was written by the version before.
    const auto old = app::storms::ParseLiveData(Fixture("LIVE.GVW"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->storms[0].forecast.size(), 6u);
    EXPECT_EQ(old->storms[0].observed.back().radii, app::storms::WindRadii{});
    // A position line of the version before may not carry the new words,
    // and a line of this one must carry all of them.
    std::string text = app::storms::LiveDataText(*old);
    const std::string fix = "FIX 1791201600 270 -876 105 HU 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n";
    ASSERT_NE(text.find(fix), std::string::npos) << text;
    std::string asOld = text;
    asOld.replace(0, 15, "GALEVIEW LIVE 1");
    EXPECT_FALSE(app::storms::ParseLiveData(asOld));
    std::string shortLine = text;
    shortLine.replace(shortLine.find(fix), fix.size(), "FIX 1791201600 270 -876 105 HU 0 0 0 0\r\n");
    EXPECT_FALSE(app::storms::ParseLiveData(shortLine));
    std::string tooFar = text;
    tooFar.replace(tooFar.find(fix), fix.size(), "FIX 1791201600 270 -876 105 HU 0 1501 0 0 0 0 0 0 0 0 0 0 0\r\n");
    EXPECT_FALSE(app::storms::ParseLiveData(tooFar));
}

TEST(LiveData, RefusesWhatItDidNotWrite) {
    LiveData d{kT0, 12 * 3600, 72 * 3600, {FromDecks("bal092022_landfall.dat")}};
    const std::string good = app::storms::LiveDataText(d);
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
    ASSERT_TRUE(app::storms::ParseLiveData(good));
    for (const Case& c : cases) EXPECT_FALSE(app::storms::ParseLiveData(c.text)) << c.what;
}

TEST(LiveData, FreshStaleRemovedBySysopsLimits) {
    const LiveData d{kT0, 12 * 3600, 72 * 3600, {}};
    EXPECT_EQ(app::storms::FreshnessAt(d, kT0 + 12 * 3600), app::storms::Freshness::kFresh);
    EXPECT_EQ(app::storms::FreshnessAt(d, kT0 + 12 * 3600 + 1), app::storms::Freshness::kStale);
    EXPECT_EQ(app::storms::FreshnessAt(d, kT0 + 72 * 3600), app::storms::Freshness::kStale);
    EXPECT_EQ(app::storms::FreshnessAt(d, kT0 + 72 * 3600 + 1), app::storms::Freshness::kRemoved);
    EXPECT_EQ(app::storms::NotUpdatedSince(d), "not updated since 9 Oct 1200 UTC");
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
    for (const Case& c : cases) EXPECT_EQ(app::storms::StormLabelWithCategory(c.storm), c.label) << c.label;

    // A numbered system the center advises on before it is a cyclone, and
    // what is left of one.
    LiveStorm ptc{16, 2026, "SIXTEEN", {At(kT0, 250, -800, 35, "DB")}, {}, 0, std::nullopt};
    EXPECT_EQ(app::storms::StormLabel(ptc), "Potential Tropical Cyclone Sixteen");
    LiveStorm remnant{5, 2026, "ERNESTO", {At(kT0, 250, -800, 65, "HU"), At(kT0 + 3600, 260, -800, 25, "LO")}, {}, 0,
                      std::nullopt};
    EXPECT_EQ(app::storms::StormLabel(remnant), "Remnant Low Ernesto");
    remnant.observed.back().level = "DB";
    EXPECT_EQ(app::storms::StormLabel(remnant), "Remnants of Ernesto");
    for (auto [knots, cat] : {std::pair{63, 0}, {64, 1}, {82, 1}, {83, 2}, {96, 3}, {112, 3}, {113, 4}, {137, 5}})
        EXPECT_EQ(app::storms::HurricaneCategory(knots), cat) << knots;
}

TEST(LiveWords, SpecialFixesKeepTheirMinutes) {
    const LiveStorm ian = FromDecks("bal092022_landfall.dat");
    // 19:05 and 20:35 are fixes of their own, after the 18 UTC one.
    std::vector<std::string> times;
    for (const LivePosition& p : ian.observed) times.push_back(app::storms::FixTimeText(p.time));
    for (const char* expected : {"27 Sep 0830 UTC", "28 Sep 18 UTC", "28 Sep 1905 UTC", "28 Sep 2035 UTC"})
        EXPECT_NE(std::find(times.begin(), times.end(), expected), times.end()) << expected;
    const LiveStorm landfall = AsOf("bal092022_landfall.dat", update::UtcSeconds(2022, 9, 28, 21));
    EXPECT_EQ(app::storms::LiveTitle(landfall), "Hurricane Ian (Cat 4), 145 mph at 28 Sep 2035 UTC");
}

TEST(LiveWords, TitlesFitBesideTheLatitudeLabels) {
    const LiveStorm b = FromDecks("bal022024_phases.dat");
    // Beryl's last fix is north of the map; the class words give way to fit.
    EXPECT_EQ(app::storms::LiveTitle(b), "Beryl, left the map, last at 42.7N 81.3W, 11 Jul 00 UTC");
    LiveStorm isaias = FromDecks("bal092022_landfall.dat", "aal092026_sample.dat");
    isaias.name = "ISAIAS";
    isaias.observed = {At(isaias.forecastTime, 270, -876, 105, "HU")};
    const std::string title = app::storms::LiveTitle(isaias);
    EXPECT_EQ(title, "Hurricane Isaias (Cat 3), 120 mph at 9 Oct 1200 UTC; forecast to +60 h");
    EXPECT_LE(title.size(), app::storms::kLiveTitleWidth);
    const LiveData d{kT0, 12 * 3600, 72 * 3600, {}};
    EXPECT_EQ(app::storms::StaleTitle(isaias, d), "Hurricane Isaias (Cat 3), not updated since 9 Oct 1200 UTC");
}

TEST(LiveWords, MotionFromTheForecastsFirstLegElseTheLastTwoFixes) {
    LiveStorm isaias = FromDecks("bal092022_landfall.dat", "aal092026_sample.dat");
    // 27.0N 87.6W at hour 0 to 27.7N 87.3W at hour 3: north-north-east, about 17 mph.
    auto m = app::storms::MotionOf(isaias);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->compassPoint, "NORTHNORTHEAST");
    EXPECT_EQ(m->milesPerHour, 17);
    // Ian from 24.6N 82.9W (02 UTC) to 25.2N 82.9W (06 UTC): north, about 10 mph.
    const LiveStorm ian = AsOf("bal092022_landfall.dat", update::UtcSeconds(2022, 9, 28, 6));
    m = app::storms::MotionOf(ian);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->compassPoint, "NORTH");
    EXPECT_EQ(m->milesPerHour, 10);
    EXPECT_FALSE(app::storms::MotionOf(LiveStorm{1, 2026, "A", {At(kT0, 250, -800, 50, "TS")}, {}, 0, std::nullopt}));
}

// A special fix repeats the position of the fix before it: the motion comes
// from the last fix at another place.
TEST(LiveWords, MotionSkipsAFixAtThePresentsPlace) {
    // Ian at 30 Sep 18:05, as at 18 UTC: 33.3N 79.2W, come from 31.5N 79.0W at 12 UTC.
    const LiveStorm ian = AsOf("bal092022_carolina.dat", update::UtcSeconds(2022, 9, 30, 18) + 5 * 60);
    ASSERT_EQ(ian.observed.size(), 5u);
    ASSERT_EQ(ian.observed[3].latitudeTenths, ian.observed[4].latitudeTenths);
    ASSERT_EQ(ian.observed[3].longitudeTenths, ian.observed[4].longitudeTenths);
    auto m = app::storms::MotionOf(ian);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->compassPoint, "NORTH");
    EXPECT_EQ(m->milesPerHour, 21);  // 1.8 degrees north, 0.2 west, in 6 h 5 min
    // A forecast whose first leg goes nowhere says nothing: the fixes do.
    LiveStorm still = ian;
    still.forecastStart = ian.observed.back();
    still.forecast = {ian.observed.back()};
    still.forecast[0].time += 12 * 3600;
    m = app::storms::MotionOf(still);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->compassPoint, "NORTH");
    // Every fix at one place: no motion.
    LiveStorm parked{1, 2026, "A", {At(kT0, 250, -800, 50, "TS"), At(kT0 + 3600, 250, -800, 50, "TS")}, {}, 0, std::nullopt};
    EXPECT_FALSE(app::storms::MotionOf(parked));
}

// The sixteen compass points round the rose, each from a leg of three
// degrees along the middle of its sector.
TEST(LiveWords, MotionNamesEachOfTheSixteenPoints) {
    const char* const kNames[16] = {"NORTH", "NORTHNORTHEAST", "NORTHEAST", "EASTNORTHEAST", "EAST", "EASTSOUTHEAST",
                                    "SOUTHEAST", "SOUTHSOUTHEAST", "SOUTH", "SOUTHSOUTHWEST", "SOUTHWEST",
                                    "WESTSOUTHWEST", "WEST", "WESTNORTHWEST", "NORTHWEST", "NORTHNORTHWEST"};
    for (int i = 0; i < 16; ++i) {
        const double course = i * 22.5 * 3.14159265358979 / 180;  // clockwise from north
        const int north = static_cast<int>(std::lround(30 * std::cos(course)));
        const int east = static_cast<int>(std::lround(30 * std::sin(course) / std::cos(25.0 * 3.14159265358979 / 180)));
        const LiveStorm s{1, 2026, "A",
                          {At(kT0, 250 - north / 2, -800 - east / 2, 50, "TS"),
                           At(kT0 + 6 * 3600, 250 - north / 2 + north, -800 - east / 2 + east, 50, "TS")},
                          {}, 0, std::nullopt};
        const auto m = app::storms::MotionOf(s);
        ASSERT_TRUE(m) << i;
        EXPECT_EQ(m->compassPoint, kNames[i]) << i * 22.5 << " degrees";
    }
}

TEST(LiveWords, MapTrackTellsPastPresentAndForecast) {
    LiveStorm s{7, 2026, "ALPHA",
                {At(kT0, 180, -600, 50, "TS"), At(kT0 + 6 * 3600, 241, -700, 60, "TS"),
                 At(kT0 + 12 * 3600, 245, -700, 70, "HU")},  // the present, in the cell of the fix before it
                {At(kT0 + 24 * 3600, 300, -750, 90, "HU"), At(kT0 + 36 * 3600, 450, -600, 70, "HU")},
                kT0 + 12 * 3600,
                std::nullopt};
    const app::storms::MapTrack t = app::storms::MapTrackOf(s);
    EXPECT_TRUE(t.past.empty());  // 18 N is south of the map; 24.1 N gives its cell to the present
    ASSERT_TRUE(t.present);
    EXPECT_EQ(t.present->latitudeTenths, 245);
    ASSERT_EQ(t.forecast.size(), 1u);  // 45 N is north of it
    EXPECT_EQ(t.forecastHours, 12);
}

// A session keeps LIVE.GVW parsed: the file is read again when another file
// takes its place, when its size or time of change differ, or when it goes;
// a file changed moments ago is read each time.
class LiveDataKept : public galeview::testing::DoorDirTest {
protected:
    static std::string text(int storms) {
        LiveData d;
        d.updated = 1'800'000'000;
        for (int i = 1; i <= storms; ++i)
            d.storms.push_back({i, 2027, "KEPT", {{1'800'000'000, 250, -800, 90, "HU"}}, {}, 0, std::nullopt});
        return app::storms::LiveDataText(d);
    }
    // The file's time of change is set from the clock the cache reads (an
    // hour ago, or now), so the test holds whatever the file system's own
    // clock says, under a moved clock too.
    void write(const std::string& name, const std::string& bytes, bool old = true) const {
        std::ofstream(dir() / name, std::ios::binary) << bytes;
        const auto now = std::filesystem::file_time_type::clock::now();
        std::filesystem::last_write_time(dir() / name, old ? now - std::chrono::hours(1) : now);
    }
    std::size_t storms(app::storms::LiveDataCache& c) const {
        const auto& d = c.read(dir());
        return d ? d->storms.size() : 0;
    }
};

TEST_F(LiveDataKept, ReadAgainOnlyWhenTheFileChanges) {
    app::storms::LiveDataCache c;
    EXPECT_EQ(storms(c), 0u);  // none yet
    EXPECT_EQ(storms(c), 0u);
    EXPECT_EQ(c.reads(), 1);
    write("LIVE.GVW", text(1));
    EXPECT_EQ(storms(c), 1u);
    EXPECT_EQ(storms(c), 1u);
    EXPECT_EQ(c.reads(), 2);
    write("new.tmp", text(2));  // another file renamed over it, as the update writes it
    std::filesystem::rename(dir() / "new.tmp", dir() / "LIVE.GVW");
    EXPECT_EQ(storms(c), 2u);
    EXPECT_EQ(c.reads(), 3);
    write("LIVE.GVW", text(3));  // rewritten in place: another size
    EXPECT_EQ(storms(c), 3u);
    EXPECT_EQ(c.reads(), 4);
    std::filesystem::remove(dir() / "LIVE.GVW");
    EXPECT_EQ(storms(c), 0u);
    EXPECT_EQ(c.reads(), 5);
    write("LIVE.GVW", text(1), false);  // just written: read each time
    EXPECT_EQ(storms(c), 1u);
    EXPECT_EQ(storms(c), 1u);
    EXPECT_EQ(c.reads(), 7);
}
