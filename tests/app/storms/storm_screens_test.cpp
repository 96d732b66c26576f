// The storm tracking screens on the fake platform, checked as the caller's
// terminal shows them: the entry's questions, the alert screen and its loop,
// the plain map and the projected track.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/gale.h"
#include "app/storm_dir.h"
#include "app/storms/storm_screens.h"
#include "app/storms/track.h"
#include "doorkit/door.h"
#include "support/caller_terminal.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::CallerTerminal;
using galeview::testing::CountOf;
using galeview::testing::FakePlatform;
using galeview::testing::TypeEachSecond;

namespace {

using Cell = std::pair<int, int>;

class StormScreens : public galeview::testing::StormDirTest {};

// The answers of the worked example up to the alert screen: a caller at
// 85.60 W 34.54 N, a storm at 80.00 W 25.00 N with 75 knots heading
// west-south-west (key 12, which completes by itself).
const std::vector<std::string> kWorkedExample = {"85.60\r", "34.54\r", "80.00\r", "25.00\r",
                                                 "Andrew\r", "75\r", "1", "2"};

std::vector<std::string> Then(std::vector<std::string> keys, std::initializer_list<std::string> more) {
    keys.insert(keys.end(), more);
    return keys;
}

// Runs the storm entry with the caller's keys; the caller hangs up a few
// seconds after the last key, while the screen it led to waits.
struct EntryRun {
    std::string sent;
    app::storms::TrackedStorm storm;
    bool returned = false;  // the entry came back (to the menu) before the hang-up
};
EntryRun RunEntry(const std::vector<std::string>& keys, CallerTerminal* term = nullptr) {
    FakePlatform fp;
    // Two seconds apart: an Enter typed sooner after an answer that completes
    // by itself (the direction, a choice) would belong to that answer.
    const auto last = TypeEachSecond(fp, keys, 1000, 2000);
    fp.line.dropCarrier(last + 5000);
    app::Gale g{fp.door};
    EntryRun r;
    try {
        app::storms::TrackHurricane(g);
        r.returned = true;
    } catch (const doorkit::SessionEnd&) {
    }
    r.sent = fp.line.sent();
    r.storm = g.storm;
    if (term != nullptr) term->feed(r.sent);
    return r;
}

// Every cell of the caller's screen that shows byte ch.
std::set<Cell> CellsShowing(const CallerTerminal& t, unsigned char ch) {
    std::set<Cell> cells;
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            if (t.cell(r, c).ch == ch) cells.insert({r, c});
    return cells;
}

std::string TextAt(const CallerTerminal& t, int row, int col, std::size_t len) {
    return t.rowText(row).substr(static_cast<std::size_t>(col - 1), len);
}

}  // namespace

TEST_F(StormScreens, ProjectedTrackAsTheCallerSeesIt) {
    struct Case {
        const char* name;
        Cell storm;
        const char* compassPoint;
        std::int16_t wind;
        std::vector<Cell> points;
    } cases[] = {
        {"north from 10,30", {10, 30}, "NORTH", 100,
         {{9, 30}, {8, 30}, {7, 30}, {6, 30}, {5, 30}, {4, 30}, {3, 30}, {2, 30}, {1, 30}}},
        // The step to row 0 keeps the row of the point before and lands just right of it.
        {"north-north-east from 10,30", {10, 30}, "NORTHNORTHEAST", 50,
         {{8, 31}, {6, 32}, {4, 33}, {2, 34}, {2, 35}}},
        {"north-north-east from 9,30", {9, 30}, "NORTHNORTHEAST", 50, {{7, 31}, {5, 32}, {3, 33}, {1, 34}}},
        // Column 0 keeps the column the point before left the cursor in.
        {"west-south-west from 1,4", {1, 4}, "WESTSOUTHWEST", 30, {{2, 2}, {3, 3}}},
        // No test on the east edge: the track runs past column 71 to the top row.
        {"east-north-east from 5,70", {5, 70}, "EASTNORTHEAST", 10, {{4, 72}, {3, 74}, {2, 76}, {1, 78}}},
        // One point below the map, then the track stops.
        {"south-south-east from 20,10", {20, 10}, "SOUTHSOUTHEAST", 100, {{22, 11}}},
        {"east from row 1", {1, 40}, "EAST", 100, {}},
        {"west from row 1", {1, 40}, "WEST", 100, {}},
        {"north from row 1", {1, 40}, "NORTH", 100, {}},
        {"south-west from column 1", {12, 1}, "SOUTHWEST", 100, {}},
    };
    const Cell city{14, 50};
    for (const auto& c : cases) {
        FakePlatform fp;
        app::Gale g{fp.door};
        g.storm.CallerCell = {static_cast<std::int16_t>(city.first), static_cast<std::int16_t>(city.second)};
        g.storm.StormCell = {static_cast<std::int16_t>(c.storm.first), static_cast<std::int16_t>(c.storm.second)};
        g.storm.CompassPoint = c.compassPoint;
        g.storm.WindSpeed = c.wind;
        fp.line.type("\r", 1000);  // the pause after the map
        ASSERT_TRUE(app::storms::ShowTrackProjection(g)) << c.name;
        CallerTerminal t;
        t.feed(fp.line.sent());

        const auto symbol = static_cast<unsigned char>(app::storms::StormSymbol(c.wind)[0]);
        std::set<Cell> expected(c.points.begin(), c.points.end());
        expected.insert(c.storm);
        EXPECT_EQ(CellsShowing(t, symbol), expected) << c.name << "\n" << t.dump();
        for (const Cell& p : c.points) {
            const auto cell = t.cell(p.first, p.second);
            EXPECT_EQ(cell.fg, 8) << c.name << " at " << p.first << "," << p.second;
            EXPECT_EQ(cell.bg, 4) << c.name << " at " << p.first << "," << p.second;
            EXPECT_TRUE(cell.blink) << c.name << " at " << p.first << "," << p.second;
        }
        EXPECT_TRUE(t.cell(c.storm.first, c.storm.second).blink) << c.name;
        EXPECT_EQ(t.cell(city.first, city.second).ch, 'X') << c.name;
        EXPECT_TRUE(t.cell(city.first, city.second).blink) << c.name;
    }
}

