// The hurricane center's ATCF text decks, read strictly and with bounds.
//
// A deck is a text of comma-separated lines, one per (storm, time, technique,
// forecast hour, wind radius). The leading fields are
//   1 basin ("AL")  2 storm number  3 date-time YYYYMMDDHH (UTC)
//   4 technique number (aids) or the fix's minutes (best track)  5 technique ("BEST", "OFCL", ...)
//   6 forecast hour (tau)  7 latitude in tenths with N/S
//   8 longitude in tenths with E/W  9 highest sustained wind in knots
//   10 lowest pressure  11 level of development ("HU", "TS", ...)
//   12 the wind (34, 50 or 64 kt) whose radii follow  13 how they are given:
//      "NEQ" four quadrants from the north-east clockwise, "AAA" one circle
//   14-17 the radii in nautical miles
// and field 28 is the storm's name. A time carries one line per wind radius. A b-deck holds the observed track
// (technique BEST, tau 0); an a-deck holds forecasts, among them the
// official one (technique OFCL).
//
// Nothing here does I/O: text in, records or a reason out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace galeview::update {

// Bounds on what is accepted from the feed.
inline constexpr std::size_t kMaxDeckBytes = 64u << 20;  // a whole deck, after decompression
inline constexpr std::size_t kMaxDeckLines = 2000000;
inline constexpr std::size_t kMaxLineBytes = 2048;
inline constexpr std::size_t kMaxFields = 64;

// Seconds since 1970-01-01 00:00 UTC of a calendar date and hour.
std::int64_t UtcSeconds(int year, int month, int day, int hour);
// The days of a month (1-12) of the Gregorian calendar.
int DaysInMonth(int year, int month);

struct DeckLine {
    std::string basin;        // two capital letters
    int number = 0;           // 1 to 99
    int year = 0, month = 0, day = 0, hour = 0;
    int minute = 0;           // a best-track fix's minutes (field 4), else 0
    std::int64_t time = 0;    // UtcSeconds of the date-time, with the fix's minutes
    std::string technique;    // "BEST", "OFCL", ...
    int tau = 0;              // forecast hour, -24 to 240
    // Position and wind: read on lines whose technique is BEST or OFCL,
    // the only ones used; absent on the others.
    bool hasPosition = false;
    int latitudeTenths = 0;   // north positive
    int longitudeTenths = 0;  // east positive
    int windKnots = 0;        // 0 to 300
    int pressure = 0;         // millibars; 0 when not given
    // The radius wind of this line (34, 50 or 64 kt; 0 when none) and its
    // reach in nautical miles in the NE, SE, SW and NW quadrants (a circle
    // given as one radius is the same in all four).
    int radiusKnots = 0;
    std::array<int, 4> radii{};
    std::string level;        // "HU", "TS", ... or empty
    std::string name;         // capitals, digits and hyphens; empty when absent or unusable
};

struct LineResult {
    std::optional<DeckLine> line;
    std::string error;  // why the line was refused, when line is empty
};

// One line without its ending.
LineResult ParseDeckLine(std::string_view text);

struct DeckResult {
    std::vector<DeckLine> lines;  // the BEST and OFCL lines, in deck order
    std::string error;  // empty when the whole deck was read
    bool ok() const { return error.empty(); }
};

// A whole deck. Every line must read; the last must be ended (a deck cut
// off in the middle of a line is refused); blank lines are skipped; all
// lines must be of one basin and storm number. Only the observed track and
// the official forecast are kept: an a-deck holds a hundred models' lines
// for each of those.
DeckResult ParseDeck(std::string_view text);

}  // namespace galeview::update
