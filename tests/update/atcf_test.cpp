// Deck lines read strictly: what is taken from a good line, and why each
// kind of bad line is refused.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "update/atcf.h"

using namespace galeview::update;

namespace {

constexpr const char* kBest =
    "AL, 14, 2024100900,   , BEST,   0, 262N,  848W, 120,  935, HU,  34, NEQ,  130,  120,   90,  110, 1010,  240,  15, "
    "145,  10,   L,   0,    ,   0,   0,     MILTON, S, 12, NEQ,  120,  120,   60,  120, genesis-num, 038,";

}  // namespace

TEST(DeckLine, ReadsTheFieldsOfABestTrackLine) {
    const LineResult r = ParseDeckLine(kBest);
    ASSERT_TRUE(r.line) << r.error;
    const DeckLine& d = *r.line;
    EXPECT_EQ(d.basin, "AL");
    EXPECT_EQ(d.number, 14);
    EXPECT_EQ(d.time, UtcSeconds(2024, 10, 9, 0));
    EXPECT_EQ(d.time, 1728432000);  // 2024-10-09 00:00 UTC
    EXPECT_EQ(d.technique, "BEST");
    EXPECT_EQ(d.latitudeTenths, 262);
    EXPECT_EQ(d.longitudeTenths, -848);
    EXPECT_EQ(d.windKnots, 120);
    EXPECT_EQ(d.level, "HU");
    EXPECT_EQ(d.name, "MILTON");
    EXPECT_EQ(d.pressure, 935);
    EXPECT_EQ(d.radiusKnots, 34);
    EXPECT_EQ(d.radii, (std::array<int, 4>{130, 120, 90, 110}));
}

TEST(DeckLine, WindRadiiByQuadrantOrCircleAndBadOnesRefused) {
    auto radii = [](const char* tail) {
        const std::string text = std::string("AL, 09, 2026100912, 03, OFCL,  12, 297N,  868W, 100,    0, HU, ") + tail;
        const LineResult r = ParseDeckLine(text);
        return r.line ? std::optional(std::pair(r.line->radiusKnots, r.line->radii)) : std::nullopt;
    };
    using R = std::array<int, 4>;
    EXPECT_EQ(radii(" 64, NEQ,   30,   30,   15,   25,    0"), std::pair(64, R{30, 30, 15, 25}));
    EXPECT_EQ(radii(" 50, AAA,   40,    0,    0,    0,    0"), std::pair(50, R{40, 40, 40, 40}));
    // No radius wind, or one not given by quadrants: no radii.
    EXPECT_EQ(radii("  0,    ,    0,    0,    0,    0"), std::pair(0, R{}));
    EXPECT_EQ(radii(" 34, NNS,   90,   80,    0,    0"), std::pair(0, R{}));
    EXPECT_EQ(radii(" 34, NEQ,   9O,   80,   10,   10"), std::nullopt);
    EXPECT_EQ(radii(" 34, NEQ,   90,   80"), std::nullopt);
    EXPECT_FALSE(ParseDeckLine("AL, 09, 2026100912, 03, OFCL,  12, 297N,  868W, 100, 9999, HU").line);
}

TEST(DeckLine, HemispheresAndShortLines) {
    auto line = [](const char* text) { return ParseDeckLine(text).line; };
    const auto south = line("SH, 05, 2025020112, 03, OFCL,  24, 153S, 1602E,  65");
    ASSERT_TRUE(south);
    EXPECT_EQ(south->latitudeTenths, -153);
    EXPECT_EQ(south->longitudeTenths, 1602);
    EXPECT_EQ(south->tau, 24);
    EXPECT_TRUE(south->name.empty());
    // A special fix keeps its minutes; an aid's fourth field is its technique number.
    const auto special = line("AL, 09, 2022092820, 35, BEST,   0, 268N,  820W, 125");
    ASSERT_TRUE(special);
    EXPECT_EQ(special->time, UtcSeconds(2022, 9, 28, 20) + 35 * 60);
    EXPECT_EQ(south->time, UtcSeconds(2025, 2, 1, 12));
    // A model's line is read for its leading fields only: its position is not used.
    const auto model = line("AL, 14, 2024100900, 03, HWRF, 126,    ,     ,    ");
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->hasPosition);
    // A name that could carry markup or control bytes is dropped, not passed on.
    const auto odd = line(
        "AL, 14, 2024100900,   , BEST,   0, 262N,  848W, 120,  935, HU,  34, NEQ,  130,  120,   90,  110, 1010,  240,  "
        "15, 145,  10,   L,   0,    ,   0,   0,  MIL{TON}, S");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->name, "");
}

