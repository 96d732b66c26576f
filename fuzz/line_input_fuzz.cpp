// The caller's input path as the door reads it on a telnet line: bytes in
// reads of any length through the telnet filter, optionally the UTF-8
// layer, then the caller-key decoder. The first byte chooses the stack
// (bit 0: UTF-8, bit 1: the door talks first); each read is led by its
// length. What must hold:
//   - the filter never claims input it cannot give, and a read it says is
//     empty left nothing unread below it;
//   - all the filter sends back is whole negotiations (IAC, WILL..DONT,
//     option), apart from the door's own offers;
//   - without IAC in the input, the door reads every byte as sent;
//   - the UTF-8 layer never makes a control out of a non-ASCII character.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "doorkit/caller_keys.h"
#include "fuzz_util.h"
#include "platform/charset_line.h"
#include "platform/telnet_line.h"
#include "support/fake_platform.h"

using namespace galeview;

namespace {

// True when bytes is a run of three-byte negotiations.
bool WholeNegotiations(std::string_view bytes) {
    if (bytes.size() % 3 != 0) return false;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const auto cmd = static_cast<std::uint8_t>(bytes[i + 1]);
        if (static_cast<std::uint8_t>(bytes[i]) != 0xFF || cmd < 251 || cmd > 254) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool utf8 = data[0] & 1, offer = data[0] & 2;
    testing::VirtualClock clock;
    auto scripted = std::make_unique<testing::ScriptedLine>(clock);
    testing::ScriptedLine* wire = scripted.get();
    std::unique_ptr<platform::Line> line = std::make_unique<platform::TelnetLine>(std::move(scripted), offer);
    if (utf8) line = std::make_unique<platform::CharsetLine>(std::move(line));
    std::uint16_t irq = 0;
    line->open(1, irq, 3, 0);
    wire->takeSent();  // the offers

    doorkit::CallerKeyDecoder keys;
    std::string typed, read;
    for (std::size_t i = 1; i < size;) {
        const std::size_t n = std::min<std::size_t>(data[i], size - i - 1);
        const std::string chunk(reinterpret_cast<const char*>(data + i + 1), n);
        i += n + 1;
        typed += chunk;
        wire->type(chunk);
        clock.advance(40);
        while (line->charsWaiting()) {
            const int b = line->readChar();
            fuzz::Check(b >= 0 && b <= 255);
            read += static_cast<char>(b);
            keys.feed(static_cast<std::uint8_t>(b), clock.monotonicMs());
        }
        fuzz::Check(!wire->charsWaiting());
        fuzz::Check(line->readChar() == 0);
        fuzz::Check(WholeNegotiations(wire->takeSent()));
    }
    if (!utf8 && typed.find('\xff') == std::string::npos) fuzz::Check(read == typed);
    if (utf8) {
        // Every control the door read was typed as that very ASCII byte.
        for (const char c : read)
            if (static_cast<std::uint8_t>(c) < 0x20) fuzz::Check(typed.find(c) != std::string::npos);
    }
    return 0;
}
