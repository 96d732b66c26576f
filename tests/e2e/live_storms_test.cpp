// `galeview --update` against a feed served on 127.0.0.1, and a caller's
// session reading what it wrote: the storm files, the MENU.GVW block, and
// the last good files kept through every kind of bad feed; a storm of last
// season served on a fixed day after New Year, and a caller of that day.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>
#include <memory>

#include "app/gale.h"
#include "app/storm_screens.h"
#include "app/storm_viewer.h"
#include "doorkit/door.h"
#include "support/atcf_decks.h"
#include "support/binary_runner.h"
#include "support/caller_steps.h"
#include "support/caller_terminal.h"
#include "support/door_dir.h"
#include "support/fake_platform.h"
#include "support/feed_server.h"
#include "support/text_util.h"

using namespace galeview::testing;
using namespace std::chrono_literals;

namespace {

// The made-up official forecast from Milton's position over the Gulf:
// across Florida and out over the Atlantic, and one point past 40 N that is
// off the map.
const std::vector<DeckPoint> kForecast = {
    {26.0, 84.0, 125}, {27.2, 82.6, 110}, {28.3, 81.0, 80}, {29.5, 78.0, 65}, {31.0, 74.0, 60}, {41.5, 60.0, 50}};

class LiveStorms : public ::testing::Test {
protected:
    LiveStorms() : dir_("live-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        now_ = static_cast<std::int64_t>(std::time(nullptr));
        lastFix_ = (now_ - 3 * 3600) / 3600 * 3600;
        fixes_ = HurdatFixes(std::string(GALEVIEW_FIXTURES) + "/feed/milton2024.hurdat2");
        // The hurricane center names a storm's decks by the season it was
        // numbered in: the year of the moved track's first fix, which in the
        // first days of January is last year.
        year_ = SeasonOf(fixes_.front().time + lastFix_ - fixes_.back().time);
        publish();
    }

    static int SeasonOf(std::int64_t firstFix) { return std::stoi(Dtg(firstFix).substr(0, 4)); }

    std::string name(const char* prefix, int number, const char* ext = ".dat") const {
        return name(prefix, number, year_, ext);
    }
    static std::string name(const char* prefix, int number, int season, const char* ext = ".dat") {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%02d%d%s", prefix, number, season, ext);
        return buf;
    }

    // The feed as published: Milton (14) active with its forecast, an
    // invest (90) and a storm last seen five days ago (01), neither shown.
    void publish() {
        bestTrack_ = BestTrackDeck(fixes_, 14, lastFix_, "MILTON");
        server_.put("btk/" + name("bal", 14), {bestTrack_});
        server_.put("btk/" + name("bal", 90), {BestTrackDeck(fixes_, 90, lastFix_, "INVEST")});
        server_.put("btk/" + name("bal", 1), {BestTrackDeck(fixes_, 1, lastFix_ - 5 * 86400, "ALBERTO")});
        server_.put("btk/", {ListingPage({name("bal", 1), name("bal", 14), name("bal", 90), name("bal", 14, year_ - 5)})});
        server_.put("aid_public/" + name("aal", 14, ".dat.gz"), {Gzip(ForecastDeck(14, lastFix_, kForecast, "MILTON"))});
        server_.put("aid_public/", {ListingPage({name("aal", 14, ".dat.gz")})});
    }

    // Runs the update; returns its exit status and what it printed.
    std::pair<int, std::string> update(std::vector<std::string> extra = {}) {
        RunOptions o;
        o.args = {"--update", "--source", server_.root(), "--retries", "0", "--timeout", "2"};
        o.args.insert(o.args.end(), extra.begin(), extra.end());
        o.args.push_back(dir_.str());
        BinaryRunner run(o);
        auto status = run.waitExit(20s);
        if (!status) return {-1, run.output()};
        run.readFor(0ms);
        return {status->exited ? status->code : 128 + status->signal, run.output()};
    }

