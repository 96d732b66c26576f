// The caller's screens with live storms beside them, on the fake platform:
// what a caller sees when the door has no live storms (byte for byte what
// it always sent), the offers of item C, and the maps of a live storm.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/alert.h"
#include "app/gale.h"
#include "app/live_data.h"
#include "app/main_menu.h"
#include "app/storm_screens.h"
#include "app/storm_viewer.h"
#include "doorkit/door.h"
#include "storm_dir.h"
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
app::LiveStorm IanAt(std::int64_t now, std::int64_t age = 3 * 3600) {
    auto deck = update::ParseDeck(FixtureBytes("bal092022_landfall.dat"));
    EXPECT_TRUE(deck.ok()) << deck.error;
    const std::int64_t fix = update::UtcSeconds(2022, 9, 28, 6);
    std::erase_if(deck.lines, [&](const update::DeckLine& l) { return l.time > fix; });
    for (auto& l : deck.lines) l.time += now - age - fix;
    return *update::StormFromBestTrack(9, 2022, deck.lines);
}

// LIVE.GVW as the update writes it, its last good run `age` before now.
void WriteLive(const std::vector<app::LiveStorm>& storms, std::int64_t now, std::int64_t age = 3600) {
    const app::LiveData d{now - age, app::kDefaultStaleAfter, app::kDefaultRemoveAfter, storms};
    std::ofstream(app::kLiveDataFile.data(), std::ios::binary) << app::LiveDataText(d);
}

