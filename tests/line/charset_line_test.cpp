// The UTF-8 caller's layer on bytes: the door's CP437 out as UTF-8 with
// controls kept, the caller's UTF-8 in as CP437.
#include "line/charset_line.h"

#include <gtest/gtest.h>

#include "screen/text_screen.h"
#include "support/fake_platform.h"

namespace galeview::platform {
namespace {

using testing::Escaped;

TEST(Utf8Writer, TextBecomesUtf8AndControlsStay) {
    struct Case {
        const char* name;
        std::vector<std::string> sends;
        std::string wire;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"ASCII as it is", {"Storm 12"}, "Storm 12"},
        {"storm symbols below 32", {"\x15\x0f"}, "\u00a7\u263c"},
        {"box pieces", {"\xc9\xcd\xbb\xb3\xc4"}, "\u2554\u2550\u2557\u2502\u2500"},
        {"controls the screen acts on", {"\r\n\b\a\t"}, "\r\n\b\a\t"},
        {"other low bytes are pictures", {"\x01\x0b\x0c\x1a\x7f"}, "\u263a\u2642\u2640\u2192\u2302"},
        {"NUL shows as a blank", {"a\0b"s}, "a b"},
        {"colour and cursor sequences", {"\x1b[1;33m\x1b[2J\x1b[H"}, "\x1b[1;33m\x1b[2J\x1b[H"},
        {"a sequence split across sends", {"\x1b[1", ";3", "1m\xb0"}, "\x1b[1;31m\u2591"},
        {"ESC split from its bracket", {"\x1b", "[K\xdb"}, "\x1b[K\u2588"},
        {"a sequence cut short by a glyph", {"\x1b[1\x15" "x"}, "\x1b[1\u00a7x"},
        {"ESC with an intermediate", {"\x1b(B\xfe"}, "\x1b(B\u25a0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line::Utf8Writer w;
        std::string got;
        for (const std::string& s : c.sends) got += w.encode(s);
        EXPECT_EQ(Escaped(got), Escaped(c.wire));
    }
}

// The same bytes drawn on the local screen: every byte the writer turned
// into a picture is one the local screen draws as a glyph too.
TEST(Utf8Writer, AgreesWithTheLocalScreenOnEveryByte) {
    for (int b = 0; b < 256; ++b) {
        if (b == 0x1b) continue;
        screen::TextScreen screen;
        screen::AnsiDevice device(screen);
        const std::string byte(1, static_cast<char>(b));
        device.write(std::string("\x1b[5;5H") + byte);
        const bool drawn = screen.cursorRow() == 5 && screen.cursorCol() == 6;
        line::Utf8Writer w;
        const std::string wire = w.encode(byte);
        const bool converted = wire != byte || b == 0x20 || (b > 0x20 && b < 0x7f);
        EXPECT_EQ(drawn, converted) << "byte " << b;
    }
}

TEST(Utf8Reader, CallerUtf8BecomesCp437) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"ASCII and controls as they are", "Key West\r\x1b[A\x7f", "Key West\r\x1b[A\x7f"},
        {"accented letters", "S\u00e3o Jos\u00e9 \u00c7", "So Jos\x82 \x80"},  // ã has no CP437 byte
        {"box pieces and symbols", "\u2500\u00b0\u00bd\u03c0", "\xc4\xf8\xab\xe3"},
        {"no CP437 form: dropped", "a\u20acb\U0001F600c", "abc"},
        {"pictures of controls: dropped, never controls", "\u263a\u2190\u266a\u2302x", "x"},
        {"malformed: dropped, the next byte read afresh", "\xc3" "a\x80\xff" "b", "ab"},
        {"overlong and surrogate forms: dropped", "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80" "c", "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line::Utf8Reader r;
        std::string got;
        for (char ch : c.in)
            if (auto b = r.feed(static_cast<std::uint8_t>(ch))) got += static_cast<char>(*b);
        EXPECT_EQ(Escaped(got), Escaped(c.out));
    }
}

TEST(CharsetLine, ASequenceSplitAcrossReadsWaitsUntilWhole) {
    testing::VirtualClock clock;
    auto inner = std::make_unique<testing::ScriptedLine>(clock);
    auto* wire = inner.get();
    line::CharsetLine line(std::move(inner));
    std::uint16_t irq = 0;
    ASSERT_TRUE(line.open(1, irq, 3, 0));

    wire->type("\xe2\x95");  // the first two bytes of ═
    EXPECT_FALSE(line.charsWaiting());
    wire->type("\x90!");
    ASSERT_TRUE(line.charsWaiting());
    EXPECT_EQ(line.readChar(), 0xCD);
    EXPECT_EQ(line.readChar(), '!');
    EXPECT_FALSE(line.charsWaiting());

    line.send("\xcd\x1b[0m");
    EXPECT_EQ(Escaped(wire->sent()), Escaped("\u2550\x1b[0m"));

    line.armCarrierEvent(true);
    wire->dropCarrier();
    line.send("x");
    EXPECT_TRUE(line.takeCarrierEvent());
}

// Left to the door: bytes pass both ways as they are until it decides; then
// the charset found holds.
TEST(CharsetLine, UndecidedPassesBytesUntilTheDoorDecides) {
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "decided UTF-8" : "decided CP437");
        testing::VirtualClock clock;
        auto inner = std::make_unique<testing::ScriptedLine>(clock);
        auto* wire = inner.get();
        line::CharsetLine layer(std::move(inner), line::CharsetLine::Mode::kUndecided);
        std::uint16_t irq = 0;
        ASSERT_TRUE(layer.open(1, irq, 3, 0));
        ASSERT_TRUE(layer.charsetUndecided());

        layer.send("\r\xc2\xa2\x1b[6n");
        EXPECT_EQ(Escaped(wire->takeSent()), Escaped("\r\xc2\xa2\x1b[6n"));
        wire->type("\x1b[1;2R\xc3\xa9");
        std::string in;
        while (layer.charsWaiting()) in += static_cast<char>(layer.readChar());
        EXPECT_EQ(Escaped(in), Escaped("\x1b[1;2R\xc3\xa9"));

        layer.decideCharset(utf8);
        layer.decideCharset(!utf8);  // the first decision stands
        EXPECT_FALSE(layer.charsetUndecided());
        layer.send("\x15\xcd");
        EXPECT_EQ(Escaped(wire->takeSent()), Escaped(utf8 ? "\u00a7\u2550" : "\x15\xcd"));
        wire->type("\xc3\xa9");
        in.clear();
        while (layer.charsWaiting()) in += static_cast<char>(layer.readChar());
        EXPECT_EQ(Escaped(in), Escaped(utf8 ? "\x82" : "\xc3\xa9"));
    }
}

}  // namespace
}  // namespace galeview::platform
