// One update run on a feed held in memory: a failure at any step writes
// nothing, and a deck that names another storm is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#endif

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
    Fetched get(const std::string& url, std::int64_t) override {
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

// Every entry of the door's directory: a file's bytes, or what else it is.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> seen;
    for (const auto& e : fs::directory_iterator(dir)) {
        const fs::file_status st = fs::symlink_status(e.path());
        const std::string name = e.path().filename().string();
        if (fs::is_symlink(st)) seen[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (fs::is_directory(st)) seen[name] = "folder";
        else if (!fs::is_regular_file(st)) seen[name] = "special";
        else seen[name] = galeview::platform::ReadWholeFile(e.path()).value_or("(unreadable)");
    }
    return seen;
}

// A run that cannot write one of the door's files writes none: each case
// puts something that is not a file where one of them goes, after a good
// run, and the next run (with a newer feed) leaves every entry of the
// directory as it was.
TEST_F(UpdateRun, AFileThatCannotBeReplacedLeavesEveryFileAsItWas) {
    namespace fs = std::filesystem;
    request.setSysopStorm = true;
    struct Case {
        const char* name;
        const char* what;  // "link", "fifo" or "folder"
    } cases[] = {
        {"LIVE.GVW", "link"},   {"LIVE.GVW", "folder"}, {"MENU.GVW", "link"},  {"MENU.GVW", "folder"},
        {"AL07ACT.DAT", "folder"}, {"sysop.cfg", "folder"},
#ifndef _WIN32
        {"LIVE.GVW", "fifo"},   {"MENU.GVW", "fifo"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " as a " + c.what);
        request.now = kNow;
        publish();
        galeview::platform::ReplaceFileAtomically(dir() / "sysop.cfg", "80\r\n26 me\r\n0\r\n0\r\n");
        ASSERT_EQ(RunUpdate(request, feed).status, kUpdated);
        const fs::path at = dir() / c.name;
        fs::remove(at);
        if (std::string(c.what) == "link") {
            std::ofstream(dir() / "elsewhere", std::ios::binary) << "the sysop's own file\n";
            fs::create_symlink("elsewhere", at);
        } else if (std::string(c.what) == "folder") {
            fs::create_directory(at);
        } else {
#ifndef _WIN32
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
#endif
        }
        const auto before = Snapshot(dir());
        // A newer fix and a newer run: every file would change.
        feed.files["http://feed/btk/bal072026.dat"] += DeckText(7, kNow, "BEST", 0, {25.5, 81.5, 110}, "ALPHA");
        request.now = kNow + 1800;
        const UpdateOutcome o = RunUpdate(request, feed);
        EXPECT_EQ(o.status, kDoorDirUnwritable) << o.message;
        EXPECT_NE(o.message.find(c.name), std::string::npos) << o.message;
        EXPECT_NE(o.message.find("the door's files were left as they were"), std::string::npos) << o.message;
        EXPECT_EQ(Snapshot(dir()), before);
        fs::remove_all(at);
        fs::remove(dir() / "elsewhere");
    }
}

// The update holds what it writes to the bounds a session reads LIVE.GVW
// by, and says what it left out: 401 fixes of one storm, then 79 storms.
TEST_F(UpdateRun, LiveDataIsHeldToTheBoundsSessionsRead) {
    std::string best;
    for (int i = 0; i <= 400; ++i)
        best += DeckText(7, kNow - (401 - i) * 3600, "BEST", 0, {24.0 + i * 0.01, 80.0, 90}, "ALPHA");
    feed.files["http://feed/btk/bal072026.dat"] = best;
    UpdateOutcome o = RunUpdate(request, feed);
    ASSERT_EQ(o.status, kUpdated) << o.message;
    EXPECT_NE(o.message.find("AL07 keeps its newest 400 of 401 fixes"), std::string::npos) << o.message;
    auto live = galeview::app::ParseLiveData(read("LIVE.GVW"));
    ASSERT_TRUE(live);
    ASSERT_EQ(live->storms[0].observed.size(), 400u);
    EXPECT_EQ(live->storms[0].observed.back().time, kNow - 3600);  // the newest kept, the oldest dropped
    EXPECT_EQ(live->storms[0].observed.front().time, kNow - 400 * 3600);

    // 79 storms, 1 to 39 last fixed two hours before the rest: 40 to 79 are kept.
    std::vector<std::string> names;
    for (int n = 1; n <= 79; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "bal%02d2026.dat", n);
        names.push_back(name);
        feed.files[std::string("http://feed/btk/") + name] =
            DeckText(n, kNow - (n < 40 ? 8 : 6) * 3600, "BEST", 0, {25.0, 30.0 + n * 0.5, 50}, "");
    }
    feed.files["http://feed/btk/"] = ListingPage(names);
    o = RunUpdate(request, feed);
    ASSERT_EQ(o.status, kUpdated) << o.message;
    EXPECT_EQ(o.message.rfind("40 active storms: AL40ACT.DAT, ", 0), 0u) << o.message;
    EXPECT_NE(o.message.find("only the 40 of 79 active storms with the latest fixes are kept"), std::string::npos)
        << o.message;
    live = galeview::app::ParseLiveData(read("LIVE.GVW"));
    ASSERT_TRUE(live);
    ASSERT_EQ(live->storms.size(), 40u);
    EXPECT_EQ(live->storms.front().number, 40);
    EXPECT_EQ(live->storms.back().number, 79);
    EXPECT_EQ(read("AL39ACT.DAT"), "(none)");  // the files and the menu show the same storms
    EXPECT_NE(read("AL40ACT.DAT"), "(none)");
    EXPECT_EQ(read("MENU.GVW").find("AL39"), std::string::npos);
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
