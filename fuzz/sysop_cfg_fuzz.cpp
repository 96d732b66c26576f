// sysop.cfg: any text. Either all four positions read and lie on the map,
// or the first line out of range is named with its message.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/sysop_cfg.h"
#include "fuzz_util.h"

using namespace galeview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto r = app::ParseSysopCfg(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!r.cfg) {
        fuzz::Check(r.failedLine >= 1 && r.failedLine <= 4 && !r.message.empty());
        return 0;
    }
    fuzz::Check(r.failedLine == 0);
    for (const auto& m : app::SysopMapMarks(*r.cfg)) (void)m;
    return 0;
}
