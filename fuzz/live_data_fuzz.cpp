// LIVE.GVW as a session reads it: whatever parses must write back to the
// same text's meaning, every title made from it must fit its row, and the
// first storm's map is drawn for a caller who presses Enter and hangs up.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/gale.h"
#include "app/storms/live_data.h"
#include "app/storms/live_map.h"
#include "fuzz_util.h"

using namespace galeview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto live = app::storms::ParseLiveData(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!live) return 0;
    fuzz::Check(app::storms::ParseLiveData(app::storms::LiveDataText(*live)) == live);
    for (const app::storms::LiveStorm& s : live->storms) {
        fuzz::Check(app::storms::LiveTitle(s).size() <= app::storms::kLiveTitleWidth);
        fuzz::Check(app::storms::StaleTitle(s, *live).size() <= app::storms::kLiveTitleWidth);
        (void)app::storms::MotionOf(s);
        (void)app::storms::MapTrackOf(s);
        (void)app::storms::FreshnessAt(*live, s.observed.back().time);
    }
    if (live->storms.empty()) return 0;
    testing::FakePlatform fp;
    fuzz::CallerPressesEnterThenHangsUp(fp, 2);
    app::Gale g{fp.door};
    const app::storms::LiveStorm& first = live->storms.front();
    fuzz::RunToEnd([&] { app::storms::ShowLiveMap(g, first, app::storms::LiveTitle(first), app::storms::MapCell{10, 30}); });
    fuzz::Check(fp.door.con.CursorRow >= 1 && fp.door.con.CursorRow <= 23);
    return 0;
}
