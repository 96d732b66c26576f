// The projected track and the marks on the map.
#include <gtest/gtest.h>

#include <vector>

#include "app/storms/track.h"

using namespace galeview::app::storms;

namespace {

// Checks the list of map marks made for a storm: the city comes first, the storm second, and the
// points of the projected track after them. StormAt builds the storm that the tests start from,
// with the caller's city fixed at row 6, column 15. The tests compare exact marks near the edges,
// then colours and symbols, then sweep the map for positions off the screen. The last one covers
// the map drawn without a track.
TrackedStorm StormAt(std::int16_t row, std::int16_t col, std::string_view compassPoint, std::int16_t wind = 80) {
    TrackedStorm s;
    s.CallerCell = {6, 15};
    s.StormCell = {row, col};
    s.CompassPoint = std::string(compassPoint);
    s.WindSpeed = wind;
    return s;
}

// A track point: the cell it is printed at, and where it lands on the screen.
struct Point { int row, col, screenRow, screenCol; };

}  // namespace

// NORTHNORTHEAST moves two rows up and one column right per point, so from row 2 it still prints
// at row 0, while from row 3 it lands on row 1 and ends. Where a track ends depends on its
// direction: EAST from row 1 gives no points, yet WESTSOUTHWEST from the same row does.
TEST(TrackProjection, PointsAtTheEdges) {
    struct Case { const char* name; std::int16_t row, col; const char* compass; std::vector<Point> points; } cases[] = {
        {"north", 10, 30, "NORTH",
         {{9, 30, 9, 30}, {8, 30, 8, 30}, {7, 30, 7, 30}, {6, 30, 6, 30}, {5, 30, 5, 30},
          {4, 30, 4, 30}, {3, 30, 3, 30}, {2, 30, 2, 30}, {1, 30, 1, 30}}},
        // Row 0 keeps the row of the point before; the column is the new one.
        {"nne to row 0", 10, 30, "NORTHNORTHEAST",
         {{8, 31, 8, 31}, {6, 32, 6, 32}, {4, 33, 4, 33}, {2, 34, 2, 34}, {0, 35, 2, 35}}},
        {"nne to row 1", 9, 30, "NORTHNORTHEAST", {{7, 31, 7, 31}, {5, 32, 5, 32}, {3, 33, 3, 33}, {1, 34, 1, 34}}},
        // Column 0 keeps the cursor column, just right of the point before.
        {"wsw to column 0", 1, 4, "WESTSOUTHWEST", {{2, 2, 2, 2}, {3, 0, 3, 3}}},
        {"ene", 5, 70, "EASTNORTHEAST", {{4, 72, 4, 72}, {3, 74, 3, 74}, {2, 76, 2, 76}, {1, 78, 1, 78}}},
        // Past column 80 the points pile up on column 80.
        {"ene past 80", 7, 72, "EASTNORTHEAST",
         {{6, 74, 6, 74}, {5, 76, 5, 76}, {4, 78, 4, 78}, {3, 80, 3, 80}, {2, 82, 2, 80}, {1, 84, 1, 80}}},
        {"sse to row 22", 20, 10, "SOUTHSOUTHEAST", {{22, 11, 22, 11}}},
        {"east on row 1", 1, 30, "EAST", {}},
        {"west on column 1", 10, 1, "WEST", {}},
        {"south to row 21", 19, 5, "SOUTH", {{20, 5, 20, 5}, {21, 5, 21, 5}}},
    };
    for (const auto& c : cases) {
        auto marks = TrackProjection(StormAt(c.row, c.col, c.compass));
        ASSERT_TRUE(marks.has_value()) << c.name;
        // The 2 stands for the city and storm marks. A wrong size must stop the test here, because
        // the loop indexes the marks by the expected number of points.
        ASSERT_EQ(marks->size(), c.points.size() + 2) << c.name;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const MapMark& m = (*marks)[i + 2];
            const Point& p = c.points[i];
            EXPECT_EQ(m.row, p.row) << c.name << " point " << i;
            EXPECT_EQ(m.col, p.col) << c.name << " point " << i;
            EXPECT_EQ(m.screenRow, p.screenRow) << c.name << " point " << i;
            EXPECT_EQ(m.screenCol, p.screenCol) << c.name << " point " << i;
        }
    }
}

TEST(TrackProjection, MarksColoursAndSymbols) {
    auto marks = TrackProjection(StormAt(10, 30, "NORTH", 50));
    ASSERT_TRUE(marks.has_value());
    const MapMark& city = (*marks)[0];
    const MapMark& storm = (*marks)[1];
    const MapMark& point = (*marks)[2];
    EXPECT_EQ(city, (MapMark{6, 15, "X", 8, 4, true, false, 6, 15}));
    EXPECT_EQ(storm, (MapMark{10, 30, "\x0F", 11, 0, true, false, 10, 30}));
    EXPECT_EQ(point, (MapMark{9, 30, "\x0F", 8, 4, true, false, 9, 30}));

    // This storm differs from the first in both compass point and wind speed.
    auto ne = TrackProjection(StormAt(10, 30, "NORTHEAST", 10));
    ASSERT_TRUE(ne.has_value());
    EXPECT_EQ((*ne)[0].fg, 11);
    EXPECT_EQ((*ne)[0].bg, 0);
    EXPECT_EQ((*ne)[1].fg, 8);
    EXPECT_EQ((*ne)[1].text, "\xF0");

    // Without a known compass point there is no track at all, not even the city and storm marks.
    // The match is case-sensitive, so "north" is refused.
    EXPECT_FALSE(TrackProjection(StormAt(10, 30, "")).has_value());
    EXPECT_FALSE(TrackProjection(StormAt(10, 30, "north")).has_value());
}

TEST(TrackProjection, EveryTrackFromEveryCellEndsOnTheScreen) {
    for (const auto& row : kTrackTable) {
        for (std::int16_t r = 1; r <= 21; ++r) {
            for (std::int16_t c = 1; c <= 71; ++c) {
                auto marks = TrackProjection(StormAt(r, c, row.compassPoint));
                ASSERT_TRUE(marks.has_value());
                // 72 leaves room for city, storm and 70 points, as many as single-column steps
                // need from column 71 to column 1.
                ASSERT_LE(marks->size(), 72u) << row.compassPoint << " " << r << "," << c;
                for (const auto& m : *marks) {
                    // Row 22 is allowed because a two-row step from row 20 lands there. Only
                    // screen positions are checked, since a mark's own row or column may be 0 or
                    // beyond 80.
                    ASSERT_TRUE(m.screenRow >= 1 && m.screenRow <= 22) << row.compassPoint << " " << r << "," << c;
                    ASSERT_TRUE(m.screenCol >= 1 && m.screenCol <= 80) << row.compassPoint << " " << r << "," << c;
                }
            }
        }
    }
}

// City and storm share a cell here, so the order of the marks decides which one stays visible.
TEST(PlainMap, StormDrawnOverTheCity) {
    TrackedStorm s = StormAt(6, 15, "", 20);
    auto marks = PlainMapMarks(s);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0], (MapMark{6, 15, "X", 11, 0, false, false, 6, 15}));
    EXPECT_EQ(marks[1], (MapMark{6, 15, "\xE9", 12, 0, true, false, 6, 15}));
}
