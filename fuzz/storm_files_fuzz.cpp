// MENU.GVW and a storm file (before and after the first NUL; without one,
// the same bytes are both), shown to a caller who asks for the storm, then
// presses Enter through every screen and hangs up. The local screen keeps
// its text window.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/gale.h"
#include "app/storms/storm_viewer.h"
#include "fuzz_util.h"

using namespace galeview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [menu, storm] = fuzz::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::WriteScratchFile("MENU.GVW", menu);
    fuzz::WriteScratchFile("STORM.TRK", storm);
    (void)app::storms::TextFileLines(storm);

    testing::FakePlatform fp;
    fp.line.type("storm.trk\r", 500);
    fuzz::CallerPressesEnterThenHangsUp(fp, 8);
    app::Gale g{fp.door};
    fuzz::RunToEnd([&] { app::storms::SeePreviousStorms(g); });
    fuzz::Check(fp.door.screen.windowTop() == 1 && fp.door.screen.windowBottom() == 23);
    return 0;
}
