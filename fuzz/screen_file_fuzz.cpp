// A screen file shown to a caller through the file display, by lines and
// paged, into the local ANSI device. The caller presses Enter at every
// pause and hangs up at the end. The first byte picks the display's
// options. The text window and the status rows stay as they were.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "doorkit/file_display.h"
#include "fuzz_util.h"

using namespace galeview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int options = data[0];
    fuzz::WriteScratchFile("SCREEN.ANS", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    testing::FakePlatform fp;
    auto& d = fp.door;
    for (int c = 1; c <= screen::kScreenCols; ++c) {
        d.screen.setCell(24, c, {'#', 0x70});
        d.screen.setCell(25, c, {'#', 0x70});
    }
    fuzz::CallerPressesEnterThenHangsUp(fp, 12);
    fuzz::RunToEnd([&] {
        if (options & 1) doorkit::ShowFilePaged(d, "screen.ans", (options >> 1) & 1, (options >> 2) & 1);
        else doorkit::ShowFile(d, "screen.ans", (options >> 1) & 1, (options >> 2) & 1);
    });
    fuzz::Check(d.screen.windowTop() == 1 && d.screen.windowBottom() == 23);
    fuzz::Check(d.screen.cursorRow() >= 1 && d.screen.cursorRow() <= screen::kScreenRows);
    return 0;
}
