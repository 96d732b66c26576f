// The caller's input path as the door reads it on a telnet line: bytes in
// reads of any length through the telnet filter, optionally the UTF-8
// layer, then the caller-key decoder. The first byte chooses the stack
// (bit 0: UTF-8, bit 1: the door talks first) and the form of the reads
// (bit 2: each read is led by its length and a repeat count, and is sent
// that many hundred times and once more, so that subnegotiations longer
// than the telnet library holds fit in a short input); otherwise each read
// is led by its length. What must hold:
//   - the filter never claims input it cannot give, and a read it says is
//     empty left nothing unread below it;
//   - all the filter sends back is whole negotiations (IAC, WILL..DONT,
//     option), apart from the door's own offers;
//   - without IAC in the input, the door reads every byte as sent;
//   - the door reads no more bytes than were sent outside the protocol
//     (nothing of a subnegotiation, however long, reaches it);
//   - the UTF-8 layer never makes a control out of a non-ASCII character.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "doorkit/caller_keys.h"
#include "fuzz_util.h"
#include "line/charset_line.h"
#include "line/telnet_line.h"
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

// How many bytes of typed are data rather than protocol, read the way the
// telnet library reads them: IAC IAC is one data byte; IAC WILL, WONT, DO
// or DONT takes an option byte; IAC SB opens a subnegotiation whose option
// byte and contents are protocol up to IAC SE, where IAC IAC is part of it
// and any other IAC command ends it and is read as that command, whatever
// the option (a compression start ends it too, and then all starts over:
// every option back to off). Where the
// library might read bytes as data, so does this count, so it is an upper
// bound on what the door may read.
std::size_t DataBytes(std::string_view typed) {
    enum { kData, kIac, kOption, kSbOption, kSb, kSbIac } state = kData;
    int sbOption = -1;
    std::size_t data = 0;
    // The byte after an IAC, outside a subnegotiation or ending one.
    auto command = [&](std::uint8_t b) {
        if (b == 0xFF) ++data;
        state = b == 0xFF ? kData : (b >= 251 && b <= 254) ? kOption : b == 250 ? kSbOption : kData;
    };
    for (const char ch : typed) {
        const auto b = static_cast<std::uint8_t>(ch);
        switch (state) {
            case kData:
                if (b == 0xFF) state = kIac;
                else ++data;
                break;
            case kIac: command(b); break;
            case kOption: state = kData; break;
            case kSbOption:
                sbOption = b;
                state = kSb;
                break;
            case kSb:
                if (b == 0xFF) state = kSbIac;
                else if (sbOption == 85 && b == 251) state = kData;  // the old compression start, IAC SB 85 WILL SE
                break;
            case kSbIac:
                if (b == 0xFF) state = kSb;
                else if (b == 240) state = kData;
                else command(b);
                break;
        }
    }
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool utf8 = data[0] & 1, offer = data[0] & 2, repeats = data[0] & 4;
    testing::VirtualClock clock;
    auto scripted = std::make_unique<testing::ScriptedLine>(clock);
    testing::ScriptedLine* wire = scripted.get();
    std::unique_ptr<line::Line> line = std::make_unique<line::TelnetLine>(std::move(scripted), offer);
    if (utf8) line = std::make_unique<line::CharsetLine>(std::move(line));
    std::uint16_t irq = 0;
    line->open(1, irq, 3, 0);
    wire->takeSent();  // the offers

    doorkit::CallerKeyDecoder keys;
    std::string typed, read;
    constexpr std::size_t kMostTyped = 24u << 10;  // half as much again as the telnet library's 16 KiB
    for (std::size_t i = 1; i < size;) {
        const std::size_t length = data[i];
        std::size_t times = 1;
        if (repeats && i + 1 < size) {
            times = static_cast<std::size_t>(data[i + 1]) * 100 + 1;
            ++i;
        }
        const std::size_t n = std::min<std::size_t>(length, size - i - 1);
        std::string chunk;
        for (const std::string once(reinterpret_cast<const char*>(data + i + 1), n);
             times-- > 0 && typed.size() + chunk.size() + n <= kMostTyped;)
            chunk += once;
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
    if (!utf8) fuzz::Check(read.size() <= DataBytes(typed));
    if (utf8) {
        // Every control the door read was typed as that very ASCII byte.
        for (const char c : read)
            if (static_cast<std::uint8_t>(c) < 0x20) fuzz::Check(typed.find(c) != std::string::npos);
    }
    return 0;
}