// Item C alone with the caller's keys (two seconds apart); the caller hangs
// up a few seconds after the last one.
struct EntryRun {
    std::string sent;
    app::TrackedStorm storm;
};
EntryRun RunEntry(const std::vector<std::string>& keys, const std::string& city = {}) {
    FakePlatform fp;
    fp.door.session.City = city;
    const auto last = TypeEachSecond(fp, keys, 1000, 2000);
    fp.line.dropCarrier(last + 5000);
    app::Gale g{fp.door};
    try {
        app::TrackHurricane(g);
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
    app::LiveStorm east = IanAt(DoorNow());
    for (auto& p : east.observed) p.longitudeTenths = -250;
    for (auto [storms, age] : {std::pair{std::vector<app::LiveStorm>{IanAt(DoorNow())}, app::kDefaultRemoveAfter + 1},
                               {std::vector<app::LiveStorm>{east}, std::int64_t{3600}}}) {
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
    EXPECT_EQ(taken.storm, typed.storm);
    EXPECT_EQ(taken.storm.CompassPoint, "NORTH");
    EXPECT_EQ(taken.storm.StormClass, "Hurricane");
    // The alert screen the caller then sees is the typed one's, field for field.
    CallerTerminal a, b;
    a.feed(typed.sent);
    b.feed(taken.sent);
    for (const app::ScreenText& f : app::AlertFields(typed.storm))
        EXPECT_EQ(b.rowText(f.row).substr(f.col - 1, f.text.size()), f.text) << b.dump();
    EXPECT_EQ(a.dump(), b.dump());
}

TEST_F(LiveScreens, OnlyStormsOnTheMapAreOfferedAndNoneOnceTheListIsRemoved) {
    const std::int64_t now = DoorNow();
    app::LiveStorm east = IanAt(now);
    east.number = 10, east.name = "JULIA";
    for (auto& p : east.observed) p.longitudeTenths = -250;  // 25 W: east of the map
    WriteLive({east, IanAt(now)}, now);
    const EntryRun r = RunEntry({"y", "82.48\r", "27.97\r"});
    EXPECT_EQ(galeview::testing::CountOf(r.sent, "Track "), 1u);
    EXPECT_NE(r.sent.find("Track HURRICANE IAN"), std::string::npos);
    EXPECT_EQ(r.storm.StormName, "IAN");

    // One question a storm, in the list's order, until one is taken.
    app::LiveStorm second = IanAt(now);
    second.number = 11, second.name = "KARL";
    WriteLive({IanAt(now), second}, now);
    const EntryRun r2 = RunEntry({"n", "y", "82.48\r", "27.97\r"});
    EXPECT_NE(r2.sent.find("Track HURRICANE KARL"), std::string::npos);
    EXPECT_EQ(r2.storm.StormName, "KARL");

    // A LIVE.GVW that is a link is not the update's file: nothing is offered.
    fs::rename(app::kLiveDataFile, "elsewhere.gvw");
    fs::create_symlink("elsewhere.gvw", app::kLiveDataFile);
    EXPECT_EQ(RunEntry(kTypedIan).sent.find("Track "), std::string::npos);
    fs::remove(app::kLiveDataFile);

    // Past the stale limit the offer says so; past the removal limit there is none.
    WriteLive({IanAt(now)}, now, app::kDefaultStaleAfter + 60);
    EXPECT_NE(RunEntry({"n"}).sent.find("not updated since"), std::string::npos);
    WriteLive({IanAt(now)}, now, app::kDefaultRemoveAfter + 60);
    EXPECT_EQ(RunEntry(kTypedIan).sent, [&] {
        fs::remove(app::kLiveDataFile);
        return RunEntry(kTypedIan).sent;
    }());
}

namespace {

// The fixture LIVE.GVW (Isaias over the Gulf with its forecast, and a
// disturbance far east of the map), its last good update `age` before the
// door's clock.
void WriteFixtureLive(std::int64_t age) {
    auto d = app::ParseLiveData(FixtureBytes("LIVE.GVW"));
    ASSERT_TRUE(d);
    d->updated = DoorNow() - age;
    std::ofstream(app::kLiveDataFile.data(), std::ios::binary) << app::LiveDataText(*d);
    std::ofstream("AL09ACT.DAT", std::ios::binary) << "Isaias as the update wrote it\r\n87.60\r\n27.00\r\n";
    std::ofstream("MENU.GVW", std::ios::binary)
        << std::string(app::kBlockBeginPrefix) + " (hurricane center data, updated 9 Oct 1200 UTC) --------\r\n"
        << "AL09ACT.DAT   Hurricane Isaias (Cat 3), 120 mph at 9 Oct 1200 UTC\r\n"
        << std::string(app::kBlockEnd) << "\r\nCat 5  ANDREW.92\r\n";
}

// Item E with the caller asking for a file, on the caller's terminal.
void ItemE(CallerTerminal& t, const std::string& answer, std::string* sent = nullptr) {
    FakePlatform fp;
    fp.line.type(answer + "\r", 1000);
    fp.line.dropCarrier(10000);
    app::Gale g{fp.door};
    try {
        app::SeePreviousStorms(g);
    } catch (const doorkit::SessionEnd&) {
    }
    t.feed(fp.line.sent());
    if (sent) *sent = fp.line.sent();
}

using Cell = std::pair<int, int>;

}  // namespace

TEST_F(LiveScreens, ALiveMapTellsPastNowAndForecast) {
    WriteFixtureLive(3600);
    CallerTerminal t;
    ItemE(t, "al09act.dat");
    // The title on the top row, over the map's 71 columns; the 40 N label beside it.
    const std::string title = "HURRICANE ISAIAS (CAT 3), 120 MPH AT 5 OCT 1200 UTC; FORECAST TO +60 H";
    EXPECT_EQ(t.rowText(1).substr(0, 70), title) << t.dump();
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
        {{13, 13}, '+', 14, 0, false},  // forecast +3 h to +48 h
        {{11, 14}, '+', 14, 0, false},
        {{8, 13}, '+', 14, 0, false},
        {{6, 13}, '+', 14, 0, false},
        {{4, 16}, '+', 14, 0, false},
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
    EXPECT_NE(legend.find("+ forecast +60 h"), std::string::npos) << legend;
    EXPECT_NE(legend.find("Press (ENTER) to Continue"), std::string::npos) << legend;
    // The longitude labels under the map are as the map has them.
    EXPECT_EQ(t.rowText(22).substr(0, 4), "100\xF8") << t.dump();
}

TEST_F(LiveScreens, StaleAndRemovedListsOnTheDoorsClock) {
    struct Case {
        const char* name;
        std::int64_t age;
        bool stale, removed;
    } cases[] = {
        {"fresh", 3600, false, false},
        {"just fresh", app::kDefaultStaleAfter, false, false},
        {"stale", app::kDefaultStaleAfter + 1, true, false},
        {"still shown", app::kDefaultRemoveAfter, true, false},
        {"removed", app::kDefaultRemoveAfter + 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFixtureLive(c.age);
        const std::string since = "not updated since " + app::UtcText(DoorNow() - c.age);
        std::string sent;
        CallerTerminal list;
        ItemE(list, "quit", &sent);
        const std::string plain = galeview::testing::PlainText(sent);
        EXPECT_EQ(plain.find(since) != std::string::npos, c.stale) << plain;
        EXPECT_EQ(plain.find(app::kLiveUnavailable) != std::string::npos, c.removed) << plain;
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
    EXPECT_EQ(t.rowText(23).find("H: Hurricane Isaias (Cat 3), fix of 5 Oct 12 UTC"), 1u) << t.dump();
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
    const std::string legend = t.rowText(23);
    EXPECT_NE(legend.find("H past"), std::string::npos) << legend;
    EXPECT_NE(legend.find("\x15 now N 10 mph"), std::string::npos) << legend;  // from the last two fixes
    EXPECT_NE(legend.find("X you"), std::string::npos) << legend;
    EXPECT_EQ(legend.find("forecast"), std::string::npos) << legend;  // the feed had no forecast for it
}

TEST_F(LiveScreens, AStormThatHasLeftTheMapSaysSo) {
    WriteFixtureLive(3600);
    auto d = app::ParseLiveData(FixtureBytes("LIVE.GVW"));
    ASSERT_TRUE(d);
    d->updated = DoorNow() - 3600;
    // Isaias's next fix is north of the map, at 41.5N 79.0W.
    app::LivePosition gone = d->storms[0].observed.back();
    gone.time += 6 * 3600, gone.latitudeTenths = 415, gone.longitudeTenths = -790, gone.level = "EX";
    d->storms[0].observed.push_back(gone);
    d->storms[0].forecast.clear();
    std::ofstream(app::kLiveDataFile.data(), std::ios::binary) << app::LiveDataText(*d);
    CallerTerminal t;
    ItemE(t, "al09act.dat");
    // The class words give way so the title fits beside the labels.
    EXPECT_NE(t.rowText(1).find("ISAIAS, LEFT THE MAP, LAST AT 41.5N 79.0W, 5 OCT 18 UTC"), std::string::npos)
        << t.dump();
    EXPECT_EQ(t.cell(14, 13).ch, 'H') << t.dump();  // its last position on the map is past track now
    EXPECT_EQ(t.rowText(23).find("now"), std::string::npos) << t.dump();
    EXPECT_NE(t.rowText(23).find("H past"), std::string::npos) << t.dump();
}