    // A caller from a DOOR.SYS, at item E's question for a storm file.
    void openItemE(std::unique_ptr<BinaryRunner>& door) {
        dir_.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");
        dir_.configure("DOOR.SYS");
        door = std::make_unique<BinaryRunner>(DoorRunIn(dir_, {"--line", "stdio", "door.cfg"}));
        ReachMenu(*door);
        door->write("e");
        ASSERT_TRUE(door->waitForScreen("Please enter the complete FILENAME")) << door->terminal().dump();
    }

    FeedServer server_;
    DoorDir dir_;
    std::int64_t now_ = 0, lastFix_ = 0;
    int year_ = 0;
    std::vector<TimedPoint> fixes_;
    std::string bestTrack_;
};

bool waitFor(BinaryRunner& door, std::string_view text) { return door.waitForScreen(text); }

}  // namespace

TEST_F(LiveStorms, UpdateWritesTheStormAndTheCallerSeesItInItemE) {
    const std::string sysopMenu = dir_.read("MENU.GVW");
    auto [status, said] = update();
    ASSERT_EQ(status, 0) << said;

    const std::string menu = dir_.read("MENU.GVW");
    EXPECT_EQ(menu.substr(0, 18), "---- Active storms") << menu;
    EXPECT_NE(menu.find("\r\nAL14ACT.DAT   Hurricane Milton (Cat 4), 155 mph at "), std::string::npos) << menu;
    EXPECT_EQ(menu.substr(menu.size() - sysopMenu.size()), sysopMenu);  // the sysop's lines, byte for byte
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "AL90ACT.DAT"));  // an invest
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "AL01ACT.DAT"));  // last seen five days ago

    const std::string storm = dir_.read("AL14ACT.DAT");
    const std::string title = storm.substr(0, storm.find("\r\n"));
    EXPECT_EQ(title.rfind("Hurricane Milton (Cat 4), 155 mph at ", 0), 0u) << title;
    EXPECT_NE(title.find("; forecast to +60 h"), std::string::npos) << title;  // 41.5 N (+72 h) is off the map
    EXPECT_EQ(storm.substr(storm.size() - 28), "78.00\r\n29.50\r\n74.00\r\n31.00\r\n");

    // A caller lists the active storms and draws Milton with its forecast.
    std::unique_ptr<BinaryRunner> caller;
    ASSERT_NO_FATAL_FAILURE(openItemE(caller));
    BinaryRunner& door = *caller;
    const auto& t = door.terminal();
    EXPECT_TRUE(door.screenShows("AL14ACT.DAT   Hurricane Milton")) << t.dump();
    EXPECT_TRUE(door.screenShows("end of active storms")) << t.dump();
    door.write("al14act.dat\r");
    // The pause on the last row comes last.
    ASSERT_TRUE(door.readUntil([&](std::string_view) { return t.rowText(23).find("Press (ENTER)") != std::string::npos; },
                               10s))
        << t.dump();
    EXPECT_EQ(t.rowText(1).find("HURRICANE MILTON (CAT 4), 155 MPH AT"), 0u) << t.dump();
    EXPECT_EQ(t.rowText(1).substr(72, 5), std::string(" 40\xF8N")) << t.dump();  // the label beside it
    for (auto [row, col] : {std::pair{15, 17}, {13, 18}, {12, 20}, {11, 23}, {10, 27}}) {  // the forecast
        EXPECT_EQ(t.cell(row, col).ch, '+') << row << "," << col << "\n" << t.dump();
        EXPECT_EQ(t.cell(row, col).fg, 14) << row << "," << col;
    }
    EXPECT_EQ(t.cell(18, 14).ch, 'H') << t.dump();  // the track over the Gulf
    EXPECT_EQ(t.cell(16, 16).ch, 21) << t.dump();   // now: 25.0N 84.8W, a hurricane's section sign
    EXPECT_TRUE(t.cell(16, 16).blink);
    EXPECT_NE(t.rowText(23).find("past"), std::string::npos) << t.dump();
    EXPECT_NE(t.rowText(23).find("now"), std::string::npos) << t.dump();
    EXPECT_NE(t.rowText(23).find("forecast +60 h"), std::string::npos) << t.dump();
    door.kill(SIGTERM);
}

