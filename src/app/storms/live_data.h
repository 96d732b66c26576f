// The live storms as the update last wrote them into the door's directory
// (LIVE.GVW), and the words the caller's screens give them.
//
// The update (`galeview --update`) fetches the hurricane center's decks and
// writes this file beside the storm files; a caller's session only reads it.
// It keeps what the storm files cannot: each storm's name, winds, times of
// fix, which positions are observed and which forecast, and when the update
// last succeeded, so a session can tell a list that is no longer kept up.
//
// The file is CR LF lines of words:
//   GALEVIEW LIVE 2
//   UPDATED <seconds since 1970 UTC>
//   STALE-AFTER <seconds>       REMOVE-AFTER <seconds>   (one line each)
//   STORM <number> <year> [<name>]
//   FIX <time> <latitude tenths> <longitude tenths> <knots> <level or ->
//   FORECAST <time issued>
//   START <time> <lat> <lon> <knots> <level>   (the forecast's hour 0, if any)
//   POINT <time> <lat> <lon> <knots> <level>   (soonest first)
//   END
// Latitudes are north positive, longitudes east positive (west is negative).
// The latest FIX, START and each POINT go on with 13 more words: the
// pressure in millibars (0 when not given), then the reach in nautical
// miles of 34-, 50- and 64-kt winds, each in the NE, SE, SW and NW
// quadrants. A session reads files of the version before (no such words)
// too; a session of that version refuses this one as not its file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/storms/storm.h"

