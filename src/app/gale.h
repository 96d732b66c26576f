// The application's own state for one run, beside the door kit's context.
#pragma once

#include <optional>
#include <string>

#include "app/storms/live_data.h"
#include "app/storms/storm.h"
#include "doorkit/door.h"

namespace galeview::app {

struct Gale {
    doorkit::Door& door;
    // The text the next ShowMsg prints; callers set it just before each call.
    std::string MsgText{};
    // 1: the next ShowMsg ends its line; 0: the following print continues it.
    // ShowMsg sets it back to 1, so a 0 holds for one print only.
    int MsgBreak = 0;
    // The last storm entry, read by the alert screen, the maps and the track.
    storms::TrackedStorm storm{};
    // The live storm the caller took for that entry, if any: its maps then
    // show its track and forecast as well.
    std::optional<storms::LiveStorm> liveStorm{};
    std::string liveTitle{};  // its map's title as the list stood then
    // LIVE.GVW as last read, for the menu and the items that show live storms.
    app::storms::LiveDataCache live{};
};

}  // namespace galeview::app