TEST_F(LiveStorms, SecondUpdateAsksIfModifiedSinceAndRemovesStormsNoLongerActive) {
    auto modified = [&](std::string path, std::int64_t when) {
        FeedServer::File f{path.find("aid_public") == 0 ? Gzip(ForecastDeck(14, lastFix_, kForecast, "MILTON")) : bestTrack_};
        f.lastModified = when;
        server_.put(path, f);
    };
    modified("btk/" + name("bal", 14), now_ - 600);
    modified("aid_public/" + name("aal", 14, ".dat.gz"), now_ - 600);
    ASSERT_EQ(update().first, 0);
    const std::string first = dir_.read("AL14ACT.DAT");
    ASSERT_EQ(update().first, 0);
    EXPECT_EQ(server_.notModified("btk/" + name("bal", 14)), 1);
    EXPECT_EQ(server_.notModified("aid_public/" + name("aal", 14, ".dat.gz")), 1);
    EXPECT_EQ(dir_.read("AL14ACT.DAT"), first);  // drawn again from the kept copy

    // Milton's file goes once the feed stops listing it; the block says so in one line.
    server_.put("btk/", {ListingPage({name("bal", 90)})});
    auto [status, said] = update();
    ASSERT_EQ(status, 0) << said;
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "AL14ACT.DAT"));
    const std::string menu = dir_.read("MENU.GVW");
    const auto second = menu.find("\r\n") + 2;
    EXPECT_EQ(menu.substr(second, menu.find("\r\n", second) - second), "No storm is active in the Atlantic now.");
    EXPECT_EQ(menu.find("---- Active storms", 1), std::string::npos);  // one block, replaced
}

TEST_F(LiveStorms, BadFeedsKeepTheLastGoodFiles) {
    ASSERT_EQ(update().first, 0);
    const std::string menu = dir_.read("MENU.GVW"), storm = dir_.read("AL14ACT.DAT");
    const std::string deck = "btk/" + name("bal", 14);

    struct Case {
        const char* what;
        std::string path;
        FeedServer::File file;
        int status;
        std::string message;
    };
    const std::string cutLine = bestTrack_.substr(0, bestTrack_.size() - 20);
    const std::vector<Case> cases = {
        {"cut off in a line", deck, {cutLine}, 4, "cut off"},
        {"cut off in transfer", deck, {bestTrack_, 200, 0, true}, 3, deck},
        {"garbage", deck, {"<html>Service moved</html>\n"}, 4, "line 1"},
        {"garbage listing", "btk/", {"Service unavailable\n"}, 4, "not a directory listing"},
        {"oversized", deck, {std::string(300000, 'x')}, 3, "larger than 200000 bytes"},
        {"slow", deck, {bestTrack_, 200, 4000}, 3, "imed out"},
        {"404", "aid_public/", {"gone", 404}, 3, "HTTP 404"},
        {"500", deck, {"oops", 500}, 3, "HTTP 500"},
        {"damaged gzip", "aid_public/" + name("aal", 14, ".dat.gz"), {"\x1f\x8b\x08garbage"}, 4, "damaged"},
        {"position out of range", deck, {bestTrack_ + "AL, 14, 2026010100,   , BEST,   0, 999N,  848W, 120\n"}, 4,
         "position"},
    };
    for (const Case& c : cases) {
        publish();
        server_.put(c.path, c.file);
        auto [status, said] = update({"--max-size", "200000"});
        EXPECT_EQ(status, c.status) << c.what << ": " << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find("left as they were"), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(dir_.read("MENU.GVW"), menu) << c.what;
        EXPECT_EQ(dir_.read("AL14ACT.DAT"), storm) << c.what;
    }
    // One line per run in the log.
    const std::string log = dir_.read("UPDATE.LOG");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<long>(cases.size()) + 1) << log;
}

