// The telnet filter on bytes: what the caller sends, what the door reads,
// and what the door answers on the line.
#include "line/telnet_line.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace galeview::platform {
namespace {

using testing::ScriptedLine;
using testing::VirtualClock;

// IAC and the commands the cases use, as text.
#define IAC "\xff"
#define WILL "\xfb"
#define WONT "\xfc"
#define DO "\xfd"
#define DONT "\xfe"
#define SB "\xfa"
#define SE "\xf0"
#define NOP "\xf1"
#define AYT "\xf6"
#define O_ECHO "\x01"
#define O_SGA "\x03"
#define O_BINARY "\x00"
#define O_TTYPE "\x18"
#define O_NAWS "\x1f"
#define O_ENVIRON "\x24"
#define O_NEW_ENVIRON "\x27"

class TelnetLineTest : public ::testing::Test {
protected:
    void make(bool offer) {
        auto inner = std::make_unique<ScriptedLine>(clock);
        wire = inner.get();
        line = std::make_unique<line::TelnetLine>(std::move(inner), offer);
        std::uint16_t irq = 0;
        ASSERT_TRUE(line->open(1, irq, 3, 0));
    }
    // Everything the door can read now.
    std::string readAll() {
        std::string got;
        while (line->charsWaiting()) got += static_cast<char>(line->readChar());
        return got;
    }
    // The caller's bytes as they arrive, read by read: what the door reads of
    // them, and what it answers on the line.
    struct WireCase {
        const char* name;
        std::vector<std::string> reads;  // what arrives, read by read
        std::string data;                // what the door reads
        std::string answered;            // what goes back on the line
    };
    void expectEach(const std::vector<WireCase>& cases) {
        for (const WireCase& c : cases) {
            SCOPED_TRACE(c.name);
            make(false);
            std::string got;
            for (const std::string& r : c.reads) {
                wire->type(r);
                got += readAll();
            }
            EXPECT_EQ(testing::Escaped(got), testing::Escaped(c.data));
            EXPECT_EQ(testing::Escaped(wire->sent()), testing::Escaped(c.answered));
        }
    }
    VirtualClock clock;
    ScriptedLine* wire = nullptr;
    std::unique_ptr<line::TelnetLine> line;
};

TEST_F(TelnetLineTest, InputLosesTheProtocolAndKeepsTheData) {
    using namespace std::string_literals;
    expectEach({
        {"plain text", {"Miami\r"}, "Miami\r", ""},
        {"IAC IAC is one 255", {"a" IAC IAC "b"}, "a\xff" "b", ""},
        {"IAC IAC split across reads", {"a" IAC, IAC "b"}, "a\xff" "b", ""},
        {"a command in an answer", {"1" IAC NOP "2" IAC AYT "3"}, "123", ""},
        {"a command split across reads", {"1" IAC, NOP "2"}, "12", ""},
        {"inside a cursor key", {"\x1b[" IAC NOP "A"}, "\x1b[A", ""},
        {"window size mid answer", {"12" IAC SB O_NAWS "\x00\x50\x00\x19" IAC SE "3"s}, "123", ""},
        {"subnegotiation split", {"1" IAC SB O_TTYPE, "\x00xterm", IAC SE "2"s}, "12", ""},
        {"CR NUL and CR LF pass to the key decoder", {"\r\0a\r\nb"s}, "\r\0a\r\nb"s, ""},
        {"DO ECHO: will", {"x" IAC DO O_ECHO "y"}, "xy", IAC WILL O_ECHO},
        {"DO SGA: will", {IAC DO O_SGA}, "", IAC WILL O_SGA},
        {"WILL BINARY: do", {IAC WILL O_BINARY ""s}, "", IAC DO O_BINARY ""s},
        {"WILL ECHO: the door echoes, not the caller", {IAC WILL O_ECHO}, "", IAC DONT O_ECHO},
        {"DO TTYPE: refused", {IAC DO O_TTYPE}, "", IAC WONT O_TTYPE},
        {"WILL NAWS: refused", {IAC WILL O_NAWS}, "", IAC DONT O_NAWS},
        {"asked twice, answered once", {IAC DO O_ECHO, IAC DO O_ECHO}, "", IAC WILL O_ECHO},
        {"compression is never switched on by the caller", {"1" IAC SB "\x56" IAC SE "abc"}, "1abc", ""},
        {"nor the first compression protocol", {"1" IAC SB "\x55" WILL, SE "2" IAC SB "\x55" WILL "3"}, "123", ""},
        {"refusal acknowledged without a reply", {IAC DONT O_ECHO IAC WONT O_NAWS}, "", ""},
        // A subnegotiation cut short by another command: the command is read,
        // and whatever follows it is protocol or data as it would be anyway.
        {"terminal type ended by DO ECHO", {"1" IAC SB O_TTYPE "\x00vt" IAC DO O_ECHO "2"s}, "12", IAC WILL O_ECHO},
        {"environment ended by DO ECHO", {"1" IAC SB O_NEW_ENVIRON "\x00" IAC DO O_ECHO "2"s}, "12", IAC WILL O_ECHO},
        {"environment ended by another subnegotiation",
         {"1" IAC SB O_ENVIRON "\x00" IAC SB O_ENVIRON "\x00x" IAC SE "2"s}, "12", ""},
    });
}

// A subnegotiation longer than libtelnet holds (16 KiB) is dropped whole,
// however it arrives and however it ends; none of it is read as keys.
TEST_F(TelnetLineTest, OverlongSubnegotiationIsNeverInput) {
    using namespace std::string_literals;
    const std::string is = IAC SB O_TTYPE "\x00"s;
    const std::string many(20000, 'i');
    expectEach({
        {"20,000 i in a terminal type", {"a" + is + many + IAC SE "b"}, "ab", ""},
        {"in reads of any size", {"a" + is + many.substr(0, 9000), many.substr(9000) + IAC, SE "b"}, "ab", ""},
        {"a 255 inside it", {is + many + IAC IAC + many + IAC SE "b"}, "b", ""},
        {"window sizes past the buffer", {IAC SB O_NAWS + std::string(70000, '[') + IAC SE "]"}, "]", ""},
        {"ended by another command, which is read",
         {is + many + IAC DO O_ECHO "b"}, "b", IAC WILL O_ECHO},
        {"one after another", {is + many + IAC SE "1" + is + many + IAC SE "2"}, "12", ""},
    });
}

TEST_F(TelnetLineTest, ProtocolAloneIsNotInput) {
    make(false);
    wire->type(IAC NOP IAC DO O_ECHO IAC SB O_TTYPE "\x01" IAC SE);
    EXPECT_FALSE(line->charsWaiting());
    EXPECT_EQ(line->readChar(), 0);
    EXPECT_FALSE(wire->charsWaiting());  // all of it read through, nothing left to wake a waiter
    EXPECT_EQ(wire->sent(), IAC WILL O_ECHO);
}

TEST_F(TelnetLineTest, FlushingInputStillAnswersNegotiation) {
    make(false);
    wire->type("typed ahead" IAC DO O_SGA "more");
    line->flushInput();
    EXPECT_FALSE(line->charsWaiting());
    EXPECT_EQ(wire->sent(), IAC WILL O_SGA);
}

TEST_F(TelnetLineTest, OutputDoublesEvery255) {
    make(false);
    line->send("a\xff" "b\xff\xff");
    line->send("\r\n");
    EXPECT_EQ(testing::Escaped(wire->sent()), testing::Escaped("a\xff\xff" "b\xff\xff\xff\xff\r\n"));
}

TEST_F(TelnetLineTest, TalkingFirstOffersOnceAndAgreementEndsIt) {
    make(true);
    using namespace std::string_literals;
    EXPECT_EQ(testing::Escaped(wire->takeSent()),
              testing::Escaped(IAC WILL O_ECHO IAC WILL O_SGA IAC WILL O_BINARY IAC DO O_BINARY ""s));
    line->close();
    std::uint16_t irq = 0;
    ASSERT_TRUE(line->open(1, irq, 3, 0));  // reopened: the same connection, no second offer
    EXPECT_EQ(wire->takeSent(), "");
    // The caller agrees to everything (and offers binary itself): nothing more is said.
    wire->type(IAC DO O_ECHO IAC DO O_SGA IAC DO O_BINARY IAC WILL O_BINARY "ok"s, 0);
    EXPECT_EQ(readAll(), "ok");
    EXPECT_EQ(testing::Escaped(wire->takeSent()), "");
}

TEST_F(TelnetLineTest, WithoutOfferingItSaysNothingFirst) {
    make(false);
    EXPECT_EQ(wire->sent(), "");
}

TEST_F(TelnetLineTest, CarrierLossPassesUp) {
    make(false);
    line->armCarrierEvent(true);
    wire->dropCarrier();
    EXPECT_FALSE(line->charsWaiting());
    EXPECT_TRUE(line->takeCarrierEvent());
    EXPECT_TRUE(line->carrierLost());
}

}  // namespace
}  // namespace galeview::platform
