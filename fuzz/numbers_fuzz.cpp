// Reads a number from arbitrary text and prints it back: the reader must
// always give a finite value, and the printed form must read back close to
// the 32-bit value it came from.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/numbers.h"

using namespace galeview::base;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double v = ReadNumber(text);
    if (!std::isfinite(v)) std::abort();
    (void)ToInt16IfFits(v);
    (void)ToInt16Clamped(v);

    const float f = ToReal32(v);
    const std::string t = NumberText(f);
    if (t.empty() || (t[0] != ' ' && t[0] != '-') || t.size() > 14) std::abort();
    if (!std::isfinite(f)) return 0;
    const float back = ToReal32(ReadNumber(t));
    // Seven significant digits: the text is within a part in two million of the value.
    if (std::fabs(static_cast<double>(back) - f) > std::fabs(static_cast<double>(f)) * 1e-6 &&
        std::fabs(static_cast<double>(f)) > 1e-37)
        std::abort();
    return 0;
}
