// The caller's screens with live storms beside them, on the fake platform:
// what a caller sees when the door has no live storms (byte for byte what
// it always sent), the offers of item C, and the maps of a live storm.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "app/gale.h"
#include "app/main_menu.h"
#include "app/storm_dir.h"
#include "app/storms/alert.h"
#include "app/storms/forecast.h"
#include "app/storms/live_data.h"
#include "app/storms/live_map.h"
#include "app/storms/storm_screens.h"
#include "app/storms/storm_viewer.h"
#include "base/text.h"
#include "doorkit/door.h"
#include "support/caller_terminal.h"
#include "support/fake_platform.h"
#include "update/atcf.h"
#include "update/live_storms.h"

using namespace galeview;
using galeview::testing::CallerTerminal;
using galeview::testing::FakePlatform;
using galeview::testing::TypeEachSecond;

namespace {

namespace fs = std::filesystem;

// A whole door directory: the data files the door ships with.
class LiveScreens : public galeview::testing::DoorDirTest {
protected:
    void SetUp() override {
        DoorDirTest::SetUp();
        for (const auto& e : fs::directory_iterator(GALEVIEW_DATA_DIR))
            if (e.is_regular_file()) fs::copy(e.path(), dir());
    }
};

// A caller's tour through the storm items with typed answers: item C with
// the worked example's numbers, its legend and map, its track, back to the
// menu; item E with a sysop's storm file; item B.
const std::vector<std::string> kTypedTour = {
    "c", "85.60\r", "34.54\r", "80.00\r", "25.00\r", "Andrew\r", "75\r", "1", "2",  // entry
    "1", "\r", "\r",                                                               // legend, map
    "2", "\r",                                                                     // track
    "3",                                                                           // menu
    "e", "andrew.92\r", "\r",                                                      // item E
    "b", "\r", "\r",                                                               // item B
};

// Runs the main menu with the caller's keys two seconds apart; the caller
// hangs up a few seconds after the last one. Returns what the caller got.
std::string RunTour(FakePlatform& fp, const std::vector<std::string>& keys) {
    const auto last = TypeEachSecond(fp, keys, 1000, 2000);
    fp.line.dropCarrier(last + 5000);
    app::Gale g{fp.door};
    try {
        app::RunMainMenu(g);
    } catch (const doorkit::SessionEnd&) {
    }
    return fp.line.sent();
}

std::string FixtureBytes(const std::string& name) {
    std::ifstream in(fs::path(GALEVIEW_FIXTURES) / "live" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Ian from its real b-deck as the feed had it at its 06 UTC fix of 28 Sep
// 2022 (25.2N 82.9W, 120 kt, moving north), moved in time so that fix is
// `age` seconds before the door's clock.
app::storms::LiveStorm IanAt(std::int64_t now, std::int64_t age = 3 * 3600) {
    auto deck = update::ParseDeck(FixtureBytes("bal092022_landfall.dat"));
    EXPECT_TRUE(deck.ok()) << deck.error;
    const std::int64_t fix = update::UtcSeconds(2022, 9, 28, 6);
    std::erase_if(deck.lines, [&](const update::DeckLine& l) { return l.time > fix; });
    for (auto& l : deck.lines) l.time += now - age - fix;
    return *update::StormFromBestTrack(9, 2022, deck.lines);
}

// LIVE.GVW as the update writes it, its last good run `age` before now.
void WriteLive(const std::vector<app::storms::LiveStorm>& storms, std::int64_t now, std::int64_t age = 3600) {
    const app::storms::LiveData d{now - age, app::storms::kDefaultStaleAfter, app::storms::kDefaultRemoveAfter, storms};
    std::ofstream(app::storms::kLiveDataFile.data(), std::ios::binary) << app::storms::LiveDataText(d);
}

// Item C alone with the caller's keys (two seconds apart); the caller hangs
// up a few seconds after the last one.
struct EntryRun {
    std::string sent;
    app::storms::TrackedStorm storm;
};
EntryRun RunEntry(const std::vector<std::string>& keys, const std::string& city = {}) {
    FakePlatform fp;
    fp.door.session.City = city;
    const auto last = TypeEachSecond(fp, keys, 1000, 2000);
    fp.line.dropCarrier(last + 5000);
    app::Gale g{fp.door};
    try {
        app::storms::TrackHurricane(g);
    } catch (const doorkit::SessionEnd&) {
    }
    return {fp.line.sent(), g.storm};
}

std::int64_t DoorNow() { return FakePlatform().clock.utcSeconds(); }

// Typed answers for Ian at its 06 UTC fix and a caller at Tampa, as
// city.dat holds it: the numbers the two offers stand for.
const std::vector<std::string> kTypedIan = {"82.48\r", "27.97\r", "82.9\r", "25.2\r", "IAN\r", "140\r", "1\r"};

}  // namespace

// The capture was recorded from the door before it knew of live storms.
TEST_F(LiveScreens, WithoutLiveStormsTheTourIsByteForByteAsBefore) {
    FakePlatform fp;
    const std::string sent = RunTour(fp, kTypedTour);
    const std::string before = FixtureBytes("typed_tour.bytes");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(sent, before) << "first difference at byte "
                            << std::mismatch(sent.begin(), sent.end(), before.begin(), before.end()).first - sent.begin();
}

TEST_F(LiveScreens, AnUpdateWithNoActiveStormChangesNothing) {
    WriteLive({}, DoorNow());
    FakePlatform fp;
    EXPECT_EQ(RunTour(fp, kTypedTour), FixtureBytes("typed_tour.bytes"));
    // Nor does a list of storms that has been withdrawn, or one of storms all off the map.
    app::storms::LiveStorm east = IanAt(DoorNow());
    for (auto& p : east.observed) p.longitudeTenths = -250;
    for (auto [storms, age] : {std::pair{std::vector<app::storms::LiveStorm>{IanAt(DoorNow())}, app::storms::kDefaultRemoveAfter + 1},
                               {std::vector<app::storms::LiveStorm>{east}, std::int64_t{3600}}}) {
        WriteLive(storms, DoorNow(), age);
        FakePlatform again;
        EXPECT_EQ(RunTour(again, kTypedTour), FixtureBytes("typed_tour.bytes"));
    }
}

TEST_F(LiveScreens, ACityNotInCityDatAsksNothing) {
    for (const char* city : {"", "Atlantis, ZZ", "Tampa", "Tampa, Florida"}) {
        FakePlatform fp;
        fp.door.session.City = city;
        EXPECT_EQ(RunTour(fp, kTypedTour), FixtureBytes("typed_tour.bytes")) << city;
    }
}

TEST_F(LiveScreens, NoAnswersGiveTheTypedEntryAfterTheOffers) {
    const EntryRun none = RunEntry(kTypedIan);  // no live storms, no city in the drop file
    auto after = [](std::vector<std::string> first) {
        first.insert(first.end(), kTypedIan.begin(), kTypedIan.end());
        return first;
    };
    // The offers stand before the entry; from its first clear screen on,
    // the bytes are those of a door without live storms and a caller who
    // typed everything.
    auto offersBefore = [&](const EntryRun& r) {
        EXPECT_GE(r.sent.size(), none.sent.size());
        EXPECT_EQ(r.sent.substr(r.sent.size() - std::min(r.sent.size(), none.sent.size())), none.sent);
        EXPECT_EQ(r.storm, none.storm);
        return r.sent.substr(0, r.sent.size() - std::min(r.sent.size(), none.sent.size()));
    };
    const std::string cityOnly = offersBefore(RunEntry(after({"n"}), "Tampa, FL"));
    EXPECT_EQ(galeview::testing::PlainText(cityOnly), " Use TAMPA, FL (82.48W 27.97N)? (Y/N) n\r\n");

    WriteLive({IanAt(DoorNow())}, DoorNow());
    const std::string both = offersBefore(RunEntry(after({"n", "n"}), "Tampa, FL"));
    EXPECT_NE(both.find(" Track HURRICANE IAN, 140 mph, now 25.2N 82.9W? (Y/N)"), std::string::npos) << both;
    EXPECT_NE(both.find(" Use TAMPA, FL (82.48W 27.97N)? (Y/N)"), std::string::npos) << both;
}

TEST_F(LiveScreens, TwoYesAnswersFillTheEntryAsTypingTheNumbers) {
    const EntryRun typed = RunEntry(kTypedIan);
    WriteLive({IanAt(DoorNow())}, DoorNow());
    const EntryRun taken = RunEntry({"y", "y"}, "tampa  fl");
    // Where it lies is told by the compass point of its bearing: 82.2 degrees
    // from the east-west line, a little west of due south. The exact
    // comparisons of typed numbers call it "South Of West".
    EXPECT_EQ(typed.storm.RelativePosition, "South Of West");
    EXPECT_EQ(taken.storm.RelativePosition, "Due South");
    app::storms::TrackedStorm same = taken.storm;
    same.RelativePosition = typed.storm.RelativePosition;
    EXPECT_EQ(same, typed.storm);
    EXPECT_EQ(taken.storm.CompassPoint, "NORTH");
    EXPECT_EQ(taken.storm.StormClass, "Hurricane");
    // The alert screen the caller then sees is the typed one's, field for
    // field, but for that one.
    CallerTerminal a, b;
    a.feed(typed.sent);
    b.feed(taken.sent);
    for (const app::storms::ScreenText& f : app::storms::AlertFields(taken.storm))
        EXPECT_EQ(b.rowText(f.row).substr(f.col - 1, f.text.size()), f.text) << b.dump();
    // Apart from what the forecast says for the caller (rows 2 to 5, left of
    // the storm's box) and the note under the alert scale (row 23).
    for (int row = 1; row <= 25; ++row) {
        if (row >= 2 && row <= 5) {
            EXPECT_EQ(a.rowText(row).substr(48), b.rowText(row).substr(48)) << row;
            continue;
        }
        if (row == 23 || row == 16) continue;  // 16: where the storm lies, by its bearing
        EXPECT_EQ(a.rowText(row), b.rowText(row)) << row;
    }
    EXPECT_NE(b.rowText(23).find(app::storms::kAlertScaleNote), std::string::npos) << b.dump();
}

// Ian after it became post-tropical (1 Oct 00 UTC: 34.4N 79.3W, 50 kt),
// moved so that fix is an hour old.
app::storms::LiveStorm PostTropicalIan(std::int64_t now) {
    auto deck = update::ParseDeck(FixtureBytes("bal092022_carolina.dat"));
    EXPECT_TRUE(deck.ok()) << deck.error;
    const std::int64_t fix = update::UtcSeconds(2022, 10, 1, 0);
    std::erase_if(deck.lines, [&](const update::DeckLine& l) { return l.time > fix; });
    for (auto& l : deck.lines) l.time += now - 3600 - fix;
    return *update::StormFromBestTrack(9, 2022, deck.lines);
}

// The alert screen names a storm that is no longer tropical as the feed
// does, where its wind alone would name it a tropical storm; the rung still
// goes by the wind.
TEST_F(LiveScreens, APostTropicalStormKeepsItsNameOnTheAlertScreen) {
    app::storms::LiveStorm ian = PostTropicalIan(DoorNow());
    WriteLive({ian}, DoorNow());
    EntryRun r = RunEntry({"y", "y"}, "tampa  fl");
    EXPECT_NE(r.sent.find("Track POST-TROPICAL CYCLONE IAN, 60 mph, now 34.4N 79.3W? (Y/N)"), std::string::npos);
    EXPECT_EQ(r.storm.StormClass, "Post-Tropical Cyclone");
    CallerTerminal t;
    t.feed(r.sent);
    EXPECT_EQ(t.rowText(4).substr(50, 21), "Post-Tropical Cyclone") << t.dump();
    EXPECT_EQ(r.storm.AlertLevel, "STAND BY");  // 480 miles from Tampa
    // Moved to 200 miles off Tampa with hurricane-force winds: the warning of a hurricane.
    ian.observed.back().latitudeTenths = 280, ian.observed.back().longitudeTenths = -790;
    ian.observed.back().windKnots = 70;
    WriteLive({ian}, DoorNow());
    r = RunEntry({"y", "y"}, "tampa  fl");
    EXPECT_EQ(r.storm.StormClass, "Post-Tropical Cyclone");
    EXPECT_EQ(r.storm.AlertLevel, "Hurricane Warning") << r.storm.Distance;
}

TEST_F(LiveScreens, OnlyStormsOnTheMapAreOfferedAndNoneOnceTheListIsRemoved) {
    const std::int64_t now = DoorNow();
    app::storms::LiveStorm east = IanAt(now);
    east.number = 10, east.name = "JULIA";
    for (auto& p : east.observed) p.longitudeTenths = -250;  // 25 W: east of the map
    WriteLive({east, IanAt(now)}, now);
    const EntryRun r = RunEntry({"y", "82.48\r", "27.97\r"});
    EXPECT_EQ(galeview::testing::CountOf(r.sent, "Track "), 1u);
    EXPECT_NE(r.sent.find("Track HURRICANE IAN"), std::string::npos);
    EXPECT_EQ(r.storm.StormName, "IAN");

    // One question a storm, in the list's order, until one is taken.
    app::storms::LiveStorm second = IanAt(now);
    second.number = 11, second.name = "KARL";
    WriteLive({IanAt(now), second}, now);
    const EntryRun r2 = RunEntry({"n", "y", "82.48\r", "27.97\r"});
    EXPECT_NE(r2.sent.find("Track HURRICANE KARL"), std::string::npos);
    EXPECT_EQ(r2.storm.StormName, "KARL");

    // A LIVE.GVW that is a link is not the update's file: nothing is offered.
    fs::rename(app::storms::kLiveDataFile, "elsewhere.gvw");
    fs::create_symlink("elsewhere.gvw", app::storms::kLiveDataFile);
    EXPECT_EQ(RunEntry(kTypedIan).sent.find("Track "), std::string::npos);
    fs::remove(app::storms::kLiveDataFile);

    // Past the stale limit the offer says so; past the removal limit there is none.
    WriteLive({IanAt(now)}, now, app::storms::kDefaultStaleAfter + 60);
    EXPECT_NE(RunEntry({"n"}).sent.find("not updated since"), std::string::npos);
    WriteLive({IanAt(now)}, now, app::storms::kDefaultRemoveAfter + 60);
    EXPECT_EQ(RunEntry(kTypedIan).sent, [&] {
        fs::remove(app::storms::kLiveDataFile);
        return RunEntry(kTypedIan).sent;
    }());
}

namespace {

// The fixture LIVE.GVW (Isaias over the Gulf with its forecast, and a
// disturbance far east of the map), moved in time so Isaias's latest fix
// (27.0N 87.6W, 105 kt) is six hours before the door's clock.
app::storms::LiveData FixtureLive() {
    auto d = app::storms::ParseLiveData(FixtureBytes("LIVE.GVW"));
    EXPECT_TRUE(d);
    if (!d) return {};
    const std::int64_t shift = (DoorNow() - 6 * 3600 - d->storms[0].observed.back().time) / 3600 * 3600;
    for (app::storms::LiveStorm& s : d->storms) {
        for (auto* list : {&s.observed, &s.forecast})
            for (app::storms::LivePosition& p : *list) p.time += shift;
        if (s.forecastStart) s.forecastStart->time += shift;
        if (s.forecastTime != 0) s.forecastTime += shift;
    }
    return *d;
}
std::int64_t FixtureFix() { return FixtureLive().storms[0].observed.back().time; }

// The fixture's storms, the last good update `age` before the door's clock.
void WriteFixtureLive(std::int64_t age) {
    auto d = FixtureLive();
    d.updated = DoorNow() - age;
    std::ofstream(app::storms::kLiveDataFile.data(), std::ios::binary) << app::storms::LiveDataText(d);
    std::ofstream("AL09ACT.DAT", std::ios::binary) << "Isaias as the update wrote it\r\n87.60\r\n27.00\r\n";
    std::ofstream("MENU.GVW", std::ios::binary)
        << std::string(app::storms::kBlockBeginPrefix) + " (hurricane center data, updated 9 Oct 1200 UTC) --------\r\n"
        << "AL09ACT.DAT   Hurricane Isaias (Cat 3), 120 mph at 9 Oct 1200 UTC\r\n"
        << std::string(app::storms::kBlockEnd) << "\r\nCat 5  ANDREW.92\r\n";
}

// Item E with the caller asking for a file, on the caller's terminal.
void ItemE(CallerTerminal& t, const std::string& answer, std::string* sent = nullptr) {
    FakePlatform fp;
    fp.line.type(answer + "\r", 1000);
    fp.line.dropCarrier(10000);
    app::Gale g{fp.door};
    try {
        app::storms::SeePreviousStorms(g);
    } catch (const doorkit::SessionEnd&) {
    }
    t.feed(fp.line.sent());
    if (sent) *sent = fp.line.sent();
}

using Cell = std::pair<int, int>;

}  // namespace

TEST_F(LiveScreens, ALiveMapTellsPastNowAndForecast) {
    WriteFixtureLive(3600);
    setenv("TZ", "CST6CDT,M3.2.0,M11.1.0", 1);  // the sysop's zone, for the times shown
    tzset();
    CallerTerminal t;
    ItemE(t, "al09act.dat");
    // The title on the top row, over the map's 71 columns; the 40 N label beside it.
    const std::string title =
        "HURRICANE ISAIAS (CAT 3), 120 MPH AT " + base::Upper(app::storms::UtcText(FixtureFix())) + "; FORECAST TO +60 H";
    EXPECT_EQ(t.rowText(1).substr(0, title.size()), title) << t.dump();
    EXPECT_EQ(t.rowText(1).substr(72, 5), " 40\xF8N") << t.dump();
    // The forecast's last point (39.1N 81.0W) falls on the title row: not drawn.
    EXPECT_EQ(t.cell(1, 20).ch, static_cast<unsigned char>(title[19])) << t.dump();
    struct Mark {
        Cell at;
        unsigned char ch;
        int fg, bg;
        bool blink;
    } marks[] = {
        {{17, 10}, 'H', 0, 4, true},   // past: 23.4N 90.6W
        {{16, 12}, 'H', 0, 4, true},   //       24.8N 89.0W
        {{14, 13}, 21, 12, 0, true},   // now:  27.0N 87.6W, a hurricane
        {{13, 13}, 'M', 14, 0, false},  // forecast +3 h, 105 kt: a major hurricane
        {{11, 14}, 'M', 14, 0, false},  // +12 h, 100 kt
        {{8, 13}, 'S', 14, 0, false},   // +24 h, a tropical storm
        {{6, 13}, 'L', 14, 0, false},   // +36 h and +48 h, a remnant low
        {{4, 16}, 'L', 14, 0, false},
    };
    for (const Mark& m : marks) {
        const auto c = t.cell(m.at.first, m.at.second);
        EXPECT_EQ(c.ch, m.ch) << m.at.first << "," << m.at.second << "\n" << t.dump();
        EXPECT_EQ(c.fg, m.fg) << m.at.first << "," << m.at.second;
        EXPECT_EQ(c.bg, m.bg) << m.at.first << "," << m.at.second;
        EXPECT_EQ(c.blink, m.blink) << m.at.first << "," << m.at.second;
    }
    // The legend: each mark as drawn, then its words; the pause beside it.
    const std::string legend = t.rowText(23);
    EXPECT_EQ(legend.substr(1, 7), "H past ") << t.dump();
    EXPECT_EQ(t.cell(23, 2).bg, 4);
    EXPECT_NE(legend.find("\x15 now NNE 17 mph"), std::string::npos) << legend;  // the forecast's first leg
    EXPECT_NE(legend.find("MSL forecast +60 h"), std::string::npos) << legend;
    EXPECT_NE(legend.find("Press (ENTER) to Continue"), std::string::npos) << legend;
    // The cone under the marks, on the map's blank cells only: the Gulf
    // south of the coast at 29-30 N, days 1 to 3, white on the water's blue.
    const auto map = app::storms::MapScreenModel(fs::current_path());
    ASSERT_TRUE(map);
    for (auto [row, col] : {Cell{12, 13}, Cell{12, 14}, Cell{9, 13}}) {
        EXPECT_EQ(t.cell(row, col).ch, 0xB1) << row << "," << col << "\n" << t.dump();
        EXPECT_EQ(t.cell(row, col).fg, app::storms::kConeNearFg);
        EXPECT_EQ(t.cell(row, col).bg, (map->cell(row, col).attr >> 4) & 7);
    }
    // Never over a coast line's cell, nor a label's letters ("AL", "KY").
    for (auto [row, col] : {Cell{10, 12}, Cell{10, 13}, Cell{10, 14}, Cell{8, 12}, Cell{8, 14}, Cell{3, 15}, Cell{3, 16}})
        EXPECT_EQ(t.cell(row, col).ch, map->cell(row, col).ch) << row << "," << col << "\n" << t.dump();
    // The longitude labels under the map are as the map has them.
    EXPECT_EQ(t.rowText(22).substr(0, 4), "100\xF8") << t.dump();
    // Each point's day and time beside its mark where there is room: over
    // the Gulf's water, else over border lines, never over a state's letters.
    EXPECT_EQ(t.rowText(13).substr(4, 7), "Tue 3AM") << t.dump();  // +3 h, left of its mark at column 13
    EXPECT_EQ(t.rowText(11).substr(15, 8), "Tue 12PM") << t.dump();  // +12 h, right of its mark at column 14
    EXPECT_EQ(t.cell(13, 5).fg, app::storms::kForecastFg);
    EXPECT_EQ(t.rowText(6).substr(7, 2), "AR") << t.dump();  // +36 h finds no room
    EXPECT_EQ(t.rowText(6).substr(18, 2), "SC") << t.dump();

    // Enter on the map: the forecast's page, each point's day and time in the
    // sysop's zone, the points off the map said so, what the cone is.
    CallerTerminal page;
    ItemE(page, "al09act.dat\r");
    unsetenv("TZ");
    tzset();
    const std::string words = galeview::testing::PlainText(page.dump());
    for (const char* line : {" Hurricane Isaias: official forecast of 22 Dec 06 UTC (Tue 12 AM CST)",
                             " Now 27.0N 87.6W, 120 mph, fix of 22 Dec 06 UTC",
                             "   M +  3 h  Tue 3 AM CST   27.7N 87.3W 120 mph major hurricane",
                             "   S + 24 h  Wed 12 AM CST  32.1N 87.1W  65 mph tropical storm",
                             "   L + 60 h  Thu 12 PM CST  39.1N 81.0W  25 mph remnant low",
                             "L post-tropical/low",
                             "reach well beyond the cone."})
        EXPECT_NE(words.find(line), std::string::npos) << line << "\n" << page.dump();
}

TEST_F(LiveScreens, StaleAndRemovedListsOnTheDoorsClock) {
    struct Case {
        const char* name;
        std::int64_t age;
        bool stale, removed;
    } cases[] = {
        {"fresh", 3600, false, false},
        {"just fresh", app::storms::kDefaultStaleAfter, false, false},
        {"stale", app::storms::kDefaultStaleAfter + 1, true, false},
        {"still shown", app::storms::kDefaultRemoveAfter, true, false},
        {"removed", app::storms::kDefaultRemoveAfter + 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFixtureLive(c.age);
        const std::string since = "not updated since " + app::storms::UtcText(DoorNow() - c.age);
        std::string sent;
        CallerTerminal list;
        ItemE(list, "quit", &sent);
        const std::string plain = galeview::testing::PlainText(sent);
        EXPECT_EQ(plain.find(since) != std::string::npos, c.stale) << plain;
        EXPECT_EQ(plain.find(app::storms::kLiveUnavailable) != std::string::npos, c.removed) << plain;
        EXPECT_EQ(plain.find("AL09ACT.DAT   Hurricane Isaias") != std::string::npos, !c.removed) << plain;
        EXPECT_NE(plain.find("Cat 5  ANDREW.92"), std::string::npos);  // the sysop's own lines stay

        CallerTerminal map;
        ItemE(map, "AL09ACT.DAT", &sent);
        if (c.removed) {
            EXPECT_NE(sent.find("Sorry, that file is not found."), std::string::npos);
        } else {
            EXPECT_NE(map.rowText(1).find(c.stale ? "HURRICANE ISAIAS (CAT 3), NOT UPDATED SINCE" : "HURRICANE ISAIAS (CAT 3), 120 MPH"),
                      std::string::npos)
                << map.dump();
        }
        // The main menu names the storm only while the list is fresh.
        FakePlatform fp;
        const std::string menu = RunTour(fp, {});
        EXPECT_EQ(menu.find("Active now: HURRICANE ISAIAS (Cat 3) \xC4 C to track, E to see") != std::string::npos,
                  !c.stale)
            << galeview::testing::PlainText(menu);
    }
}

TEST_F(LiveScreens, TheMenuLineStandsInTheRowTheMenuLeavesEmpty) {
    FakePlatform before;
    const std::string plain = RunTour(before, {});
    WriteFixtureLive(3600);
    FakePlatform fp;
    const std::string withLine = RunTour(fp, {});
    CallerTerminal a, b;
    a.feed(plain);
    b.feed(withLine);
    for (int row = 1; row <= 22; ++row) EXPECT_EQ(a.rowText(row), b.rowText(row)) << row;
    const std::string line = "Active now: HURRICANE ISAIAS (Cat 3) \xC4 C to track, E to see";
    EXPECT_EQ(b.rowText(23).find(line), (80 - line.size()) / 2) << b.dump();  // centred
    EXPECT_EQ(b.cursorRow(), 21);  // the menu's prompt waits where it did
}

TEST_F(LiveScreens, ItemBNamesTheStormTheUpdateSet) {
    WriteFixtureLive(3600);
    std::ofstream("sysop.cfg", std::ios::binary) << "80.21\r\n25.78\r\n87.60\r\n27.00\r\n";
    FakePlatform fp;
    const std::string sent = RunTour(fp, {"b", "\r"});  // the caller hangs up at the map
    CallerTerminal t;
    t.feed(sent);
    // Under the map, left of the pause; the map's marks as before.
    EXPECT_EQ(t.rowText(23).find("H: Hurricane Isaias (Cat 3), fix of " + app::storms::FixTimeText(FixtureFix())), 1u)
        << t.dump();
    EXPECT_NE(t.rowText(23).find("Press (ENTER) to Continue"), std::string::npos) << t.dump();
    EXPECT_EQ(t.cell(14, 13).ch, 'H') << t.dump();  // 27.0N 87.6W
    EXPECT_EQ(t.cell(15, 20).ch, 'X') << t.dump();  // the sysop at 25.78N 80.21W
}

TEST_F(LiveScreens, ItemCsMapOfATakenStormShowsItsTrackAboutTheCaller) {
    WriteLive({IanAt(DoorNow())}, DoorNow());
    // Two Y answers, then choice 1: the legend, Enter, the map.
    const EntryRun r = RunEntry({"y", "y", "1", "\r"}, "Tampa, FL");
    CallerTerminal t;
    t.feed(r.sent);
    EXPECT_NE(t.rowText(1).find("HURRICANE IAN (CAT 4), 140 MPH AT "), std::string::npos) << t.dump();
    EXPECT_EQ(t.cell(13, 18).ch, 'X') << t.dump();  // Tampa, 27.97N 82.48W
    EXPECT_EQ(t.cell(13, 18).fg, 11);
    EXPECT_EQ(t.cell(15, 18).ch, 21) << t.dump();  // now: 25.2N 82.9W
    EXPECT_TRUE(t.cell(15, 18).blink);
    for (auto [row, col] : {Cell{16, 18}, {17, 17}, {18, 17}, {19, 17}, {20, 17}})  // the track up from Cuba
        EXPECT_EQ(t.cell(row, col).ch, 'H') << row << "," << col << "\n" << t.dump();
    // The title row holds the title alone across the map's width: none of
    // the map's own top row is left beside it.
    const std::string top = t.rowText(1).substr(0, app::storms::kLiveTitleWidth);
    const std::size_t from = top.find_first_not_of(' '), to = top.find_last_not_of(' ');
    EXPECT_EQ(top.substr(from, to + 1 - from).rfind("HURRICANE IAN (CAT 4), 140 MPH AT ", 0), 0u) << t.dump();
    EXPECT_EQ(top.substr(from, to + 1 - from).find("  "), std::string::npos) << t.dump();
    EXPECT_GT(from, 5u) << t.dump();  // centred, so a short title leaves blanks either side
    const std::string legend = t.rowText(23);
    EXPECT_NE(legend.find("H past"), std::string::npos) << legend;
    EXPECT_NE(legend.find("\x15 now N 10 mph"), std::string::npos) << legend;  // from the last two fixes
    EXPECT_NE(legend.find("X you"), std::string::npos) << legend;
    EXPECT_EQ(legend.find("forecast"), std::string::npos) << legend;  // the feed had no forecast for it
}

TEST_F(LiveScreens, AStormThatHasLeftTheMapSaysSo) {
    WriteFixtureLive(3600);
    app::storms::LiveData d = FixtureLive();
    d.updated = DoorNow() - 3600;
    // Isaias's next fix is north of the map, at 41.5N 79.0W.
    app::storms::LivePosition gone = d.storms[0].observed.back();
    gone.time += 6 * 3600, gone.latitudeTenths = 415, gone.longitudeTenths = -790, gone.level = "EX";
    d.storms[0].observed.push_back(gone);
    d.storms[0].forecast.clear();
    std::ofstream(app::storms::kLiveDataFile.data(), std::ios::binary) << app::storms::LiveDataText(d);
    CallerTerminal t;
    ItemE(t, "al09act.dat");
    // The class words give way so the title fits beside the labels.
    EXPECT_NE(t.rowText(1).find("ISAIAS, LEFT THE MAP, LAST AT 41.5N 79.0W, " + base::Upper(app::storms::FixTimeText(gone.time))),
              std::string::npos)
        << t.dump();
    EXPECT_EQ(t.cell(14, 13).ch, 'H') << t.dump();  // its last position on the map is past track now
    EXPECT_EQ(t.rowText(23).find("now"), std::string::npos) << t.dump();
    EXPECT_NE(t.rowText(23).find("H past"), std::string::npos) << t.dump();
}

// Ian's 06 UTC fix of 28 Sep with the list updated an hour ago: while the
// fix is recent every screen gives it as now; 30 hours old, every screen
// that shows it says it is stale (the offer with the fix's age).
TEST_F(LiveScreens, AStaleFixIsMarkedOnEveryScreen) {
    struct Case {
        const char* name;
        std::int64_t age;
        bool stale;
    } cases[] = {
        {"3 h", 3 * 3600, false},
        {"nearly stale", app::storms::kFixStaleAfter - 600, false},
        {"30 h", 30 * 3600, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t now = DoorNow();
        WriteLive({IanAt(now, c.age)}, now);
        std::ofstream("AL09ACT.DAT", std::ios::binary) << "Ian as the update wrote it\r\n82.90\r\n25.20\r\n";
        std::ofstream("MENU.GVW", std::ios::binary)
            << std::string(app::storms::kBlockBeginPrefix) + " (hurricane center data, updated 9 Oct 1200 UTC) --------\r\n"
            << "AL09ACT.DAT   Hurricane Ian (Cat 4)\r\n"
            << std::string(app::storms::kBlockEnd) << "\r\n";
        std::ofstream("sysop.cfg", std::ios::binary) << "80.21\r\n25.78\r\n82.90\r\n25.20\r\n";

        // The main menu's line, then item B's line under its map.
        FakePlatform fp;
        const std::string tour = galeview::testing::PlainText(RunTour(fp, {"b", "\r"}));
        const std::string active = "Active now: HURRICANE IAN (Cat 4)";
        EXPECT_NE(tour.find(active + (c.stale ? " STALE \xC4" : " \xC4")), std::string::npos) << tour;
        // (The category gives way to the mark, so the line fits left of the pause.)
        const std::string named = c.stale ? "H: Hurricane Ian, fix of " + app::storms::FixTimeText(now - c.age) + " STALE "
                                          : "H: Hurricane Ian (Cat 4), fix of " + app::storms::FixTimeText(now - c.age) + " ";
        EXPECT_NE(tour.find(named + "Press (ENTER)"), std::string::npos) << tour;

        // Item C's offer, then its map of the storm taken.
        const EntryRun r = RunEntry({"y", "y", "1", "\r"}, "Tampa, FL");
        const std::string offer = c.stale ? "Track HURRICANE IAN, 140 mph, at 25.2N 82.9W 30 h ago (STALE)? (Y/N)"
                                          : "Track HURRICANE IAN, 140 mph, now 25.2N 82.9W? (Y/N)";
        EXPECT_NE(r.sent.find(offer), std::string::npos) << galeview::testing::PlainText(r.sent);
        CallerTerminal map;
        map.feed(r.sent);
        EXPECT_EQ(map.rowText(1).find("STALE - HURRICANE IAN (CAT 4)") != std::string::npos, c.stale) << map.dump();
        EXPECT_NE(map.rowText(1).find("HURRICANE IAN (CAT 4)"), std::string::npos) << map.dump();

        // A long name gives way to the fix's age, so the question fits its line.
        app::storms::LiveStorm longName = IanAt(now, c.age);
        longName.name = "TWENTY-ONE", longName.observed.back().level = "EX";
        EXPECT_LE(app::storms::StormOffer(longName, now).size(), 78u) << app::storms::StormOffer(longName, now);
        EXPECT_EQ(app::storms::StormOffer(longName, now).find("30 h ago") != std::string::npos, c.stale);

        // Item E's map of its file.
        CallerTerminal e;
        ItemE(e, "AL09ACT.DAT");
        EXPECT_EQ(e.rowText(1).find("STALE - HURRICANE IAN (CAT 4)") != std::string::npos, c.stale) << e.dump();
        EXPECT_NE(e.rowText(1).find("HURRICANE IAN (CAT 4)"), std::string::npos) << e.dump();
    }
}

// A LIVE.GVW that cannot be read says nothing of how fresh the storms'
// files are: the block MENU.GVW shows is marked as not updated since its
// own time, and a storm file it lists is drawn as stale.
TEST_F(LiveScreens, UnreadableLiveDataCountsAsStale) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"cut short",
         [] {
             const std::string whole = app::storms::LiveDataText(FixtureLive());
             std::ofstream(app::storms::kLiveDataFile.data(), std::ios::binary) << whole.substr(0, whole.size() / 2);
         }},
        {"a link",
         [] {
             fs::rename(app::storms::kLiveDataFile, "elsewhere.gvw");
             fs::create_symlink("elsewhere.gvw", app::storms::kLiveDataFile);
         }},
#ifndef _WIN32
        {"a FIFO",
         [] {
             fs::remove(app::storms::kLiveDataFile);
             ASSERT_EQ(::mkfifo(app::storms::kLiveDataFile.data(), 0600), 0);
         }},
#endif
        {"a folder",
         [] {
             fs::remove(app::storms::kLiveDataFile);
             fs::create_directory(app::storms::kLiveDataFile);
         }},
        {"missing", [] { fs::remove(app::storms::kLiveDataFile); }},
    };
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        WriteFixtureLive(3600);
        spoil();
        std::string sent;
        CallerTerminal list;
        ItemE(list, "quit", &sent);
        const std::string plain = galeview::testing::PlainText(sent);
        EXPECT_NE(plain.find("---- Active storms (hurricane center data, not updated since 9 Oct 1200 UTC) --\r\n"),
                  std::string::npos)
            << plain;
        EXPECT_NE(plain.find("AL09ACT.DAT   Hurricane Isaias"), std::string::npos) << plain;
        CallerTerminal map;
        ItemE(map, "al09act.dat");
        EXPECT_NE(map.rowText(1).find("STALE - ISAIAS AS THE UPDATE WROTE IT"), std::string::npos) << map.dump();
        // No line under the menu names it as active now.
        FakePlatform fp;
        EXPECT_EQ(RunTour(fp, {}).find("Active now"), std::string::npos);
        fs::remove_all(app::storms::kLiveDataFile);
        fs::remove("elsewhere.gvw");
    }
    // A sysop's own storm file, and a door without the update's block, are as they were.
    fs::remove("MENU.GVW");
    std::ofstream("MENU.GVW", std::ios::binary) << "Cat 5  ANDREW.92\r\n";
    std::string sent;
    CallerTerminal andrew;
    ItemE(andrew, "andrew.92", &sent);
    EXPECT_EQ(sent.find("STALE"), std::string::npos);
}

