// Active storms from the decks, and the door's files that show them:
// one storm file per storm, the "Active storms" block at the top of
// MENU.GVW and the storm lines of sysop.cfg.
//
// All of it is text in, text out; the time "now" is given by the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/live_data.h"
#include "update/atcf.h"

namespace galeview::update {

// A storm counts as active while its last observed position is at most this
// old; its file is marked stale past kStaleAfter.
inline constexpr std::int64_t kActiveFor = 36 * 3600;
inline constexpr std::int64_t kStaleAfter = 24 * 3600;

// The storms and positions the door reads back from LIVE.GVW.
using Position = app::LivePosition;
using LiveStorm = app::LiveStorm;
using app::MilesPerHour;
using app::StormFileName;
using app::UtcText;

// Storm numbers that are real storms: invests (90-99) and training numbers
// (80-89) are left out.
bool IsRealStormNumber(int number);

// The observed track of a b-deck's lines (one position per time: the lines
// for several wind radii repeat it), for the storm of that number and
// season. Both come from the deck's name, as the hurricane center names a
// storm's decks by the season it was numbered in: a storm living on past New
// Year, or one whose deck keeps the disturbance's fixes from late December,
// has lines dated in another year than its season. Nothing when the deck
// has no fix.
std::optional<LiveStorm> StormFromBestTrack(int number, int season, const std::vector<DeckLine>& lines);

// Adds the latest official forecast of an a-deck's lines (and its hour 0).
void AddOfficialForecast(LiveStorm& storm, const std::vector<DeckLine>& lines);

// Whether the storm's last position is at most kActiveFor old at now.
bool IsActive(const LiveStorm& storm, std::int64_t now);

struct StormFile {
    std::string text;  // CR LF lines: title, then longitude and latitude lines
    int observedPoints = 0;
    int forecastPoints = 0;
};
// The storm file: the title, then the observed positions that lie on the
// map (30-100 W, 20-40 N), then the forecast's. A position in the same map
// cell as the one written before it adds nothing and is left out.
StormFile MakeStormFile(const LiveStorm& storm, std::int64_t now);

// The title line: the map's title, marked STALE when the storm's last fix
// is older than kStaleAfter (at most the map title's width).
std::string StormTitle(const LiveStorm& storm, std::int64_t now);

using app::kBlockBeginPrefix;
using app::kBlockEnd;

inline constexpr std::string_view kNoStormActive = "No storm is active in the Atlantic now.";

struct MenuEntry {
    const LiveStorm* storm = nullptr;
    StormFile file;
};
// The block's lines (CR LF) for the storms shown, each with its file.
std::string MenuBlock(const std::vector<MenuEntry>& entries, std::int64_t now);

// MENU.GVW with its block replaced, or put at the top when it has none.
// Every other line stays byte for byte.
std::string ReplaceMenuBlock(std::string_view menu, std::string_view block);

// sysop.cfg with its third and fourth numbers set to a storm's position
// (degrees west, degrees north); the rest of each line (the sysop's comment)
// and every other line stay as they are. Missing lines are added.
std::string SetSysopStorm(std::string_view cfg, double westLongitude, double northLatitude);

// The sysop's own position from sysop.cfg's first two lines, when both are
// in their ranges.
struct SysopPosition {
    double westLongitude = 0;
    double northLatitude = 0;
};
std::optional<SysopPosition> SysopPositionOf(std::string_view cfg);

// Of the storms whose last position lies on the map, the one nearest the
// sysop; nullptr when none does.
const LiveStorm* NearestOnMap(const std::vector<LiveStorm>& storms, const SysopPosition& sysop);

}  // namespace galeview::update
