#include "monitor/monitor_protocol.h"

#include <gtest/gtest.h>

namespace galeview::monitor {
namespace {

std::string Frame(char type, std::string payload) {
    return std::string(1, type) + static_cast<char>(payload.size() >> 8) + static_cast<char>(payload.size() & 0xFF) +
           payload;
}

TEST(MonitorProtocol, ReaderTakesFramesSplitAnywhere) {
    const std::string stream = Encode(Type::kKey, "x") + Encode(Type::kAttach) + Encode(Type::kKey, std::string("\0D", 2));
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{5}, stream.size()}) {
        Reader r;
        std::vector<Message> got;
        for (std::size_t i = 0; i < stream.size(); i += chunk)
            for (auto& m : r.feed(std::string_view(stream).substr(i, chunk))) got.push_back(m);
        ASSERT_EQ(got.size(), 3u) << "chunk " << chunk;
        EXPECT_EQ(got[0].type, Type::kKey);
        EXPECT_EQ(got[0].payload, "x");
        EXPECT_EQ(got[1].type, Type::kAttach);
        EXPECT_EQ(got[1].payload, "");
        EXPECT_EQ(got[2].payload, std::string("\0D", 2));
        EXPECT_FALSE(r.failed());
    }
}

TEST(MonitorProtocol, ReaderStopsAtABrokenFrame) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"unknown type", Frame('Z', "")},
        {"payload past the bound", std::string("K\x02\x01", 3)},  // 513 bytes announced
        {"the largest length", std::string("K\xff\xff", 3)},
    };
    for (const auto& c : cases) {
        Reader r;
        EXPECT_TRUE(r.feed(c.bytes + Encode(Type::kAttach)).empty()) << c.name;
        EXPECT_TRUE(r.failed()) << c.name;
        EXPECT_TRUE(r.feed(Encode(Type::kAttach)).empty()) << c.name;  // nothing more is taken
    }
    Reader r;  // exactly at the bound is a frame
    EXPECT_EQ(r.feed(Frame('S', std::string(kMaxPayload, 'a'))).size(), 1u);
}

TEST(MonitorProtocol, PayloadsAreCheckedStrictly) {
    const std::string cells80(160, 'a'), cells1 = "ab";
    struct RowCase {
        std::string payload;
        bool ok;
    };
    const RowCase rows[] = {
        {std::string("\x01\x01") + cells80, true},   // a whole row
        {std::string("\x19\x50") + cells1, true},    // the last cell of row 25
        {std::string("\x19\x51") + cells1, false},   // column 81
        {std::string("\x01\x02") + cells80, false},  // runs past column 80
        {std::string("\x00\x01", 2) + cells1, false},
        {std::string("\x1a\x01") + cells1, false},  // row 26
        {std::string("\x01\x01") + "a", false},     // half a cell
        {std::string("\x01\x01"), false},           // no cell
    };
    for (const auto& c : rows) EXPECT_EQ(DecodeRow(c.payload).has_value(), c.ok) << testing::PrintToString(c.payload);

    const auto run = DecodeRow(EncodeRow({3, 7, {{'H', 0x1F}, {0xB0, 0x70}}}));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->row, 3);
    EXPECT_EQ(run->col, 7);
    EXPECT_EQ(run->cells, (std::vector<screen::Cell>{{'H', 0x1F}, {0xB0, 0x70}}));

    EXPECT_TRUE(DecodeCursor(EncodeCursor({25, 80, false})));
    EXPECT_FALSE(DecodeCursor(std::string("\x01\x01\x02", 3)));  // visible is 0 or 1
    EXPECT_FALSE(DecodeCursor(std::string("\x00\x01\x01", 3)));
    EXPECT_FALSE(DecodeCursor("\x01\x01"));

    EXPECT_EQ(DecodeKey("q"), "q");
    EXPECT_EQ(DecodeKey(std::string("\0D", 2)), std::string("\0D", 2));
    for (const std::string& bad : {std::string(), std::string("ab"), std::string("\0\0", 2), std::string("\0DD", 3)})
        EXPECT_FALSE(DecodeKey(bad)) << testing::PrintToString(bad);
}

TEST(MonitorProtocol, SummaryKeepsToPlainText) {
    const auto s = DecodeSummary(EncodeSummary({12, "Ann\x1b[2JOakes", 57, "main menu\nX"}));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->node, 12);
    EXPECT_EQ(s->caller, "Ann?[2JOakes");  // a caller's name cannot steer the sysop's terminal
    EXPECT_EQ(s->minutesLeft, 57);
    EXPECT_EQ(s->activity, "main menu?X");
    EXPECT_EQ(DecodeSummary(EncodeSummary({1, std::string(200, 'n'), -3, ""}))->caller.size(), 80u);
    for (const char* bad : {"1\nAnn\n57", "x\nAnn\n57\nmenu", "1\nAnn\n5a\nmenu", "1\nAnn\n57\nmenu\nmore", ""})
        EXPECT_FALSE(DecodeSummary(bad)) << bad;
}

}  // namespace
}  // namespace galeview::monitor