TEST_F(LiveScreens, ALiveStormsProjectedTrackIsTheForecastsAndTheStraightLineOnlyWhenAsked) {
    WriteFixtureLive(3600);
    const std::string no = RunEntry({"y", "y", "2", "n"}, "Mobile, AL").sent;
    const std::string yes = RunEntry({"y", "y", "2", "y"}, "Mobile, AL").sent;
    // Both as they stood when the question was asked: the same map.
    const std::size_t asked = yes.find(app::storms::kStraightQuestion);
    ASSERT_NE(asked, std::string::npos);
    ASSERT_EQ(no.substr(0, asked), yes.substr(0, asked));
    CallerTerminal t;
    t.feed(yes.substr(0, asked + app::storms::kStraightQuestion.size()));
    // The forecast's points by strength, the present, the city, and dots between them.
    for (auto [row, col, mark] : {std::tuple{13, 13, 'M'}, {11, 14, 'M'}, {8, 13, 'S'}, {6, 13, 'L'}, {4, 16, 'L'}})
        EXPECT_EQ(t.cell(row, col).ch, mark) << row << "," << col << "\n" << t.dump();
    EXPECT_EQ(t.cell(14, 13).ch, 21) << t.dump();    // now, a hurricane
    EXPECT_EQ(t.cell(10, 12).ch, 'X') << t.dump();   // Mobile, 30.67N 88.10W
    EXPECT_EQ(t.cell(12, 14).ch, 0xFA) << t.dump();  // between +3 h and +12 h
    EXPECT_EQ(t.cell(7, 13).ch, 0xFA) << t.dump();   // between +24 h and +36 h
    EXPECT_EQ(t.rowText(1).find("HURRICANE ISAIAS"), 0u) << t.dump();
    // Not the straight line of the storm's motion from its present cell.
    EXPECT_NE(t.cell(12, 14).ch, 21) << t.dump();

    // Asked for: the straight line on from the last point drawn (+48 h),
    // north-east along its last leg, in the symbol of that point's wind
    // (a remnant low of 25 kt), then the pause.
    CallerTerminal y;
    y.feed(yes);
    const auto symbol = static_cast<unsigned char>(app::storms::StormSymbol(30)[0]);
    EXPECT_EQ(y.cell(3, 17).ch, symbol) << y.dump();
    EXPECT_EQ(y.cell(2, 18).ch, symbol) << y.dump();
    EXPECT_TRUE(y.cell(2, 18).blink);
    EXPECT_NE(y.rowText(23).find("Press (ENTER) to Continue"), std::string::npos) << y.dump();
    // Not asked for: nothing more is drawn, and the alert screen comes back.
    const std::string after = no.substr(asked + app::storms::kStraightQuestion.size());
    EXPECT_NE(after.find("Storm Alert"), std::string::npos);
    CallerTerminal n;
    n.feed(no.substr(0, no.find("\x1b[2J", asked)));
    EXPECT_NE(n.cell(3, 17).ch, symbol) << n.dump();
}

