// One update run on a feed held in memory: a failure at any step writes
// nothing, and a deck that names another storm is refused; the storms and
// forecasts of runs at fixed instants about New Year and 29 February.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "support/atcf_decks.h"
#include "platform/files.h"
#include "app/live_data.h"
#include "support/door_dir_test.h"
#include "support/feed_server.h"
#include "update/update.h"

using namespace galeview::update;
using namespace galeview::testing;

namespace {

class MemoryFeed : public Feed {
public:
    std::map<std::string, std::string> files;
    std::vector<std::string> asked;  // every URL fetched, in order
    Fetched get(const std::string& url, std::int64_t) override {
        asked.push_back(url);
        Fetched f;
        auto it = files.find(url);
        if (it == files.end()) {
            f.error = url + ": the server answered HTTP 404";
            return f;
        }
        f.result = Fetched::Result::Ok;
        f.body = it->second;
        return f;
    }
};

const std::int64_t kNow = UtcSeconds(2026, 9, 10, 15);

}  // namespace

class UpdateRun : public DoorDirTest {
protected:
    void SetUp() override {
        DoorDirTest::SetUp();
        publish();
        request.source = "http://feed/";
        request.doorDir = dir();
        request.now = kNow;
    }
    void publish() {
        const std::vector<DeckPoint> track = {{24.0, 80.0, 90}, {25.0, 81.0, 100}};
        std::string best;
        for (std::size_t i = 0; i < track.size(); ++i)
            best += DeckText(7, kNow - (9 - 6 * static_cast<int>(i)) * 3600, "BEST", 0, track[i], "ALPHA");
        feed.files["http://feed/btk/"] = ListingPage({"bal072026.dat"});
        feed.files["http://feed/btk/bal072026.dat"] = best;
        feed.files["http://feed/aid_public/"] = ListingPage({"aal072026.dat.gz"});
        feed.files["http://feed/aid_public/aal072026.dat.gz"] = Gzip(ForecastDeck(7, kNow - 3 * 3600, {{26, 82, 100}}, "ALPHA"));
    }
    std::string read(const char* name) { return galeview::platform::ReadWholeFile(dir() / name).value_or("(none)"); }

    MemoryFeed feed;
    UpdateRequest request;
};

TEST_F(UpdateRun, WritesTheStormAndTheBlock) {
    const UpdateOutcome o = RunUpdate(request, feed);
    ASSERT_EQ(o.status, kUpdated) << o.message;
    EXPECT_EQ(o.message, "1 active storm: AL07ACT.DAT");
    EXPECT_EQ(read("AL07ACT.DAT"),
              "Hurricane Alpha (Cat 3), 115 mph at 10 Sep 1200 UTC; forecast to +12 h\r\n"
              "80.00\r\n24.00\r\n81.00\r\n25.00\r\n82.00\r\n26.00\r\n");
    EXPECT_EQ(read("MENU.GVW").rfind("---- Active storms", 0), 0u);

    // What the caller's screens read: the storm with its fixes and forecast,
    // the time of this good run and the sysop's limits.
    const auto live = galeview::app::ParseLiveData(read("LIVE.GVW"));
    ASSERT_TRUE(live) << read("LIVE.GVW");
    EXPECT_EQ(live->updated, kNow);
    EXPECT_EQ(live->staleAfter, 12 * 3600);
    EXPECT_EQ(live->removeAfter, 72 * 3600);
    ASSERT_EQ(live->storms.size(), 1u);
    const auto& alpha = live->storms[0];
    EXPECT_EQ(alpha.name, "ALPHA");
    ASSERT_EQ(alpha.observed.size(), 2u);
    EXPECT_EQ(alpha.observed[1].windKnots, 100);
    ASSERT_EQ(alpha.forecast.size(), 1u);
    EXPECT_EQ(alpha.forecast[0].time, kNow + 9 * 3600);
}

TEST_F(UpdateRun, AFailureAtAnyStepWritesNothing) {
    struct Case {
        const char* url;
        std::string body;  // empty: the URL answers 404
        UpdateStatus status;
    } cases[] = {
        {"http://feed/aid_public/", "", kFeedUnreachable},
        {"http://feed/aid_public/aal072026.dat.gz", "", kFeedUnreachable},
        {"http://feed/aid_public/aal072026.dat.gz", Gzip("AL, 07, 2026091012, 03, OFCL, 12, 26"), kFeedUnreadable},
        {"http://feed/btk/bal072026.dat", DeckText(8, kNow, "BEST", 0, {25, 80, 50}, "OTHER"), kFeedUnreadable},
    };
    for (const Case& c : cases) {
        publish();
        if (c.body.empty()) {
            feed.files.erase(c.url);
        } else {
            feed.files[c.url] = c.body;
        }
        const UpdateOutcome o = RunUpdate(request, feed);
        EXPECT_EQ(o.status, c.status) << c.url << ": " << o.message;
        EXPECT_EQ(read("AL07ACT.DAT"), "(none)") << c.url;
        EXPECT_EQ(read("MENU.GVW"), "(none)") << c.url;
    }
}

