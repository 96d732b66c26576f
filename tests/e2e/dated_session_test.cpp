// The update and a caller's session on the machine's own clock, whatever
// date it reads: a storm whose last fix was three hours ago, fetched (and
// fetched again, asking whether its decks changed since the times kept on
// the cached copies), then a caller whose DOOR.SYS was written today sees it
// active; once the list is older than its stale limit, the caller is told
// since when it was not updated, and the drop file is written back.
//
// Every fact is relative to now, so it holds on any date. The 32-bit ARM
// build runs it once more with the clock at 20 January 2038, past the last
// second a 32-bit time_t holds (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <limits>

#include "support/atcf_decks.h"
#include "support/binary_runner.h"
#include "support/caller_steps.h"
#include "support/door_dir.h"
#include "support/feed_server.h"

using namespace galeview::testing;
using namespace std::chrono_literals;

namespace {

const std::vector<DeckPoint> kForecast = {
    {26.0, 84.0, 125}, {27.2, 82.6, 110}, {28.3, 81.0, 80}, {29.5, 78.0, 65}, {31.0, 74.0, 60}};

// "20 Jan 0900 UTC", from the C library's calendar (not the door's).
std::string UtcWords(std::int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    std::tm utc{};
    ::gmtime_r(&tt, &utc);
    char buf[40];
    std::strftime(buf, sizeof buf, "%b", &utc);
    return std::to_string(utc.tm_mday) + " " + buf + " " + Dtg(t).substr(8, 2) + "00 UTC";
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The DOOR.SYS fixture with its dates made today's: the last call yesterday,
// the logon a minute ago (local time).
std::string TodaysDoorSys(std::int64_t now) {
    std::string text = FileBytes(std::filesystem::path(GALEVIEW_FIXTURES) / "dropfiles" / "doorsys_full.sys");
    auto local = [](std::int64_t t, const char* format) {
        const time_t tt = static_cast<time_t>(t);
        std::tm tm{};
        ::localtime_r(&tt, &tm);
        char buf[16];
        std::strftime(buf, sizeof buf, format, &tm);
        return std::string(buf);
    };
    text.replace(text.find("\r\n01/31/95\r\n"), 12, "\r\n" + local(now - 86400, "%m/%d/%y") + "\r\n");
    text.replace(text.find("\r\n14:25\r\n"), 9, "\r\n" + local(now - 60, "%H:%M") + "\r\n");
    return text;
}

}  // namespace

TEST(DatedSession, TodaysStormThenTheListGrownStale) {
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t lastFix = (now - 3 * 3600) / 3600 * 3600;
    // The last day of Milton's track, so every fix is of this season (or
    // last season's within its first 36 hours): its decks are named by the
    // year of its first fix, as the hurricane center names them.
    std::vector<TimedPoint> fixes = HurdatFixes(std::string(GALEVIEW_FIXTURES) + "/feed/milton2024.hurdat2");
    fixes.erase(fixes.begin(), fixes.end() - 5);
    const std::int64_t firstFix = lastFix - (fixes.back().time - fixes.front().time);
    const std::string season = Dtg(firstFix).substr(0, 4);

    FeedServer server;
    const std::string bestTrack = "bal14" + season + ".dat", forecast = "aal14" + season + ".dat.gz";
    server.put("btk/" + bestTrack, {BestTrackDeck(fixes, 14, lastFix, "MILTON"), 200, 0, false, lastFix + 600});
    server.put("btk/", {ListingPage({bestTrack})});
    server.put("aid_public/" + forecast, {Gzip(ForecastDeck(14, lastFix, kForecast, "MILTON")), 200, 0, false, lastFix + 900});
    server.put("aid_public/", {ListingPage({forecast})});

    DoorDir dir("dated");
    auto update = [&] {
        RunOptions o;
        o.program = (std::filesystem::path(GALEVIEW_BINARY).parent_path() / "galeview-update").string();
        o.args = {"--source", server.root(), "--retries", "0", "--timeout", "5", dir.str()};
        BinaryRunner run(o);
        const auto status = run.waitExit(60s);
        run.readFor(0ms);
        return std::pair{status && status->exited ? status->code : -1, run.output()};
    };
    const auto [status, said] = update();
    ASSERT_EQ(status, 0) << said;
    const std::string storm = dir.read("AL14ACT.DAT");
    const std::string title = storm.substr(0, storm.find("\r\n"));
    EXPECT_EQ(title.rfind("Hurricane Milton (Cat 4), 155 mph at " + UtcWords(lastFix), 0), 0u) << title;
    EXPECT_NE(title.find("; forecast to +60 h"), std::string::npos) << title;
    // Fetched again: the cached decks keep the feed's times, so the feed is asked
    // whether each changed since then and answers that it did not.
    // A 32-bit system's libcurl (Debian 12's armhf one) keeps times in a
    // 32-bit time_t: it reads no Last-Modified past 19 January 2038 03:14:07
    // UTC, so from then on each run fetches each deck whole.
    const bool curlTimesRunOut = sizeof(void*) == 4 && now > std::numeric_limits<std::int32_t>::max();
    const auto [again, saidAgain] = update();
    ASSERT_EQ(again, 0) << saidAgain;
    if (!curlTimesRunOut) {
        EXPECT_EQ(server.notModified("btk/" + bestTrack), 1);
        EXPECT_EQ(server.notModified("aid_public/" + forecast), 1);
    }
    EXPECT_EQ(dir.read("AL14ACT.DAT"), storm);

    const std::string doorSys = TodaysDoorSys(now);
    dir.write("DOOR.SYS", doorSys);
    dir.configure("DOOR.SYS");
    {
        BinaryRunner door(DoorRunIn(dir, {"--line", "stdio", "door.cfg"}));
        ASSERT_NO_FATAL_FAILURE(ReachMenu(door));
        EXPECT_TRUE(door.waitForScreen("Active now: HURRICANE MILTON (Cat 4) \xC4 C to track, E to see"))
            << door.terminal().dump();
        door.write("e");
        ASSERT_TRUE(door.waitForScreen("Please enter the complete FILENAME")) << door.terminal().dump();
        door.write("al14act.dat\r");
        EXPECT_TRUE(door.waitForScreen(Upper("Hurricane Milton (Cat 4), 155 mph at " + UtcWords(lastFix))))
            << door.terminal().dump();
        door.kill(SIGTERM);
    }

    // The list as if the last update had run past its stale limit ago.
    std::string live = dir.read("LIVE.GVW");
    const std::size_t at = live.find("UPDATED ") + 8, end = live.find("\r\n", at);
    const std::size_t staleAt = live.find("STALE-AFTER ") + 12;
    const std::int64_t staleAfter = std::stoll(live.substr(staleAt, live.find("\r\n", staleAt) - staleAt));
    const std::int64_t updated = (now - staleAfter - 3600) / 3600 * 3600;
    live.replace(at, end - at, std::to_string(updated));
    dir.write("LIVE.GVW", live);
    {
        BinaryRunner door(DoorRunIn(dir, {"--line", "stdio", "door.cfg"}));
        ASSERT_NO_FATAL_FAILURE(ReachMenu(door));
        EXPECT_FALSE(door.screenShows("Active now:")) << door.terminal().dump();
        door.write("e");
        ASSERT_TRUE(door.waitForScreen("Please enter the complete FILENAME")) << door.terminal().dump();
        EXPECT_TRUE(door.screenShows("hurricane center data, not updated since " + UtcWords(updated)))
            << door.terminal().dump();
        door.write("quit\r");
        ASSERT_TRUE(door.waitForScreen(kMenuPrompt)) << door.terminal().dump();
        door.write("i");
        const auto ended = door.waitExit(20s);
        ASSERT_TRUE(ended);
        EXPECT_TRUE(ended->exited);
        EXPECT_EQ(ended->code, 0);
    }
    ExpectDoorSysWrittenBack(doorSys, dir.read("DOOR.SYS"));
}