namespace galeview::app::storms {

inline constexpr std::string_view kLiveDataFile = "LIVE.GVW";

// After this long without a good update the caller's screens say so; after
// the longer one the storms are no longer shown at all.
inline constexpr std::int64_t kDefaultStaleAfter = 12 * 3600;
inline constexpr std::int64_t kDefaultRemoveAfter = 3 * 86400;

// A storm whose latest fix is older than this is no longer where that fix
// put it: every screen that shows it says it is stale.
inline constexpr std::int64_t kFixStaleAfter = 24 * 3600;

// Bounds on what a session accepts from the file.
inline constexpr std::size_t kMaxLiveStorms = 40;
inline constexpr std::size_t kMaxLivePositions = 400;  // per storm, fixes and forecast points each
inline constexpr std::size_t kMaxLiveDataBytes = 1u << 20;

// The winds whose reach the hurricane center gives, and its quadrants.
inline constexpr std::array<int, 3> kRadiusWinds{34, 50, 64};
enum Quadrant : std::size_t { kNorthEast, kSouthEast, kSouthWest, kNorthWest };
// Nautical miles per quadrant, for each of kRadiusWinds; zero where those
// winds do not blow (or were not given).
using WindRadii = std::array<std::array<std::uint16_t, 4>, 3>;

struct LivePosition {
    std::int64_t time = 0;  // seconds since 1970 UTC, a special fix's minutes kept
    int latitudeTenths = 0;   // north positive
    int longitudeTenths = 0;  // east positive
    int windKnots = 0;
    std::string level;        // the hurricane center's code: "HU", "TS", "TD", "EX", ... or empty
    int pressure = 0;         // millibars; 0 when not given
    WindRadii radii{};
    bool operator==(const LivePosition&) const = default;
};

struct LiveStorm {
    int number = 0;
    int year = 0;
    std::string name;                    // as the feed spells it, in capitals; may be empty
    std::vector<LivePosition> observed;  // one per time, oldest first; the last is the present
    std::vector<LivePosition> forecast;  // the latest official forecast, hours > 0, soonest first
    std::int64_t forecastTime = 0;       // when that forecast was issued
    std::optional<LivePosition> forecastStart;  // its hour 0, when it has one
    bool operator==(const LiveStorm&) const = default;
};

struct LiveData {
    std::int64_t updated = 0;  // the last good update
    std::int64_t staleAfter = kDefaultStaleAfter;
    std::int64_t removeAfter = kDefaultRemoveAfter;
    std::vector<LiveStorm> storms;
    bool operator==(const LiveData&) const = default;
};

std::string LiveDataText(const LiveData& data);
// Nothing when the text is not such a file, or breaks a bound.
std::optional<LiveData> ParseLiveData(std::string_view text);
// The file in the door's directory, whatever the case of its name; nothing
// when there is none or it does not read.
std::optional<LiveData> ReadLiveData(const std::filesystem::path& dir);

// LIVE.GVW as one session keeps it: the file is read and parsed again only
// when the one in the directory is another file, or its size or time of
// change differ from those of the copy kept. A file changed in the last
// couple of seconds is read again each time, since a change within the file
// system's clock step would leave its time as it was.
class LiveDataCache {
public:
    const std::optional<LiveData>& read(const std::filesystem::path& dir);
    // How many times the file has been read and parsed.
    int reads() const { return reads_; }

private:
    struct Stamp {
        std::filesystem::path path;
        std::uint64_t device = 0, inode = 0;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type changed{};
        bool operator==(const Stamp&) const = default;
    };
    std::optional<Stamp> stamp_;
    std::optional<LiveData> data_;
    bool kept_ = false;  // data_ may be given again while the stamp stays
    int reads_ = 0;
};

// The first and last line of the block the update keeps at the top of MENU.GVW.
inline constexpr std::string_view kBlockBeginPrefix = "---- Active storms";
inline constexpr std::string_view kBlockEnd =
    "------------------------------------------------------ end of active storms ---";

// --- How old the list is --------------------------------------------------------

enum class Freshness { kFresh, kStale, kRemoved };
Freshness FreshnessAt(const LiveData& data, std::int64_t now);
// "not updated since 9 Oct 2100 UTC"
std::string NotUpdatedSince(const LiveData& data);

// MENU.GVW's lines as a caller is shown them: the block of active storms
// marked "not updated since ..." once the list is stale, or when there is
// no live data to tell (the block's own time is then the one given), and
// in place of its storms a line saying the live data is unavailable once
// it is past the removal limit. While the list is fresh, and for a menu
// without the update's block, the lines are as they are.
std::vector<std::string> MenuAsShown(std::vector<std::string> lines, const std::optional<LiveData>& data,
                                     std::int64_t now);
inline constexpr std::string_view kLiveUnavailable = "Live storm data is unavailable: the last good update is too old.";

// The line under the main menu while storms are active and the list is
// fresh: "Active now: HURRICANE IAN (Cat 4) \xC4 C to track, E to see";
// empty when there is nothing to say. Only storms on the map are named; one
// whose fix is stale is followed by "STALE".
std::string ActiveNowLine(const std::optional<LiveData>& data, std::int64_t now);

// --- Words -------------------------------------------------------------------------

// Knots to miles an hour, to the nearest 5 as advisories give them.
int MilesPerHour(int knots);
// The Saffir-Simpson category of a wind (1 to 5), 0 below hurricane strength.
int HurricaneCategory(int knots);

// The storm's class in the hurricane center's words, from its latest fix:
// "Hurricane", "Tropical Storm", "Subtropical Depression", "Post-Tropical
// Cyclone", "Remnant Low", "Potential Tropical Cyclone", "Disturbance", ...
std::string_view ClassWords(const LiveStorm& storm);
// Class and name: "Hurricane Ian", "Potential Tropical Cyclone Nine",
// "Disturbance AL02" (a system named only INVEST or GENESISnnn).
std::string StormLabel(const LiveStorm& storm);
// The name alone, for a line too short for the class: "Ian", "AL02".
std::string ShortLabel(const LiveStorm& storm);
// The same with a hurricane's category: "Hurricane Ian (Cat 4)".
std::string StormLabelWithCategory(const LiveStorm& storm);
// "AL09": the storm's designation.
std::string StormId(const LiveStorm& storm);
// The feed's name ("IAN"), or the designation of a system named only
// INVEST or GENESISnnn.
std::string NameOrId(const LiveStorm& storm);

// "9 Oct 2100 UTC"
std::string UtcText(std::int64_t time);
// A time of fix: "11 Jul 18 UTC" on the hour, "28 Sep 2035 UTC" for a special fix.
std::string FixTimeText(std::int64_t time);
// "24.8N 82.9W"
std::string PositionText(const LivePosition& p);

double WestDegrees(const LivePosition& p);
double NorthDegrees(const LivePosition& p);
// Inside the part of the world the door's map shows (30-100 W, 20-40 N).
bool OnMap(const LivePosition& p);
MapCell CellOf(const LivePosition& p);

// The 8.3 name of the storm's map file: "AL14ACT.DAT".
std::string StormFileName(int number);

// The storm's positions as its map shows them, each on the map and none in
// the same cell as the one before it: the past track (observed before the
// present), the present (when on the map) and the forecast.
struct MapTrack {
    std::vector<LivePosition> past;
    std::optional<LivePosition> present;
    std::vector<LivePosition> forecast;
    int forecastHours = 0;  // the hour of the last forecast point shown
    bool empty() const { return past.empty() && !present && forecast.empty(); }
};
MapTrack MapTrackOf(const LiveStorm& storm);

// The title of the storm's map, at most kLiveTitleWidth characters so the
// latitude labels right of the map stay readable:
// "Hurricane Ian (Cat 4), 155 mph at 28 Sep 2035 UTC; forecast to +60 h",
// "Hurricane Beryl, left the map, last at 42.7N 81.3W, 11 Jul 18 UTC".
inline constexpr std::size_t kLiveTitleWidth = 71;
// A prefix, when given, goes before every form.
std::string LiveTitle(const LiveStorm& storm, std::string_view prefix = {});
// The title of a list no longer kept up: "Hurricane Ian (Cat 4), not updated since 9 Oct 2100 UTC".
std::string StaleTitle(const LiveStorm& storm, const LiveData& data);

// Whether the storm's latest fix is older than kFixStaleAfter at now.
bool FixIsStale(const LiveStorm& storm, std::int64_t now);
// How old the latest fix is at now, in whole hours: "30 h".
std::string FixAge(const LiveStorm& storm, std::int64_t now);
// The prefix of a stale storm's title, as its storm file has it too.
inline constexpr std::string_view kStaleTitlePrefix = "STALE - ";
// The title a session gives the storm's map: StaleTitle while the list is
// stale, else LiveTitle, marked kStaleTitlePrefix when the fix is stale.
std::string ShownTitle(const LiveStorm& storm, const LiveData& data, std::int64_t now);

// Where the storm is heading and how fast: from the official forecast's
// first leg, else from the last two fixes. Nothing when neither is there.
struct Motion {
    std::string_view compassPoint;  // one of the sixteen of the direction menu
    int milesPerHour = 0;
};
std::optional<Motion> MotionOf(const LiveStorm& storm);

}  // namespace galeview::app::storms