TEST_F(UpdateRun, SetSysopStormNeedsTheSysopsPosition) {
    request.setSysopStorm = true;
    UpdateOutcome o = RunUpdate(request, feed);
    EXPECT_EQ(o.status, kSysopCfgUnusable) << o.message;
    EXPECT_EQ(read("AL07ACT.DAT").substr(0, 15), "Hurricane Alpha");  // the storms are written all the same

    galeview::platform::ReplaceFileAtomically(dir() / "sysop.cfg", "80\r\n26 me\r\n0\r\n0\r\n");
    o = RunUpdate(request, feed);
    EXPECT_EQ(o.status, kUpdated) << o.message;
    EXPECT_EQ(read("sysop.cfg"), "80\r\n26 me\r\n81.00\r\n25.00\r\n");
}

TEST(Gunzip, RefusesDamagedCutOffAndOversized) {
    const std::string text(100000, 'a');
    const std::string gz = Gzip(text);
    std::string out, why;
    ASSERT_TRUE(Gunzip(gz, text.size(), out, why)) << why;
    EXPECT_EQ(out, text);
    EXPECT_FALSE(Gunzip(gz.substr(0, gz.size() - 10), text.size(), out, why));
    EXPECT_FALSE(Gunzip("not gzip at all", text.size(), out, why));
    EXPECT_FALSE(Gunzip(gz, text.size() - 1, out, why));
    EXPECT_NE(why.find("inflates past"), std::string::npos);
}

