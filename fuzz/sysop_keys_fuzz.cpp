// The sysop-key decoder: units as curses delivers them, two bytes each
// (bytes and key codes, and values beyond both). Every key is in the PC
// form: one byte, or NUL and a scan code.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_util.h"
#include "platform/posix/sysop_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<int> units;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const int v = data[i] | data[i + 1] << 8;
        // Mostly bytes, as a terminal sends; the rest reach every key code.
        units.push_back(data[i + 1] < 0xC0 ? data[i] : v - 0xC000);
    }
    for (const auto& key : galeview::platform::DecodeSysopKeys(units)) {
        galeview::fuzz::Check(key.size() == 1 || (key.size() == 2 && key[0] == '\0'));
    }
    return 0;
}