TEST_F(LiveScreens, ACallerWhoAnswersNoGetsTheTypedScreensWhateverTheForecast) {
    // The typed entry, then the legend and map, the projected track and the
    // menu choice, with no live data and with a storm whose forecast has a
    // cone and wind radii on file: byte for byte the same after the offer.
    std::vector<std::string> keys = kTypedIan;
    for (const char* k : {"1", "\r", "\r", "2", "\r", "3"}) keys.push_back(k);
    const std::string none = RunEntry(keys).sent;
    WriteFixtureLive(3600);
    keys.insert(keys.begin(), "n");
    const std::string offered = RunEntry(keys).sent;
    ASSERT_GE(offered.size(), none.size());
    EXPECT_EQ(offered.substr(offered.size() - none.size()), none);
    EXPECT_NE(offered.find("Track HURRICANE ISAIAS"), std::string::npos);
    EXPECT_EQ(none.find("Closest:"), std::string::npos);
    EXPECT_EQ(none.find("hurricane center"), std::string::npos);
}

TEST(ForecastPage, APointOffTheMapIsSaidToBeAndThePressureIsTheFixs) {
    app::storms::LiveStorm s;
    s.number = 14, s.year = 2024, s.name = "MILTON";
    s.observed = {{update::UtcSeconds(2024, 10, 9, 0), 262, -848, 120, "HU", 935, {}}};
    s.forecastTime = s.observed[0].time;
    s.forecast = {{s.forecastTime + 12 * 3600, 272, -826, 110, "HU"}, {s.forecastTime + 72 * 3600, 415, -600, 50, "EX"}};
    const auto lines = app::storms::ForecastPageLines(s, app::storms::BuiltInConeTable());
    const std::string all = [&] {
        std::string t;
        for (const auto& l : lines) t += l + "\n";
        return t;
    }();
    EXPECT_NE(all.find("Now 26.2N 84.8W, 140 mph, pressure 935 mb"), std::string::npos) << all;
    EXPECT_NE(all.find("41.5N 60.0W  60 mph post-tropical (off the map)"), std::string::npos) << all;
    EXPECT_EQ(all.find("27.2N 82.6W 125 mph major hurricane (off"), std::string::npos) << all;
    for (const auto& l : lines) EXPECT_LE(l.size(), 78u) << l;
}
