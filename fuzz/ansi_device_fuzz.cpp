// Random bytes through the local ANSI device, cut into writes at random
// points, over a screen whose window is rows 1-23: the cursor must stay in
// the window, the window must not change, and rows 24-25 (the status line)
// must never be written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "screen/ansi_device.h"

using galeview::screen::AnsiDevice;
using galeview::screen::Cell;
using galeview::screen::kScreenCols;
using galeview::screen::TextScreen;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckInvariants(const TextScreen& s, const AnsiDevice& d) {
    Check(s.windowTop() == 1 && s.windowBottom() == 23);
    Check(s.cursorRow() >= 1 && s.cursorRow() <= 23);
    Check(s.cursorCol() >= 1 && s.cursorCol() <= kScreenCols);
    Check(d.savedRow() >= 1 && d.savedRow() <= 23);
    Check(d.savedCol() >= 1 && d.savedCol() <= kScreenCols);
    for (int r = 24; r <= 25; ++r)
        for (int c = 1; c <= kScreenCols; ++c) Check(s.cell(r, c) == Cell{'#', 0x70});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte seeds the cut points, so the same input always cuts alike.
    std::uint32_t seed = data[0] * 2654435761u + 1;
    ++data;
    --size;

    TextScreen screen;
    screen.setWindow(1, 23);
    for (int r = 24; r <= 25; ++r)
        for (int c = 1; c <= kScreenCols; ++c) screen.setCell(r, c, Cell{'#', 0x70});
    AnsiDevice dev(screen);

    const auto* bytes = reinterpret_cast<const char*>(data);
    std::size_t at = 0;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t n = 1 + (seed >> 16) % 17;
        const std::size_t len = n < size - at ? n : size - at;
        dev.write(std::string_view(bytes + at, len));
        CheckInvariants(screen, dev);
        at += len;
    }
    return 0;
}
