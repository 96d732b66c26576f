// LIVE.GVW as a session reads it: whatever parses must write back to the
// same text's meaning, and every title made from it must fit its row.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/live_data.h"
#include "fuzz_util.h"

using namespace galeview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto live = app::ParseLiveData(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!live) return 0;
    fuzz::Check(app::ParseLiveData(app::LiveDataText(*live)) == live);
    for (const app::LiveStorm& s : live->storms) {
        fuzz::Check(app::LiveTitle(s).size() <= app::kLiveTitleWidth);
        fuzz::Check(app::StaleTitle(s, *live).size() <= app::kLiveTitleWidth);
        (void)app::MotionOf(s);
        (void)app::MapTrackOf(s);
        (void)app::FreshnessAt(*live, s.observed.back().time);
    }
    return 0;
}
