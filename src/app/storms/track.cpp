#include "app/storms/track.h"

#include <algorithm>

namespace galeview::app::storms {

std::string StormSymbol(std::int16_t windSpeed) {
    return std::string(1, static_cast<char>(StormClassRowOf(windSpeed).symbol));
}

MarkCursor PlaceMarks(std::vector<MapMark>& marks, MarkCursor cursor) {
    for (auto& m : marks) {
        if (m.row != 0) cursor.row = m.row;
        if (m.col != 0) cursor.col = m.col;
        cursor.row = std::clamp(cursor.row, 1, 23);
        cursor.col = std::clamp(cursor.col, 1, 80);
        m.screenRow = cursor.row;
        m.screenCol = cursor.col;
        cursor.col = std::min(80, cursor.col + static_cast<int>(m.text.size()));
    }
    return cursor;
}

namespace {

constexpr StopTest Eq(std::int16_t v) { return {StopTest::kEqual, v}; }
constexpr StopTest Below(std::int16_t v) { return {StopTest::kBelow, v}; }
constexpr StopTest Above(std::int16_t v) { return {StopTest::kAbove, v}; }

}  // namespace

// The two-row and two-column steps test "below 2" or "above 20" so they
// cannot jump over the edge row; the diagonal tracks towards the east have
// no test on the east edge and run on until the top or bottom row.
const std::array<TrackRow, 16> kTrackTable = {{
    {"NORTH", -1, 0, Eq(1), Eq(1), 8, 4, 11, 0},
    {"NORTHNORTHEAST", -2, 1, Below(2), Eq(1), 8, 4, 11, 0},
    {"NORTHEAST", -1, 1, Eq(1), Eq(1), 11, 0, 8, 4},
    {"EASTNORTHEAST", -1, 2, Eq(1), Eq(1), 8, 4, 11, 0},
    {"EAST", 0, 1, Eq(1), Eq(71), 11, 0, 8, 4},
    {"EASTSOUTHEAST", 1, 2, Eq(21), Eq(1), 8, 4, 11, 0},
    {"SOUTHEAST", 1, 1, Eq(21), Eq(1), 11, 0, 8, 4},
    {"SOUTHSOUTHEAST", 2, 1, Above(20), Eq(1), 8, 4, 11, 0},
    {"SOUTH", 1, 0, Eq(21), Eq(1), 11, 0, 8, 4},
    {"SOUTHSOUTHWEST", 2, -1, Above(20), Eq(1), 11, 0, 8, 4},
    {"SOUTHWEST", 1, -1, Eq(21), Eq(1), 11, 0, 8, 4},
    {"WESTSOUTHWEST", 1, -2, Above(20), Below(2), 11, 0, 8, 4},
    {"WEST", 0, -1, Eq(1), Eq(1), 11, 0, 8, 4},
    {"WESTNORTHWEST", -1, -2, Below(2), Below(2), 11, 0, 8, 4},
    {"NORTHWEST", -1, -1, Eq(1), Eq(1), 11, 0, 8, 4},
    {"NORTHNORTHWEST", -2, -1, Below(2), Below(2), 11, 0, 8, 4},
}};

const TrackRow* TrackRowFor(std::string_view compassPoint) {
    for (const auto& row : kTrackTable)
        if (row.compassPoint == compassPoint) return &row;
    return nullptr;
}

std::optional<std::vector<MapMark>> TrackProjection(const TrackedStorm& storm) {
    const TrackRow* t = TrackRowFor(storm.CompassPoint);
    if (t == nullptr) return std::nullopt;
    const std::string symbol = StormSymbol(storm.WindSpeed);
    std::vector<MapMark> marks;
    marks.push_back({storm.CallerCell.row, storm.CallerCell.col, std::string(kCityMark), t->cityFg, t->cityBg, true});
    marks.push_back({storm.StormCell.row, storm.StormCell.col, symbol, t->stormFg, t->stormBg, true});

    // 16-bit steps, as the cells are held. From a cell of the map every
    // track meets its tests before it has left the screen.
    std::int16_t r = storm.StormCell.row, c = storm.StormCell.col;
    while (!t->rowStop.Holds(r) && !t->colStop.Holds(c)) {
        r = static_cast<std::int16_t>(r + t->rowStep);
        c = static_cast<std::int16_t>(c + t->colStep);
        marks.push_back({r, c, symbol, kTrackFg, kTrackBg, true});
    }
    PlaceMarks(marks);
    return marks;
}

std::vector<MapMark> PlainMapMarks(const TrackedStorm& storm) {
    std::vector<MapMark> marks = {
        {storm.CallerCell.row, storm.CallerCell.col, std::string(kCityMark), 11, 0, false},
        {storm.StormCell.row, storm.StormCell.col, StormSymbol(storm.WindSpeed), 12, 0, true},
    };
    PlaceMarks(marks);
    return marks;
}

}  // namespace galeview::app::storms