TEST(DeckLine, RefusesWhatIsNotTheLayout) {
    struct Case {
        const char* line;
        const char* why;
    } cases[] = {
        {"AL, 14, 2024100900", "too few fields"},
        {"al, 14, 2024100900,   , BEST,   0, 262N,  848W, 120", "basin"},
        {"AL,  0, 2024100900,   , BEST,   0, 262N,  848W, 120", "storm number"},
        {"AL, 1x, 2024100900,   , BEST,   0, 262N,  848W, 120", "storm number"},
        {"AL, 14, 20241009,   , BEST,   0, 262N,  848W, 120, 935", "YYYYMMDDHH"},
        {"AL, 14, 2024023100,   , BEST,   0, 262N,  848W, 120", "real date"},
        {"AL, 14, 2024100924,   , BEST,   0, 262N,  848W, 120", "real date"},
        {"AL, 14, 2024100900,   , BE-T,   0, 262N,  848W, 120", "technique"},
        {"AL, 14, 2024100900,   , OFCL, 241, 262N,  848W, 120", "forecast hour"},
        {"AL, 14, 2024100900,   , BEST,   0, 26.2N, 848W, 120", "position"},
        {"AL, 14, 2024100900,   , BEST,   0, 901N,  848W, 120", "position"},
        {"AL, 14, 2024100900,   , BEST,   0, 262N, 1801W, 120", "position"},
        {"AL, 14, 2024100900,   , BEST,   0, 262X,  848W, 120", "position"},
        {"AL, 14, 2024100900,   , BEST,   0, 262N,  848W", "no position and wind"},
        {"AL, 14, 2024100900,   , BEST,   0, 262N,  848W, 301", "wind"},
        {"AL, 14, 2024100900,   , BEST,   0, 262N,  848W,    ", "wind"},
        {"AL, 14, 2024100900,   , BEST,   0, 262N,  848W, 120,  935, H1", "level"},
        {"AL, 14, 2024100900,   , BEST,   0, 262N,  848W, 120,  935, H", "level"},
        {"AL, 14, 2024100900,   , BEST,   0, 262N,\x01 848W, 120", "control"},
        {"AL, 14, 2024100900, 60, BEST,   0, 262N,  848W, 120", "minutes"},
        {"AL, 14, 2024100900, 5x, BEST,   0, 262N,  848W, 120", "technique number"},
    };
    for (const Case& c : cases) {
        const LineResult r = ParseDeckLine(c.line);
        EXPECT_FALSE(r.line) << c.line;
        EXPECT_NE(r.error.find(c.why), std::string::npos) << c.line << " -> " << r.error;
    }
    EXPECT_FALSE(ParseDeckLine(std::string(kMaxLineBytes + 1, ' ')).line);
}

TEST(Deck, WholeDecksOnly) {
    // Blank lines skipped, a model's line checked but not kept.
    const std::string good = std::string(kBest) + "\r\n\nAL, 14, 2024100900, 03, HWRF,  12, 270N,  850W, 110\n" + kBest + "\n";
    EXPECT_EQ(ParseDeck(good).lines.size(), 2u);
    EXPECT_FALSE(ParseDeck(std::string(kBest) + "\nAL, 14, 2024100900, 03, HWRF, 300\n").ok());
    EXPECT_TRUE(ParseDeck("").ok());

    struct Case {
        std::string text;
        const char* why;
    } cases[] = {
        {std::string(kBest) + "\n" + std::string(kBest).substr(0, 40), "cut off"},
        {std::string(kBest) + "\nAL, 15, 2024100900,   , BEST,   0, 262N,  848W, 120\n", "another storm"},
        {std::string(kBest) + "\n<html>\n", "line 2"},
    };
    for (const Case& c : cases) {
        const DeckResult r = ParseDeck(c.text);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.lines.empty());
        EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
    }
}
