// The caller-key decoder: bytes in pairs (the byte, then the pause before
// it in 8 ms steps). ESC, DEL and NUL never come out as bytes, the escape timer
// never asks for more than its timeout, and once it has run out nothing is
// left pending.
#include <cstddef>
#include <cstdint>

#include "doorkit/caller_keys.h"
#include "fuzz_util.h"

using galeview::doorkit::CallerKey;
using galeview::doorkit::CallerKeyDecoder;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CallerKeyDecoder dec;
    std::int64_t now = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        now += data[i + 1] * 8;
        dec.expire(now);
        const auto key = dec.feed(data[i], now);
        if (key && key->kind == CallerKey::kByte) galeview::fuzz::Check(key->ch != 0x1b && key->ch != 127 && key->ch != 0);
        const std::int64_t w = dec.waitMs(now);
        galeview::fuzz::Check(w >= -1 && w <= CallerKeyDecoder::kEscTimeoutMs);
    }
    now += CallerKeyDecoder::kEscTimeoutMs + 1;
    dec.expire(now);
    galeview::fuzz::Check(dec.waitMs(now) == -1);
    return 0;
}