TEST(StormScreensNoMap, TrackWithoutACompassPointDrawsNothing) {
    FakePlatform fp;
    app::Gale g{fp.door};
    g.storm.CompassPoint = "NORTH EAST";
    EXPECT_FALSE(app::storms::ShowTrackProjection(g));
    EXPECT_EQ(fp.line.sent(), "");
}

TEST_F(StormScreens, AlertScreenFieldsFromTheCallersAnswers) {
    struct Field {
        int row, col;
        std::string text;
    };
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::vector<Field> fields;
    } cases[] = {
        {"worked example", kWorkedExample,
         {{4, 51, "Hurricane"},
          {8, 51, "Andrew"},
          {12, 51, " 743.77"},
          {16, 51, "South Of East"},
          {8, 4, " 61.5"},
          {8, 27, "GREEN"}}},
        // A wind of exactly 20 is a depression; a storm overhead is 0 miles away.
        {"storm overhead", {"85.6\r", "34.54\r", "85.6\r", "34.54\r", "\r", "20\r", "5", "\r"},
         {{4, 51, "Tropical Depression"},
          {12, 51, " 0 "},
          {16, 51, "Directly Overhead"},
          {8, 4, " 0 "},
          {8, 27, "SEEK SHELTER"}}},
    };
    for (const auto& c : cases) {
        CallerTerminal t;
        const EntryRun r = RunEntry(c.keys, &t);
        ASSERT_FALSE(r.returned) << c.name;
        ASSERT_NE(r.sent.find("ALERT SCREEN FIXTURE"), std::string::npos) << c.name;
        for (const auto& f : c.fields) {
            EXPECT_EQ(TextAt(t, f.row, f.col, f.text.size()), f.text) << c.name << "\n" << t.dump();
            EXPECT_EQ(t.cell(f.row, f.col).fg, 0) << c.name << " field at " << f.row << "," << f.col;
            EXPECT_EQ(t.cell(f.row, f.col).bg, 4) << c.name << " field at " << f.row << "," << f.col;
        }
        // The answer waits at row 19, column 6.
        EXPECT_EQ(t.cursorRow(), 19) << c.name;
        EXPECT_EQ(t.cursorCol(), 6) << c.name;
    }
}

TEST_F(StormScreens, WorkedExampleOnThePlainMapAndTheTrack) {
    {
        SCOPED_TRACE("plain map");
        CallerTerminal t;
        const EntryRun r = RunEntry(Then(kWorkedExample, {"1", "\r"}), &t);
        ASSERT_NE(r.sent.find(" Tropical Wave represented by a  \xF0"), std::string::npos);
        ASSERT_NE(r.sent.find("MAP FIXTURE"), std::string::npos);
        EXPECT_EQ(r.storm.CallerCell, (app::storms::MapCell{6, 15}));
        EXPECT_EQ(r.storm.StormCell, (app::storms::MapCell{16, 21}));
        const auto x = t.cell(6, 15);
        EXPECT_EQ(x.ch, 'X');
        EXPECT_EQ(x.fg, 11);
        EXPECT_FALSE(x.blink);
        const auto h = t.cell(16, 21);
        EXPECT_EQ(h.ch, 21) << t.dump();  // the hurricane's section sign
        EXPECT_EQ(h.fg, 12);
        EXPECT_TRUE(h.blink);
    }
    {
        SCOPED_TRACE("projected track");
        CallerTerminal t;
        const EntryRun r = RunEntry(Then(kWorkedExample, {"2"}), &t);
        EXPECT_EQ(r.storm.CompassPoint, "WESTSOUTHWEST");
        EXPECT_EQ(CellsShowing(t, 21), (std::set<Cell>{{16, 21}, {17, 19}, {18, 17}, {19, 15}, {20, 13}, {21, 11}}))
            << t.dump();
        EXPECT_TRUE(t.cell(6, 15).blink);
        EXPECT_EQ(t.cell(6, 15).ch, 'X');
        EXPECT_EQ(t.cell(21, 11).bg, 4);
    }
}