namespace {

using galeview::app::LiveData;

std::string Fixture(const std::string& path) {
    std::ifstream in(std::string(GALEVIEW_FIXTURES) + "/" + path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A storm's HURDAT2 fixes up to `until` (the feed as it stood then), moved
// in time by `shift` seconds.
std::vector<TimedPoint> Fixes(const char* file, std::int64_t until, std::int64_t shift = 0) {
    std::vector<TimedPoint> out;
    for (TimedPoint f : HurdatFixes(std::string(GALEVIEW_FIXTURES) + "/feed/" + file)) {
        if (f.time > until) break;
        f.time += shift;
        out.push_back(f);
    }
    return out;
}

std::string BestTrack(const std::vector<TimedPoint>& fixes, int number, const char* name) {
    return BestTrackDeck(fixes, number, fixes.back().time, name);
}

// An official forecast issued at the last fix: the track's own later
// positions at +12, +24, +36 and +48 h.
std::string ForecastFrom(const char* file, int number, std::int64_t issued, std::int64_t shift, const char* name) {
    std::vector<DeckPoint> points;
    for (const TimedPoint& f : HurdatFixes(std::string(GALEVIEW_FIXTURES) + "/feed/" + file)) {
        const std::int64_t tau = f.time + shift - issued;
        if (tau > 0 && tau <= 48 * 3600 && tau % (12 * 3600) == 0) points.push_back(f.point);
    }
    return ForecastDeck(number, issued, points, name);
}

// The previous good run's LIVE.GVW: when it was written and the storms
// (number, season) it listed.
struct LastRun {
    std::int64_t updated;
    std::vector<std::pair<int, int>> storms;
};

const std::int64_t kZetaLast = UtcSeconds(2006, 1, 2, 12);  // Zeta's fix at 23.8N 40.4W
// Alice's track moved so its fixes of 30 Dec 1954 fall on 30 Dec 2005 (the
// door's files hold no time before 1970), and Zeta's so its fix of 2 Jan
// 2006 12 UTC falls on 29 Feb 2028 12 UTC: whole hours both.
const std::int64_t kAliceTo2005 = UtcSeconds(2005, 12, 30, 6) - UtcSeconds(1954, 12, 30, 6);
const std::int64_t kZetaToLeapDay = UtcSeconds(2028, 2, 29, 12) - kZetaLast;

// Zeta's fixes up to 31 Dec 18 UTC and then one made at 23:59 (its position
// of 1 Jan 00 UTC).
std::string ZetaTo2359() {
    std::string deck = BestTrack(Fixes("zeta2005.hurdat2", UtcSeconds(2005, 12, 31, 18)), 31, "ZETA");
    std::string last = DeckText(31, UtcSeconds(2005, 12, 31, 23), "BEST", 0, {25.6, 38.3, 50, "TS"}, "ZETA");
    last.replace(last.find(",   , BEST"), 10, ", 59, BEST");
    return deck + last;
}

struct InstantCase {
    const char* what;
    std::int64_t now;
    std::optional<LastRun> before;                     // nothing: a fresh install
    std::vector<std::pair<std::string, std::string>> decks;  // "btk/bal312005.dat", its text
    std::string message;
    std::vector<std::string> titles;  // the storm files' first lines, in the message's order
    std::vector<std::pair<int, int>> seasons;  // LIVE.GVW's storms: number, season
    std::vector<std::int64_t> forecastEnds;    // and the time of each one's last forecast point (0: none)
    std::vector<std::string> notFetched;
};

}  // namespace

class UpdateAtInstants : public DoorDirTest {};

TEST_F(UpdateAtInstants, StormsAndForecastsAboutNewYearAndLeapDay) {
    const std::string zetaForecast = Fixture("live/aal312005_from_hurdat2.dat");
    const InstantCase cases[] = {
        {"Zeta on 2 Jan 2006, a fresh install: the deck of 2005 with its forecast",
         kZetaLast + 3600,
         std::nullopt,
         {{"btk/bal312005.dat", BestTrack(Fixes("zeta2005.hurdat2", kZetaLast), 31, "ZETA")},
          {"aid_public/aal312005.dat", zetaForecast}},
         "1 active storm: AL31ACT.DAT",
         {"Tropical Storm Zeta, 50 mph at 2 Jan 1200 UTC; forecast to +72 h"},
         {{31, 2005}},
         {kZetaLast + 72 * 3600},
         {}},
        {"Zeta on 3 Jan 2006, a fresh install",
         UtcSeconds(2006, 1, 3, 13),
         std::nullopt,
         {{"btk/bal312005.dat", BestTrack(Fixes("zeta2005.hurdat2", UtcSeconds(2006, 1, 3, 12)), 31, "ZETA")}},
         "1 active storm: AL31ACT.DAT",
         {"Tropical Storm Zeta, 65 mph at 3 Jan 1200 UTC"},
         {{31, 2005}},
         {0},
         {}},
        {"Zeta on 5 Jan 2006, listed by the last run",
         UtcSeconds(2006, 1, 5, 13),
         LastRun{UtcSeconds(2006, 1, 5, 7), {{31, 2005}}},
         {{"btk/bal312005.dat", BestTrack(Fixes("zeta2005.hurdat2", UtcSeconds(2006, 1, 5, 12)), 31, "ZETA")}},
         "1 active storm: AL31ACT.DAT",
         {"Tropical Storm Zeta, 40 mph at 5 Jan 1200 UTC"},
         {{31, 2005}},
         {0},
         {}},
        {"20 Jan 2006: the last run listed no storm of 2005, whose decks are not fetched",
         UtcSeconds(2006, 1, 20, 12),
         LastRun{UtcSeconds(2006, 1, 20, 6), {}},
         {{"btk/bal312005.dat", BestTrack(Fixes("zeta2005.hurdat2", UtcSeconds(2006, 1, 7, 18)), 31, "ZETA")},
          {"aid_public/aal312005.dat", zetaForecast}},
         "0 active storms",
         {},
         {},
         {},
         {"btk/bal312005.dat", "aid_public/aal312005.dat"}},
        {"a season's first storm whose track starts on 30 December (Zeta as if numbered in 2006)",
         kZetaLast + 3600,
         LastRun{kZetaLast - 5 * 3600, {{1, 2006}}},
         {{"btk/bal012006.dat", BestTrack(Fixes("zeta2005.hurdat2", kZetaLast), 1, "ZETA")},
          {"aid_public/aal012006.dat", ForecastFrom("zeta2005.hurdat2", 1, kZetaLast, 0, "ZETA")}},
         "1 active storm: AL01ACT.DAT",
         {"Tropical Storm Zeta, 50 mph at 2 Jan 1200 UTC; forecast to +48 h"},
         {{1, 2006}},
         {kZetaLast + 48 * 3600},
         {}},
        {"00:30 UTC on 1 January: both seasons' decks",
         UtcSeconds(2006, 1, 1, 0) + 1800,
         LastRun{UtcSeconds(2005, 12, 31, 23) + 1800, {{31, 2005}}},
         {{"btk/bal012006.dat",
           BestTrack(Fixes("alice1954.hurdat2", UtcSeconds(2006, 1, 1, 0) - kAliceTo2005, kAliceTo2005), 1, "ALICE")},
          {"btk/bal312005.dat", BestTrack(Fixes("zeta2005.hurdat2", UtcSeconds(2006, 1, 1, 0)), 31, "ZETA")},
          {"aid_public/aal312005.dat",
           ForecastFrom("zeta2005.hurdat2", 31, UtcSeconds(2006, 1, 1, 0), 0, "ZETA")}},
         "2 active storms: AL01ACT.DAT, AL31ACT.DAT",
         {"Hurricane Alice (Cat 1), 80 mph at 1 Jan 0000 UTC",
          "Tropical Storm Zeta, 60 mph at 1 Jan 0000 UTC; forecast to +36 h"},
         {{1, 2006}, {31, 2005}},
         {0, UtcSeconds(2006, 1, 3, 0)},
         {}},
        {"29 February, its forecast into March",
         UtcSeconds(2028, 2, 29, 13),
         std::nullopt,
         {{"btk/bal012028.dat", BestTrack(Fixes("zeta2005.hurdat2", kZetaLast, kZetaToLeapDay), 1, "ZETA")},
          {"aid_public/aal012028.dat",
           ForecastFrom("zeta2005.hurdat2", 1, UtcSeconds(2028, 2, 29, 12), kZetaToLeapDay, "ZETA")}},
         "1 active storm: AL01ACT.DAT",
         {"Tropical Storm Zeta, 50 mph at 29 Feb 1200 UTC; forecast to +48 h"},
         {{1, 2028}},
         {UtcSeconds(2028, 3, 2, 12)},
         {}},
        {"the last fix at 23:59 on 31 December, 36 hours on",
         UtcSeconds(2006, 1, 2, 11) + 59 * 60,
         LastRun{UtcSeconds(2006, 1, 1, 6), {{31, 2005}}},
         {{"btk/bal312005.dat", ZetaTo2359()}},
         "1 active storm: AL31ACT.DAT",
         {"STALE - Tropical Storm Zeta, 60 mph at 31 Dec 2359 UTC"},
         {{31, 2005}},
         {0},
         {}},
        {"the last fix at 23:59 on 31 December, a second later",
         UtcSeconds(2006, 1, 2, 11) + 59 * 60 + 1,
         LastRun{UtcSeconds(2006, 1, 1, 6), {{31, 2005}}},
         {{"btk/bal312005.dat", ZetaTo2359()}},
         "0 active storms",
         {},
         {},
         {},
         {}},
    };
    for (const InstantCase& c : cases) {
        SCOPED_TRACE(c.what);
        namespace fs = std::filesystem;
        for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
        if (c.before) {
            LiveData last{c.before->updated, galeview::app::kDefaultStaleAfter, galeview::app::kDefaultRemoveAfter, {}};
            for (auto [number, season] : c.before->storms) {
                galeview::app::LiveStorm s;
                s.number = number, s.year = season;
                s.observed.push_back({c.before->updated - 3600, 250, -400, 50, "TS"});
                last.storms.push_back(s);
            }
            galeview::platform::ReplaceFileAtomically(dir() / "LIVE.GVW", galeview::app::LiveDataText(last));
        }
        MemoryFeed feed;
        std::vector<std::string> btk, aid;
        for (const auto& [path, text] : c.decks) {
            feed.files["http://feed/" + path] = text;
            const std::string name = path.substr(path.find('/') + 1);
            (path.rfind("btk/", 0) == 0 ? btk : aid).push_back(name);
        }
        feed.files["http://feed/btk/"] = ListingPage(btk);
        feed.files["http://feed/aid_public/"] = ListingPage(aid);
        UpdateRequest request;
        request.source = "http://feed/";
        request.doorDir = dir();
        request.now = c.now;

        const UpdateOutcome o = RunUpdate(request, feed);
        ASSERT_EQ(o.status, kUpdated) << o.message;
        EXPECT_EQ(o.message, c.message);
        std::vector<std::string> titles;
        for (const auto& e : fs::directory_iterator(dir())) {
            const std::string name = e.path().filename().string();
            if (name.size() == 11 && name.substr(4) == "ACT.DAT") {
                const std::string text = slurp(e.path());
                titles.push_back(text.substr(0, text.find("\r\n")));
            }
        }
        std::sort(titles.begin(), titles.end());
        std::vector<std::string> expected = c.titles;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(titles, expected);
        const auto live = galeview::app::ParseLiveData(slurp(dir() / "LIVE.GVW"));
        ASSERT_TRUE(live);
        std::vector<std::pair<int, int>> seasons;
        std::vector<std::int64_t> forecastEnds;
        for (const auto& s : live->storms) {
            seasons.emplace_back(s.number, s.year);
            forecastEnds.push_back(s.forecast.empty() ? 0 : s.forecast.back().time);
        }
        EXPECT_EQ(seasons, c.seasons);
        EXPECT_EQ(forecastEnds, c.forecastEnds);
        for (const std::string& path : c.notFetched)
            EXPECT_EQ(std::count(feed.asked.begin(), feed.asked.end(), "http://feed/" + path), 0) << path;
    }
}
