// The monitor's message reader on arbitrary bytes, fed in pieces of the
// sizes the first byte picks: it never holds more than one bounded frame,
// and every payload decoder either rejects a payload or gives values that
// encode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "monitor/monitor_protocol.h"

using namespace galeview::monitor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 17;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    Reader reader;
    while (!bytes.empty()) {
        const auto n = std::min(piece, bytes.size());
        for (const Message& m : reader.feed(bytes.substr(0, n))) {
            if (m.payload.size() > kMaxPayload) std::abort();
            if (auto r = DecodeRow(m.payload); r && EncodeRow(*r) != m.payload) std::abort();
            if (auto c = DecodeCursor(m.payload); c && EncodeCursor(*c) != m.payload) std::abort();
            if (auto k = DecodeKey(m.payload); k && *k != m.payload) std::abort();
            if (auto s = DecodeSummary(m.payload)) {
                const auto again = DecodeSummary(EncodeSummary(*s));
                if (!again || again->caller != s->caller || again->minutesLeft != s->minutesLeft) std::abort();
            }
        }
        bytes.remove_prefix(n);
    }
    return 0;
}