TEST_F(StormScreens, PositionQuestionsAskAgainAndEnterLeaves) {
    const EntryRun r = RunEntry({"29.99\r", "100.01\r", "100\r", "19.99\r", "40\r", "\r"});
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(CountOf(r.sent, " What is YOUR Longitude      :"), 3u);
    EXPECT_EQ(CountOf(r.sent, " What is YOUR Latitude       :"), 2u);
    EXPECT_EQ(CountOf(r.sent, " What is the STORM Longitude :"), 1u);
    // The first question repeats below itself; the latitude clears each time.
    EXPECT_EQ(CountOf(r.sent, "\x1b[2J"), 4u);
    EXPECT_EQ(r.storm.CallerLongitude, 100.0f);
    EXPECT_EQ(r.storm.CallerLatitude, 40.0f);
    EXPECT_EQ(r.storm.CallerCell, (app::storms::MapCell{1, 1}));
    EXPECT_EQ(r.sent.find("ALERT SCREEN FIXTURE"), std::string::npos);
}

TEST_F(StormScreens, DirectionAnswers) {
    const std::vector<std::string> upToDirection = {"85.60\r", "34.54\r", "80.00\r", "25.00\r", "Andrew\r", "75\r"};
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        bool backToMenu;
        const char* compassPoint;
        std::size_t menus;  // times the direction menu is drawn
    } cases[] = {
        {"1 and Enter", {"1", "\r"}, false, "NORTH", 1},
        {"1 then 0 completes as 10", {"1", "0"}, false, "SOUTHSOUTHWEST", 1},
        {"0 then 1 asks again", {"0", "1", "1", "6"}, false, "NORTHNORTHWEST", 2},
        {"a letter asks again", {"x", "\r", "9", "\r"}, false, "SOUTH", 2},
        {"Enter alone leaves", {"\r"}, true, "", 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> keys = upToDirection;
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        const EntryRun r = RunEntry(keys);
        EXPECT_EQ(r.returned, c.backToMenu) << c.name;
        EXPECT_EQ(r.storm.CompassPoint, c.compassPoint) << c.name;
        EXPECT_EQ(CountOf(r.sent, "  Select the direction the Storm is Travelling:"), c.menus) << c.name;
        EXPECT_EQ(r.sent.find("ALERT SCREEN FIXTURE") != std::string::npos, !c.backToMenu) << c.name;
        // The class is kept however the entry ends.
        EXPECT_EQ(r.storm.StormClass, "Hurricane") << c.name;
    }
}

// The direction completes itself at two digits; an Enter typed with it out
// of habit must not answer the alert screen (Enter alone shows the legend).
TEST_F(StormScreens, EnterTypedWithTheDirectionLeavesTheAlertScreenWaiting) {
    std::vector<std::string> keys(kWorkedExample.begin(), kWorkedExample.end() - 2);
    keys.push_back("12\r");
    const EntryRun r = RunEntry(keys);
    EXPECT_FALSE(r.returned);
    EXPECT_EQ(CountOf(r.sent, "ALERT SCREEN FIXTURE"), 1u);
    EXPECT_EQ(CountOf(r.sent, "represented by a"), 0u);
}

TEST_F(StormScreens, AlertLoopComesBackUntilChoiceThree) {
    // Enter alone: legend and map; 2: the track; 3: the main menu.
    const EntryRun r = RunEntry(Then(kWorkedExample, {"\r", "\r", "\r", "2", "\r", "3"}));
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(CountOf(r.sent, "ALERT SCREEN FIXTURE"), 3u);
    EXPECT_EQ(CountOf(r.sent, " Hurricane represented by a   \x15"), 1u);
    EXPECT_EQ(CountOf(r.sent, "MAP FIXTURE"), 2u);
    EXPECT_EQ(r.storm.AlertLevel, "GREEN");
}
