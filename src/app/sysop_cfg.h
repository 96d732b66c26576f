// sysop.cfg: the sysop's own position and a storm's, four numbers on four
// lines, read each time the sysop location map is shown.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/storms/storm.h"
#include "app/storms/track.h"

namespace galeview::app {

inline constexpr std::string_view kSysopCfgFile = "sysop.cfg";
// The most read of sysop.cfg: a few short lines.
inline constexpr std::size_t kSysopCfgCap = 64 * 1024;

// The screen texts of the sysop location map.
extern const std::array<std::string_view, 3> kSysopMapIntro;       // centred, 8 on 4
extern const std::array<std::string_view, 2> kSysopMapMarksIntro;  // centred, 8 on 4
inline constexpr std::string_view kNoSysopCfg =
    "                 Sorry, no SysOp configuration file has been found.";
inline constexpr std::string_view kStormMark = "H";

// One line of the file: its accepted range (both ends included) and the
// message (light red) shown when its number lies outside.
struct SysopCfgLine {
    double lowest;
    double highest;
    std::string_view message;
};
// Sysop longitude, sysop latitude, storm longitude, storm latitude.
extern const std::array<SysopCfgLine, 4> kSysopCfgLines;

struct SysopCfg {
    float SysopLongitude = 0;
    float SysopLatitude = 0;
    float StormLongitude = 0;
    float StormLatitude = 0;
    storms::MapCell SysopCell;
    storms::MapCell StormCell;
};

struct SysopCfgResult {
    std::optional<SysopCfg> cfg;    // all four lines in range
    std::string_view message;       // otherwise: the message of the first line out of range
    int failedLine = 0;             // 1 to 4, 0 when cfg is set
};

// Reads the file's text. Lines end in CR LF, a lone LF or a lone CR; each
// is read as a number (the rest of the line is a comment); lines are
// checked in order and reading stops at the first one out of range. A file
// that ends early reads its missing lines as empty, that is 0, so a short or
// empty file gets the message of its first missing line.
SysopCfgResult ParseSysopCfg(std::string_view text);

// The map: an empty text with the bell (a beep, nothing drawn), then the
// sysop's "X" (11 on 0) and the storm's "H" (12 on 0), both blinking with the bell.
std::vector<storms::MapMark> SysopMapMarks(const SysopCfg& cfg);

}  // namespace galeview::app
