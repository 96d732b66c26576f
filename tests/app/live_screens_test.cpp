// The caller's screens with live storms beside them, on the fake platform:
// what a caller sees when the door has no live storms (byte for byte what
// it always sent), the offers of item C, and the maps of a live storm.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/gale.h"
#include "app/main_menu.h"
#include "doorkit/door.h"
#include "storm_dir.h"
#include "support/caller_terminal.h"
#include "support/fake_platform.h"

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
