// `galeview --update` against a feed served on 127.0.0.1, and a caller's
// session reading what it wrote: the storm files, the MENU.GVW block, and
// the last good files kept through every kind of bad feed; a storm of last
// season served on a fixed day after New Year, and a caller of that day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <map>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>
#include <memory>

#include <sys/stat.h>

#include "app/gale.h"
#include "app/storms/storm_screens.h"
#include "app/storms/storm_viewer.h"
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
    // The forecast, each point by its strength: 125 and 110 kt major, 80 and 65 kt hurricane, 60 kt storm.
    for (auto [row, col, mark] : {std::tuple{15, 17, 'M'}, {13, 18, 'M'}, {12, 20, 'H'}, {11, 23, 'H'}, {10, 27, 'S'}}) {
        EXPECT_EQ(t.cell(row, col).ch, mark) << row << "," << col << "\n" << t.dump();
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

// `galeview --update` with its galeview-update missing, or there but refused
// by the system's loader: each ends with its own status and says so; the
// refused one also leaves its line in the door directory's UPDATE.LOG.
TEST_F(LiveStorms, AnUpdateProgramThatCannotStartEndsWithItsOwnStatus) {
    struct Case {
        const char* what;
        const char* update;  // the program copied in as galeview-update; null: none
        int status;
        const char* said;
        const char* logged;  // in UPDATE.LOG; null: no line
    };
    const Case cases[] = {
        {"missing", nullptr, 127, "cannot run", nullptr},
        {"refused by the loader", REFUSED_BY_LOADER, 7, "its loader refused the program",
         "status 7: this system cannot run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path bin = dir_.path() / (std::string("bin-") + std::to_string(c.status));
        std::filesystem::create_directories(bin);
        std::filesystem::copy_file(GALEVIEW_BINARY, bin / "galeview");
        if (c.update) std::filesystem::copy_file(c.update, bin / "galeview-update");
        std::filesystem::remove(dir_.path() / "UPDATE.LOG");
        RunOptions o;
        o.program = (bin / "galeview").string();
        o.args = {"--update", "--source", server_.root(), dir_.str()};
        BinaryRunner run(o);
        const auto status = run.waitExit(20s);
        ASSERT_TRUE(status && status->exited);
        run.readFor(0ms);
        EXPECT_EQ(status->code, c.status);
        EXPECT_NE(run.output().find(c.said), std::string::npos) << run.output();
        std::ifstream log(dir_.path() / "UPDATE.LOG");
        const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        if (c.logged) EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        else EXPECT_EQ(logged, "");
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "LIVE.GVW"));
}

// Where the loader refuses galeview-update, or it is not there, `galeview
// --update` runs galeview-update-static beside it: the same update through
// the system's curl program, which writes the same storm file and the same
// menu block as galeview-update does, and its own log line.
TEST_F(LiveStorms, TheStaticUpdateRunsWhereTheLoaderRefusesTheUpdate) {
    auto [status, said] = update();
    ASSERT_EQ(status, 0) << said;
    const std::string storm = dir_.read("AL14ACT.DAT");
    const std::string menu = dir_.read("MENU.GVW");
    const std::string block = menu.substr(0, menu.find("AL14ACT.DAT"));
    for (const bool refusedOne : {true, false}) {
        SCOPED_TRACE(refusedOne ? "galeview-update refused by the loader" : "no galeview-update");
        std::filesystem::remove(dir_.path() / "AL14ACT.DAT");
        std::filesystem::remove(dir_.path() / "LIVE.GVW");
        std::filesystem::remove(dir_.path() / "UPDATE.LOG");

        const std::filesystem::path bin = dir_.path() / (refusedOne ? "bin-old-system" : "bin-static-only");
        std::filesystem::create_directories(bin);
        std::filesystem::copy_file(GALEVIEW_BINARY, bin / "galeview");
        if (refusedOne) std::filesystem::copy_file(REFUSED_BY_LOADER, bin / "galeview-update");
        std::filesystem::copy_file(GALEVIEW_UPDATE_STATIC, bin / "galeview-update-static");
        RunOptions o;
        o.program = (bin / "galeview").string();
        o.args = {"--update", "--source", server_.root(), "--retries", "0", "--timeout", "5", dir_.str()};
        BinaryRunner run(o);
        const auto ended = run.waitExit(30s);
        ASSERT_TRUE(ended && ended->exited);
        run.readFor(0ms);
        EXPECT_EQ(ended->code, 0) << run.output();
        EXPECT_NE(run.output().find("running " + (bin / "galeview-update-static").string() + " in its place"),
                  std::string::npos)
            << run.output();
        EXPECT_EQ(dir_.read("AL14ACT.DAT"), storm);
        const std::string again = dir_.read("MENU.GVW");
        EXPECT_EQ(again.substr(0, again.find("AL14ACT.DAT")), block);
        EXPECT_NE(again.find("AL14ACT.DAT   Hurricane Milton (Cat 4), 155 mph at "), std::string::npos) << again;
        EXPECT_TRUE(std::filesystem::exists(dir_.path() / "LIVE.GVW"));
        EXPECT_EQ(dir_.read("UPDATE.LOG").find(" status 0: "), 23u) << dir_.read("UPDATE.LOG");
    }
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

// A link, a FIFO or a folder where the update's LIVE.GVW or MENU.GVW goes,
// after a good run: the next run, with a newer fix on the feed, fails
// (status 5) and every file of the door's directory keeps its bytes.
TEST_F(LiveStorms, AFailingUpdateLeavesEveryFileByteForByte) {
    namespace fs = std::filesystem;
    auto files = [&] {
        std::map<std::string, std::string> seen;
        for (const auto& e : fs::directory_iterator(dir_.path())) {
            const auto st = fs::symlink_status(e.path());
            const std::string name = e.path().filename().string();
            // The log says how the run ended: the one file a failed run adds to.
            if (name == "UPDATE.LOG") continue;
            seen[name] = fs::is_regular_file(st) ? dir_.read(name) : fs::is_symlink(st) ? "link" : "not a file";
        }
        return seen;
    };
    auto changed = [](const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
        std::string names;
        for (const auto& [name, bytes] : a)
            if (!b.count(name) || b.at(name) != bytes) names += name + " ";
        for (const auto& [name, bytes] : b)
            if (!a.count(name)) names += name + " ";
        return names;
    };
    for (const char* file : {"LIVE.GVW", "MENU.GVW"}) {
        for (const char* what : {"link", "FIFO", "folder"}) {
            SCOPED_TRACE(std::string(file) + " as a " + what);
            publish();
            ASSERT_EQ(update().first, 0);
            const fs::path at = dir_.path() / file;
            dir_.write("elsewhere", dir_.read(file));
            fs::remove(at);
            if (std::string(what) == "link") fs::create_symlink("elsewhere", at);
            else if (std::string(what) == "folder") fs::create_directory(at);
            else ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
            const auto before = files();
            ASSERT_NE(before.find("AL14ACT.DAT"), before.end());

            // A newer fix: every file of the storm would change.
            std::vector<TimedPoint> moved = fixes_;
            moved.push_back({moved.back().time + 3 * 3600, {25.6, 83.9, 130, "HU"}});
            server_.put("btk/" + name("bal", 14), {BestTrackDeck(moved, 14, lastFix_ + 3 * 3600, "MILTON")});
            auto [status, said] = update();
            EXPECT_EQ(status, 5) << said;
            EXPECT_NE(said.find(file), std::string::npos) << said;
            EXPECT_EQ(changed(files(), before), "");
            fs::remove_all(at);
            fs::rename(dir_.path() / "elsewhere", at);
        }
    }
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
    // The live storm's screen differs from the typed one only where it tells
    // what the forecast says for the caller (rows 2 to 5; Ian's extract has
    // no forecast), where the storm lies by its bearing (row 16) and in the
    // note under the alert scale (row 23).
    auto rows = [](const std::string& dump) {
        std::vector<std::string> r;
        std::istringstream in(dump);
        for (std::string line; std::getline(in, line);) r.push_back(line);
        return r;
    };
    const auto takenRows = rows(taken.alert), typedRows = rows(typed.alert);
    ASSERT_EQ(takenRows.size(), typedRows.size());
    for (std::size_t i = 0; i < takenRows.size(); ++i) {
        if ((i >= 1 && i <= 4) || i == 15 || i == 22) continue;
        EXPECT_EQ(takenRows[i], typedRows[i]) << "row " << i + 1;
    }
    EXPECT_EQ(takenRows[1].rfind(" No official forecast for this storm yet. ", 0), 0u) << taken.alert;
    EXPECT_EQ(takenRows[2].substr(0, 48), std::string(48, ' ')) << taken.alert;
    EXPECT_NE(takenRows[22].find("Door's distance scale; official watches/warnings: the hurricane center."), std::string::npos);
    EXPECT_NE(typedRows[2].find("Storm tracking results"), std::string::npos);
    EXPECT_EQ(typedRows[22].find("hurricane center"), std::string::npos);
    EXPECT_EQ(taken.track, typed.track);
    // Ian 140 mph at 25.2N 82.9W, 194 miles from Tampa, 82.2 degrees from the
    // east-west line: a hurricane warning. Taken, it lies "Due South" by its
    // bearing, where the exact comparisons of typed numbers say "South Of West";
    // the other rows are compared above.
    for (const char* field : {"Hurricane", "IAN", " 194.2757", "Due South", " 82.18339", "Hurricane Warning"})
        EXPECT_NE(taken.alert.find(field), std::string::npos) << field << "\n" << taken.alert;
    EXPECT_NE(typed.alert.find("South Of West"), std::string::npos) << typed.alert;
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
    const std::string itemC = session({"y", "y", "1", "\r"}, galeview::app::storms::TrackHurricane);
    const std::string itemE = session({"al31act.dat\r"}, galeview::app::storms::SeePreviousStorms);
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
        // The forecast to 21.9N 43.6W, a tropical storm's S at every point.
        for (auto [row, col] : {std::pair{17, 59}, {18, 58}, {18, 53}, {19, 57}}) {
            EXPECT_EQ(t.cell(row, col).ch, 'S') << row << "," << col << "\n" << t.dump();
            EXPECT_EQ(t.cell(row, col).fg, 14) << row << "," << col;
        }
        EXPECT_NE(t.rowText(23).find("S forecast +72 h"), std::string::npos) << t.dump();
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

namespace {

// A time as the door gives it to a caller whose sysop's zone is UTC: "Sat 6 AM UTC".
std::string UtcClock(std::int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    std::tm utc{};
    gmtime_r(&tt, &utc);
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const int h = utc.tm_hour % 12 == 0 ? 12 : utc.tm_hour % 12;
    return std::string(kDays[utc.tm_wday]) + " " + std::to_string(h) + (utc.tm_hour < 12 ? " AM UTC" : " PM UTC");
}

// Great-circle nautical miles on a sphere of 3440 n mi.
double SphereMiles(double lat1, double lon1, double lat2, double lon2) {
    const double r = 3.14159265358979323846 / 180;
    const double c = std::sin(lat1 * r) * std::sin(lat2 * r) + std::cos(lat1 * r) * std::cos(lat2 * r) * std::cos((lon2 - lon1) * r);
    return 3440.065 * std::acos(std::max(-1.0, std::min(1.0, c)));
}

}  // namespace

TEST_F(LiveStorms, IsaiasForMobileTheForecastsClosestApproachWindsConeAndMarks) {
    // The real a-deck of the 2026 AL09 forecast, moved so its latest cycle
    // (9 Oct 12 UTC) is this run's last fix; the b-deck's three fixes are
    // that cycle's own combined fixes of -24 h, -12 h and hour 0.
    const std::int64_t cycle = galeview::update::UtcSeconds(2026, 10, 9, 12);
    const std::int64_t shift = lastFix_ - cycle;
    const std::string adeck = FixtureText("live/aal092026_sample.dat");
    std::string bdeck;
    auto bestLine = [&](std::int64_t t, const char* pos, int kt, int mb, int wind, const char* radii) {
        char buf[300];
        std::snprintf(buf, sizeof buf,
                      "AL, 09, %s,   , BEST,   0, %s, %3d, %4d, HU, %3d, NEQ, %s, 1010,  250,  20, 130,   0,   L,   0,"
                      "    ,   0,   0,     ISAIAS, D,\n",
                      Dtg(t + shift).c_str(), pos, kt, mb, wind, radii);
        bdeck += buf;
    };
    bestLine(cycle - 24 * 3600, "234N,  906W", 75, 975, 34, " 150,  110,   70,  160");
    bestLine(cycle - 12 * 3600, "248N,  890W", 85, 968, 34, " 150,  110,   70,  160");
    bestLine(cycle, "270N,  876W", 105, 959, 34, " 180,  110,   80,  160");
    bestLine(cycle, "270N,  876W", 105, 959, 50, "  60,   70,   40,   60");
    bestLine(cycle, "270N,  876W", 105, 959, 64, "  30,   30,   20,   20");
    // Named for the season of the first fix, which the storm is counted in.
    const std::string season = Dtg(cycle - 24 * 3600 + shift).substr(0, 4);
    server_.put("btk/bal09" + season + ".dat", {bdeck});
    server_.put("btk/", {ListingPage({"bal09" + season + ".dat"})});
    server_.put("aid_public/aal09" + season + ".dat.gz", {Gzip(MovedDeck(adeck, shift, cycle))});
    server_.put("aid_public/", {ListingPage({"aal09" + season + ".dat.gz"})});
    auto [status, said] = update();
    ASSERT_EQ(status, 0) << said;

    // The forecast computed here from the deck's own lines: the official
    // points of the latest cycle, linear between them, a minute apart.
    struct Point {
        double hour, north, west, r34[4];
    };
    std::map<int, Point> points;
    std::istringstream lines(adeck);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("2026100912") == std::string::npos || line.find("OFCL") == std::string::npos) continue;
        int tau = 0, lat = 0, lon = 0, wind = 0, r[4] = {};
        char ns = 0, ew = 0;
        if (std::sscanf(line.c_str() + line.find("OFCL") + 5, "%d, %d%c, %d%c, %*d, %*d, %*2s, %d, %*3s, %d, %d, %d, %d", &tau,
                        &lat, &ns, &lon, &ew, &wind, &r[0], &r[1], &r[2], &r[3]) != 10)
            continue;
        Point& p = points[tau];
        p.hour = tau, p.north = lat / 10.0, p.west = lon / 10.0;
        if (wind == 34)
            for (int q = 0; q < 4; ++q) p.r34[q] = r[q];
    }
    ASSERT_EQ(points.size(), 7u);
    const double mobileN = 30.67, mobileW = 88.10;  // city.dat's Mobile, AL
    double nearest = 1e9, nearestHour = 0, firstGale = -1;
    for (auto it = points.begin(); std::next(it) != points.end(); ++it) {
        const Point &a = it->second, &b = std::next(it)->second;
        for (double h = a.hour; h < b.hour; h += 1.0 / 60) {
            const double f = (h - a.hour) / (b.hour - a.hour);
            const double n = a.north + f * (b.north - a.north), w = a.west + f * (b.west - a.west);
            const double d = SphereMiles(mobileN, -mobileW, n, -w);
            if (d < nearest) nearest = d, nearestHour = h;
            const double east = (w - mobileW) * std::cos(n * 3.14159265358979323846 / 180), north = mobileN - n;
            const int q = north >= 0 ? (east >= 0 ? 0 : 3) : (east >= 0 ? 1 : 2);
            if (firstGale < 0 && d <= a.r34[q] + f * (b.r34[q] - a.r34[q])) firstGale = h;
        }
    }
    ASSERT_GE(firstGale, 0);
    // A time "within the map's resolution": the hour the door names, or the one either side.
    auto around = [&](double hour) {
        const std::int64_t t = lastFix_ + static_cast<std::int64_t>(std::lround(hour)) * 3600;
        return std::vector<std::string>{UtcClock(t - 3600), UtcClock(t), UtcClock(t + 3600)};
    };

    std::string doorSys = FixtureText("dropfiles/doorsys_full.sys");
    doorSys.replace(doorSys.find("MIAMI, FL"), 9, "Mobile, AL");
    dir_.write("DOOR.SYS", doorSys);
    dir_.configure("DOOR.SYS");
    RunOptions o = DoorRunIn(dir_, {"--line", "stdio", "door.cfg"});
    o.env.push_back({"TZ", "UTC0"});
    BinaryRunner door(o);
    const auto& t = door.terminal();
    ASSERT_NO_FATAL_FAILURE(ReachMenu(door));
    door.write("c");
    ASSERT_TRUE(door.waitForScreen("Track HURRICANE ISAIAS, 120 mph, now 27.0N 87.6W? (Y/N)")) << t.dump();
    door.write("y");
    ASSERT_TRUE(door.waitForScreen("Use MOBILE, AL (88.10W 30.67N)? (Y/N)")) << t.dump();
    door.write("y");
    ASSERT_TRUE(door.waitForScreen("Hurricane-force (74+ mph)")) << t.dump();
    door.readFor(std::chrono::milliseconds(200));

    // "Closest: 66 miles E of you, Sat 6 AM UTC,": the distance within half a
    // degree of the one computed here, the time within an hour.
    const std::string closest = t.rowText(2);
    int miles = 0;
    ASSERT_EQ(std::sscanf(closest.c_str(), " Closest: %d miles", &miles), 1) << t.dump();
    EXPECT_NEAR(miles, nearest * 1.150779, 35) << closest;
    EXPECT_NE(closest.find(" E of you, "), std::string::npos) << closest;
    const auto closeTimes = around(nearestHour);
    EXPECT_TRUE(std::any_of(closeTimes.begin(), closeTimes.end(),
                            [&](const std::string& s) { return closest.find(s + ",") != std::string::npos; }))
        << closest << " near " << closeTimes[1];
    EXPECT_NE(t.rowText(3).find("then a hurricane; outside the cone"), std::string::npos) << t.dump();
    const std::string gale = t.rowText(4);
    const auto galeTimes = around(firstGale);
    EXPECT_TRUE(std::any_of(galeTimes.begin(), galeTimes.end(), [&](const std::string& s) {
        return gale.find("Storm-force (39+ mph): from " + s) != std::string::npos;
    })) << gale << " near " << galeTimes[1];
    EXPECT_NE(t.rowText(5).find("Hurricane-force (74+ mph): not on this forecast"), std::string::npos) << t.dump();
    EXPECT_NE(t.rowText(23).find("official watches/warnings: the hurricane center"), std::string::npos) << t.dump();

    // The map: the forecast's strength marks, the cone under them, the legend.
    door.write("1");
    ASSERT_TRUE(door.waitForScreen("Press (ENTER)")) << t.dump();
    // The legend is read as a caller reads it: an Enter within half a second
    // of the choice would be the choice's own.
    door.readFor(std::chrono::milliseconds(700));
    door.write("\r");
    ASSERT_TRUE(door.readUntil([&](std::string_view) { return t.rowText(23).find("Press (ENTER)") != std::string::npos; }))
        << t.dump();
    door.readFor(std::chrono::milliseconds(200));
    for (auto [row, col, mark] : {std::tuple{13, 13, 'M'}, {11, 14, 'M'}, {8, 13, 'S'}, {6, 13, 'L'}, {4, 16, 'L'}}) {
        EXPECT_EQ(t.cell(row, col).ch, mark) << row << "," << col << "\n" << t.dump();
        EXPECT_EQ(t.cell(row, col).fg, 14) << row << "," << col;
    }
    int cone = 0;
    for (int row = 2; row <= 21; ++row)
        for (int col = 1; col <= 71; ++col) cone += t.cell(row, col).ch == 0xB1;
    EXPECT_GE(cone, 5) << t.dump();
    EXPECT_EQ(t.cell(12, 13).ch, 0xB1) << t.dump();  // the Gulf south of Mobile, in the first day
    EXPECT_NE(t.rowText(23).find("MSL forecast +60 h"), std::string::npos) << t.dump();
    EXPECT_NE(t.rowText(23).find(" you"), std::string::npos) << t.dump();
    // The +3 h point's time beside its mark, over the Gulf: "Mon 3PM" in the sysop's zone.
    std::string label = UtcClock(lastFix_ + 3 * 3600);
    label = label.substr(0, label.size() - 7) + label.substr(label.size() - 6, 2);
    EXPECT_EQ(t.rowText(13).substr(12 - label.size() - 1, label.size()), label) << t.dump();

    // Enter: the forecast's page, its times in the sysop's zone and the pressure now.
    door.write("\r");
    ASSERT_TRUE(door.waitForScreen("official forecast of")) << t.dump();
    door.readFor(std::chrono::milliseconds(200));
    const std::string page = t.dump();
    EXPECT_NE(page.find("pressure 959 mb"), std::string::npos) << page;
    EXPECT_NE(page.find("+ 24 h  " + UtcClock(lastFix_ + 24 * 3600)), std::string::npos) << page;
    EXPECT_NE(page.find("reach well beyond the cone"), std::string::npos) << page;
    door.kill(SIGTERM);
}
