// Marks on the map screen: the city mark, the storm symbols and the
// projected track. The engines here only say what to print where; the
// screen code prints each mark with PrintMarkup at (row, col).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/storms/storm.h"

namespace galeview::app::storms {

inline constexpr std::string_view kMapScreenFile = "usmapg.ans";
inline constexpr std::string_view kCityMark = "X";

// The storm symbol for a wind speed, as a one-byte text (code page 437).
std::string StormSymbol(std::int16_t windSpeed);

// One mark as PrintMarkup is to be called for it (markup on, no line break).
// row and col are the arguments: 0 keeps the cursor's row or column, others
// are held within the screen. screenRow and screenCol are where the mark
// then lands, following the door's cursor from one mark to the next.
struct MapMark {
    std::int16_t row = 0;
    std::int16_t col = 0;
    std::string text;
    int fg = 0;
    int bg = 0;
    bool blink = false;
    bool bell = false;
    int screenRow = 0;
    int screenCol = 0;
    bool operator==(const MapMark&) const = default;
};

// The door's cursor as PrintMarkup moves it.
struct MarkCursor {
    int row = 1;
    int col = 1;
};
// Works out screenRow and screenCol of each mark in turn, starting from the
// cursor given; returns the cursor after the last one.
MarkCursor PlaceMarks(std::vector<MapMark>& marks, MarkCursor cursor = {});

// A stop test on one coordinate: holds when the value is equal to, below or
// above the limit.
struct StopTest {
    enum Op : std::uint8_t { kEqual, kBelow, kAbove } op;
    std::int16_t limit;
    bool Holds(std::int16_t v) const {
        return op == kEqual ? v == limit : op == kBelow ? v < limit : v > limit;
    }
};

// One compass point of the track projection: the step per point, the stop
// tests made before each step (either one stops the track), and the colours
// of the city and storm marks under this track.
struct TrackRow {
    std::string_view compassPoint;
    std::int16_t rowStep;  // negative goes north
    std::int16_t colStep;  // positive goes east
    StopTest rowStop;
    StopTest colStop;
    int cityFg, cityBg;
    int stormFg, stormBg;
};
extern const std::array<TrackRow, 16> kTrackTable;
// Every track point: the storm symbol in dark grey on red, blinking.
inline constexpr int kTrackFg = 8;
inline constexpr int kTrackBg = 4;

const TrackRow* TrackRowFor(std::string_view compassPoint);

// The projection: city mark, storm mark, then the track points, all
// blinking, placed on the screen. Nothing when the compass point is not one
// of the sixteen (the caller then goes back to the main menu).
std::optional<std::vector<MapMark>> TrackProjection(const TrackedStorm& storm);

// The plain map of the alert loop: the city mark (11 on 0) and the storm
// symbol (12 on 0, blinking) drawn over it.
std::vector<MapMark> PlainMapMarks(const TrackedStorm& storm);

}  // namespace galeview::app::storms