TEST_F(LiveStorms, AStormOffTheMapIsListedWithoutAFile) {
    std::vector<TimedPoint> east = {{lastFix_ - 6 * 3600, {15.0, 25.0, 40, "TS"}}, {lastFix_, {16.0, 27.0, 45, "TS"}}};
    server_.put("btk/" + name("bal", 14), {BestTrackDeck(east, 14, lastFix_, "KIRK")});
    server_.remove("aid_public/" + name("aal", 14, ".dat.gz"));
    server_.put("aid_public/", {ListingPage({})});
    auto [status, said] = update();
    ASSERT_EQ(status, 0) << said;
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "AL14ACT.DAT"));
    EXPECT_NE(dir_.read("MENU.GVW").find("\r\n(off the map) Tropical Storm Kirk, 50 mph at "), std::string::npos)
        << dir_.read("MENU.GVW");
}

TEST_F(LiveStorms, SetSysopStormPutsTheNearestStormIntoSysopCfg) {
    auto [status, said] = update({"--set-sysop-storm"});
    ASSERT_EQ(status, 0) << said;
    const std::string cfg = dir_.read("sysop.cfg");
    EXPECT_NE(cfg.find("\n84.80  Storm longitude, degrees west"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("\n25.00  Storm latitude, degrees north"), std::string::npos) << cfg;
    EXPECT_EQ(cfg.rfind("80.21  Sysop longitude", 0), 0u) << cfg;
}

TEST_F(LiveStorms, TheSysopSetsTheStaleLimitsOnTheCommandLine) {
    auto [status, said] = update({"--stale-after", "6", "--remove-after", "24"});
    ASSERT_EQ(status, 0) << said;
    const std::string live = dir_.read("LIVE.GVW");
    EXPECT_NE(live.find("\r\nSTALE-AFTER 21600\r\nREMOVE-AFTER 86400\r\n"), std::string::npos) << live;
    // Removing before marking stale is refused, and nothing is written.
    std::tie(status, said) = update({"--stale-after", "48", "--remove-after", "24"});
    EXPECT_EQ(status, 2) << said;
    EXPECT_NE(said.find("--remove-after"), std::string::npos) << said;
    EXPECT_EQ(dir_.read("LIVE.GVW"), live);
}

TEST_F(LiveStorms, UpdatesAtOnceNeverTearMenuGvw) {
    const std::string sysopMenu = dir_.read("MENU.GVW");
    std::vector<std::unique_ptr<BinaryRunner>> runs;
    for (int i = 0; i < 4; ++i) {
        RunOptions o;
        o.args = {"--update", "--source", server_.root(), "--retries", "0", dir_.str()};
        runs.push_back(std::make_unique<BinaryRunner>(o));
    }
    // While they run, every read of MENU.GVW is a whole menu.
    bool allDone = false;
    while (!allDone) {
        const std::string menu = dir_.read("MENU.GVW");
        ASSERT_TRUE(menu == sysopMenu || (menu.rfind("---- Active storms", 0) == 0 &&
                                          menu.substr(menu.size() - sysopMenu.size()) == sysopMenu))
            << menu;
        allDone = true;
        for (auto& r : runs) allDone = allDone && r->waitExit(1ms).has_value();
    }
    for (auto& r : runs) EXPECT_EQ(r->waitExit(1ms)->code, 0) << r->output();
    const std::string menu = dir_.read("MENU.GVW");
    EXPECT_EQ(menu.find("---- Active storms", 1), std::string::npos) << menu;
    EXPECT_EQ(menu.substr(menu.size() - sysopMenu.size()), sysopMenu);
}

TEST_F(LiveStorms, ItemEWithThreeActiveStormsFitsOneScreen) {
    // Two more storms on Milton's track, so the block lists three.
    std::vector<std::string> decks = {name("bal", 14), name("bal", 90)};
    for (auto [number, storm] : {std::pair{15, "NADINE"}, {16, "OSCAR"}}) {
        server_.put("btk/" + name("bal", number), {BestTrackDeck(fixes_, number, lastFix_, storm)});
        decks.push_back(name("bal", number));
    }
    server_.put("btk/", {ListingPage(decks)});
    auto [status, said] = update();
    ASSERT_EQ(status, 0) << said;

    std::unique_ptr<BinaryRunner> caller;
    ASSERT_NO_FATAL_FAILURE(openItemE(caller));
    BinaryRunner& door = *caller;
    const auto& t = door.terminal();
    door.write("andrew.92");
    ASSERT_TRUE(waitFor(door, "type QUIT to return:andrew.92")) << t.dump();
    // Nothing scrolled: the heading is still on the top row, the question
    // and the answer on the screen's last text row at most.
    EXPECT_EQ(t.rowText(1).rfind("To view a Previous Hurricane Track", 0), 0u) << t.dump();
    EXPECT_LE(t.cursorRow(), 23) << t.dump();
    for (const char* shown : {"Hurricane Milton", "Hurricane Nadine", "Hurricane Oscar", "end of active storms",
                              "Cat 5  OKEECHOB.28", "Cat 1  AGNES.72"})
        EXPECT_TRUE(door.screenShows(shown)) << shown << "\n" << t.dump();
    door.write("\r");
    EXPECT_TRUE(waitFor(door, "HURRICANE ANDREW")) << t.dump();
    door.kill(SIGTERM);
}

// A symbolic link planted in the door directory under a name the update
// reads or writes: the update refuses it in words and writes nothing
// through it, so the file it points at (outside the door directory) keeps
// its bytes, and no deck lands where a cache link points.
TEST_F(LiveStorms, LinksPlantedInTheDoorDirectoryAreRefused) {
    struct Case {
        const char* name;  // the link
        std::vector<std::string> extra;
        int status;  // 5: the door's directory could not be written; 0: the link is only the log's
    } cases[] = {
        {"AL14ACT.DAT", {}, 5},   {".galeview-feed", {}, 5},
        {"MENU.GVW", {}, 5},      {"sysop.cfg", {"--set-sysop-storm"}, 5},
        {".galeview-update.lock", {}, 5}, {"LIVE.GVW", {}, 5},
        {"UPDATE.LOG", {}, 0},
    };
    namespace fs = std::filesystem;
    const fs::path outside = dir_.path().string() + "-outside";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(outside);
        fs::create_directories(outside / "feed");
        const fs::path target = outside / "target";
        std::ofstream(target, std::ios::binary) << "the sysop's own file\n";
        const fs::path link = dir_.path() / c.name;
        fs::remove_all(link);
        fs::create_symlink(std::string(c.name) == ".galeview-feed" ? outside / "feed" : target, link);

        auto [status, said] = update(c.extra);
        EXPECT_EQ(status, c.status) << said;
        if (c.status != 0) {
            EXPECT_NE(said.find("symbolic link"), std::string::npos) << said;
        }
        EXPECT_TRUE(fs::is_symlink(link));
        std::ifstream in(target, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the sysop's own file\n");
        EXPECT_TRUE(fs::is_empty(outside / "feed"));
        fs::remove(link);
    }
    fs::remove_all(outside);
}

namespace {

std::string FixtureText(const std::string& name) {
    std::ifstream in(std::string(GALEVIEW_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What a caller's terminal shows at the alert screen and then at the
// projected track, for one way of filling item C.
struct AlertAndTrack {
    std::string alert, track;
};

}  // namespace

// The feed has Ian (the real b-deck, moved so its 06 UTC fix of 28 Sep 2022
// was three hours ago); the drop file names Tampa. Two Y answers give what
// typing the same numbers gives.
TEST_F(LiveStorms, TwoYesAnswersGiveTheAlertScreenAndTrackOfTypedNumbers) {
    const std::int64_t fix = galeview::update::UtcSeconds(2022, 9, 28, 6);
    const std::string ian = name("bal", 9, SeasonOf(galeview::update::UtcSeconds(2022, 9, 26, 18) + lastFix_ - fix));
    server_.put("btk/" + ian, {MovedDeck(FixtureText("live/bal092022_landfall.dat"), lastFix_ - fix, fix)});
    server_.put("btk/", {ListingPage({ian})});
    server_.put("aid_public/", {ListingPage({})});
    auto [status, said] = update();
    ASSERT_EQ(status, 0) << said;

    std::string doorSys = FixtureText("dropfiles/doorsys_full.sys");
    doorSys.replace(doorSys.find("MIAMI, FL"), 9, "Tampa, FL");
    dir_.write("DOOR.SYS", doorSys);
    dir_.configure("DOOR.SYS");

    // Each answer once its question is on the screen.
    using Answers = std::vector<std::pair<std::string, std::string>>;  // text to wait for, keys
    auto session = [&](const Answers& answers) {
        AlertAndTrack seen;
        BinaryRunner door(DoorRunIn(dir_, {"--line", "stdio", "door.cfg"}));
        const auto& t = door.terminal();
        [&] { ASSERT_NO_FATAL_FAILURE(ReachMenu(door)); }();
        // The menu names the storm in the row under its prompt.
        EXPECT_TRUE(door.waitForScreen("Active now: HURRICANE IAN (Cat 4) \xC4 C to track, E to see")) << t.dump();
        door.write("c");
        for (const auto& [question, keys] : answers) {
            EXPECT_TRUE(door.waitForScreen(question)) << t.dump();
            door.write(keys);
        }
        // The alert level is the last field printed.
        EXPECT_TRUE(door.waitForScreen("Hurricane Warning")) << t.dump();
        door.readFor(std::chrono::milliseconds(200));
        seen.alert = t.dump();
        door.write("2");
        EXPECT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << t.dump();
        door.readFor(std::chrono::milliseconds(200));
        seen.track = t.dump();
        door.kill(SIGTERM);
        return seen;
    };
    const std::string stormOffer = "Track HURRICANE IAN, 140 mph, now 25.2N 82.9W? (Y/N)";
    const std::string cityOffer = "Use TAMPA, FL (82.48W 27.97N)? (Y/N)";
    const AlertAndTrack taken = session({{stormOffer, "y"}, {cityOffer, "y"}});
    const AlertAndTrack typed = session({{stormOffer, "n"},
                                         {cityOffer, "n"},
                                         {"What is YOUR Longitude", "82.48\r"},
                                         {"What is YOUR Latitude", "27.97\r"},
                                         {"What is the STORM Longitude", "82.9\r"},
                                         {"What is the STORM Latitude", "25.2\r"},
                                         {"What is the NAME", "IAN\r"},
                                         {"What is the Wind Speed", "140\r"},
                                         {"Select the direction", "1\r"}});
    EXPECT_EQ(taken.alert, typed.alert);
    EXPECT_EQ(taken.track, typed.track);
    // Ian 140 mph at 25.2N 82.9W, 194 miles south of west of Tampa: a hurricane warning.
    for (const char* field : {"Hurricane", "IAN", " 194.2757", "South Of West", " 82.18339", "Hurricane Warning"})
        EXPECT_NE(taken.alert.find(field), std::string::npos) << field << "\n" << taken.alert;
}

// Zeta, numbered in 2005 and a tropical storm until 6 January 2006, served
// as the feed had it at 13 UTC on 2 January 2006: its decks keep the name of
// 2005. The update runs as at that time; a caller's session on that day
// (the door's clock set to it) takes Zeta in item C and sees its forecast on
// the map, and item E draws its storm file with the forecast in the title.
TEST_F(LiveStorms, ZetaAcrossNewYearIsShownWithItsForecast) {
    const std::int64_t fix = galeview::update::UtcSeconds(2006, 1, 2, 12);
    std::vector<TimedPoint> zeta = HurdatFixes(std::string(GALEVIEW_FIXTURES) + "/feed/zeta2005.hurdat2");
    std::erase_if(zeta, [&](const TimedPoint& f) { return f.time > fix; });
    server_.put("btk/bal312005.dat", {BestTrackDeck(zeta, 31, fix, "ZETA")});
    server_.put("btk/", {ListingPage({"bal312005.dat"})});
    server_.put("aid_public/aal312005.dat", {FixtureText("live/aal312005_from_hurdat2.dat")});
    server_.put("aid_public/", {ListingPage({"aal312005.dat"})});
    auto [status, said] = update({"--now", "2006-01-02T13:00"});
    ASSERT_EQ(status, 0) << said;
    const std::string title = "Tropical Storm Zeta, 50 mph at 2 Jan 1200 UTC; forecast to +72 h";
    EXPECT_EQ(dir_.read("AL31ACT.DAT").substr(0, title.size() + 2), title + "\r\n");
    EXPECT_NE(dir_.read("MENU.GVW").find("\r\nAL31ACT.DAT   Tropical Storm Zeta, 50 mph at 2 Jan 1200 UTC\r\n"),
              std::string::npos)
        << dir_.read("MENU.GVW");

    // The caller's session, in the door's own code on a clock set to 13:30.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    auto session = [](const std::vector<std::string>& keys, auto item) {
        FakePlatform fp;
        fp.startSessionAt({2006, 1, 2, 13, 30, 0, 0});
        fp.door.session.City = "Miami, FL";
        std::int64_t at = 1000;
        for (const std::string& k : keys) fp.line.type(k, at += 2000);
        fp.line.dropCarrier(at + 5000);
        galeview::app::Gale g{fp.door};
        try {
            item(g);
        } catch (const galeview::doorkit::SessionEnd&) {
        }
        return fp.line.sent();
    };
    // Item C: the offer, then the map (choice 1, past the legend); item E: Zeta's storm file.
    const std::string itemC = session({"y", "y", "1", "\r"}, galeview::app::TrackHurricane);
    const std::string itemE = session({"al31act.dat\r"}, galeview::app::SeePreviousStorms);
    std::filesystem::current_path(cwd);
    EXPECT_NE(itemC.find("Track TROPICAL STORM ZETA, 50 mph, now 23.8N 40.4W? (Y/N)"), std::string::npos)
        << PlainText(itemC);
    for (const std::string* sent : {&itemC, &itemE}) {
        CallerTerminal t;
        t.feed(*sent);
        EXPECT_NE(t.rowText(1).find("TROPICAL STORM ZETA, 50 MPH AT 2 JAN 1200 UTC; FORECAST TO +72 H"),
                  std::string::npos)
            << t.dump();
        EXPECT_EQ(t.cell(17, 60).ch, 15) << t.dump();  // now: 23.8N 40.4W, a tropical storm's sun sign
        EXPECT_TRUE(t.cell(17, 60).blink);
        for (auto [row, col] : {std::pair{17, 59}, {18, 58}, {18, 53}, {19, 57}}) {  // the forecast to 21.9N 43.6W
            EXPECT_EQ(t.cell(row, col).ch, '+') << row << "," << col << "\n" << t.dump();
            EXPECT_EQ(t.cell(row, col).fg, 14) << row << "," << col;
        }
        EXPECT_NE(t.rowText(23).find("+ forecast +72 h"), std::string::npos) << t.dump();
    }
    // A time that is not a real one is refused, and nothing is written.
    const std::string live = dir_.read("LIVE.GVW");
    for (const char* bad : {"2006-02-29T13:00", "2006-01-02 13:00", "2006-01-02T24:00"}) {
        std::tie(status, said) = update({"--now", bad});
        EXPECT_EQ(status, 2) << bad << ": " << said;
        EXPECT_NE(said.find("--now needs a UTC time"), std::string::npos) << said;
    }
    EXPECT_EQ(dir_.read("LIVE.GVW"), live);
}
