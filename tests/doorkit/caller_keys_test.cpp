// The caller's key decoding: bytes with arrival times in, keys out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/caller_keys.h"
#include "support/fake_platform.h"

using galeview::doorkit::CallerKey;
using galeview::doorkit::CallerKeyDecoder;
using galeview::testing::Escaped;

namespace {

struct Arrival {
    std::string bytes;
    std::int64_t atMs;
};

// The keys as text: cursor keys as <U> <D> <L> <R>, bytes escaped.
std::string decode(const std::vector<Arrival>& arrivals) {
    CallerKeyDecoder dec;
    std::string out;
    for (const auto& a : arrivals) {
        for (char c : a.bytes) {
            auto k = dec.feed(static_cast<unsigned char>(c), a.atMs);
            if (!k) continue;
            switch (k->kind) {
                case CallerKey::kUp: out += "<U>"; break;
                case CallerKey::kDown: out += "<D>"; break;
                case CallerKey::kLeft: out += "<L>"; break;
                case CallerKey::kRight: out += "<R>"; break;
                case CallerKey::kByte: out += Escaped(std::string(1, static_cast<char>(k->ch))); break;
            }
        }
    }
    return out;
}

}  // namespace

TEST(CallerKeys, DecodesWhatTerminalsSend) {
    struct Case {
        const char* name;
        std::vector<Arrival> in;
        const char* keys;
    } cases[] = {
        {"plain text, capitals included", {{"Hugo PKM", 0}}, "Hugo PKM"},
        {"CSI cursor keys", {{"\x1b[A\x1b[B\x1b[C\x1b[D", 0}}, "<U><D><R><L>"},
        {"SS3 cursor keys", {{"\x1bOA\x1bOB\x1bOC\x1bOD", 0}}, "<U><D><R><L>"},
        {"NUL and scan code", {{std::string("\0H\0P\0K\0M", 8), 0}}, "<U><D><L><R>"},
        {"NUL and another scan code", {{std::string("\0;x", 3), 0}}, "x"},
        {"modified cursor key", {{"\x1b[1;5A", 0}}, "<U>"},
        {"split across reads", {{"\x1b", 0}, {"[", 40}, {"A", 80}}, "<U>"},
        {"other sequences swallowed", {{"a\x1b[2~b\x1b[11~c\x1bOPd\x1b[12;40Re", 0}}, "abcde"},
        {"two-byte and intermediate sequences", {{"a\x1b" "7b\x1b(Bc", 0}}, "abc"},
        {"lone ESC then text later", {{"\x1b", 0}, {"[A", 600}}, "[A"},
        {"lone ESC then ESC sequence", {{"\x1b\x1b[B", 0}}, "<D>"},
        {"lone NUL then H later", {{std::string("\0", 1), 0}, {"H", 700}}, "H"},
        {"CR LF is one Enter", {{"a\r\nb", 0}}, "a\\rb"},
        {"CR NUL is one Enter", {{std::string("a\r\0b", 4), 0}}, "a\\rb"},
        {"CR CR is two Enters", {{"\r\r", 0}}, "\\r\\r"},
        {"CR then a DOS cursor key later", {{"\r", 0}, {std::string("\0H", 2), 900}}, "\\r<U>"},
        {"a control ends a half sequence", {{"\x1b[1\rx", 0}}, "\\rx"},
        {"backspace inside a sequence counts", {{"\x1b[\bz", 0}}, "\\x08z"},
        {"high bytes pass, DEL is a backspace", {{"\x82\x7f", 0}}, "\\x82\\x08"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.in), c.keys) << c.name;
}

TEST(CallerKeys, OverlongSequenceIsGivenUpNotTyped) {
    std::string run = "\x1b[" + std::string(40, '1') + "AZ";
    // The first 32 bytes are swallowed; what follows is read afresh: the rest
    // of the digits and letters.
    EXPECT_EQ(decode({{run, 0}}), std::string(10, '1') + "AZ");
    // Parameters, however many of them, never become text within the bound.
    EXPECT_EQ(decode({{"\x1b[" + std::string(29, ';') + "Cq", 0}}), "<R>q");
}

TEST(CallerKeys, EscapeTimerSaysHowLongToWait) {
    CallerKeyDecoder dec;
    EXPECT_EQ(dec.waitMs(0), -1);
    EXPECT_FALSE(dec.feed(0x1b, 1000));
    EXPECT_EQ(dec.waitMs(1000), CallerKeyDecoder::kEscTimeoutMs);
    EXPECT_EQ(dec.waitMs(1300), CallerKeyDecoder::kEscTimeoutMs - 300);
    EXPECT_FALSE(dec.feed('[', 1300));  // each byte restarts the timer
    EXPECT_EQ(dec.waitMs(1400), CallerKeyDecoder::kEscTimeoutMs - 100);
    dec.expire(1799);
    EXPECT_GE(dec.waitMs(1799), 0);
    dec.expire(1800);
    EXPECT_EQ(dec.waitMs(1800), -1);
    // A CR waiting for its LF holds nothing back: no wake-up needed.
    EXPECT_TRUE(dec.feed('\r', 2000));
    EXPECT_EQ(dec.waitMs(2000), -1);
    EXPECT_FALSE(dec.feed('\n', 2001));
}
