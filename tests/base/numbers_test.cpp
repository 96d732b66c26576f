// Reading numbers from answers and files, storing them, and printing them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numbers.h"

using namespace galeview::base;

TEST(ReadNumber, LongestLeadingNumber) {
    struct Case { const char* text; double value; } cases[] = {
        {"85.6", 85.6},
        {"85.60 Birmingham", 85.6},
        {" \t\n 34.54", 34.54},
        {"", 0},
        {"abc 12", 0},
        {"-5", -5},
        {"+.5", 0.5},
        {"-", 0},
        {".", 0},
        {"7.", 7},
        {"1.5E2x", 150},
        {"2d-1", 0.2},
        {"1E", 1},           // an exponent letter without digits is not part of the number
        {"3e+", 3},
        {"12 34", 12},
        {"&H1F", 31},
        {"&hff", 255},
        {"&O17", 15},
        {"&o19", 1},         // 9 is not an octal digit
        {"&Hxyz", 0},
        {"&", 0},
        {"\r5", 0},          // only blanks, tabs and line feeds are skipped
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadNumber, HugeValuesStayFinite) {
    EXPECT_EQ(ReadNumber("1e999"), std::numeric_limits<double>::max());
    EXPECT_EQ(ReadNumber("-1e999"), -std::numeric_limits<double>::max());
    EXPECT_EQ(ReadNumber("&H" + std::string(400, 'F')), std::numeric_limits<double>::max());
}

TEST(IntegerStores, RoundHalfEvenClampAndWrap) {
    EXPECT_EQ(RoundHalfEven(28.5), 28);
    EXPECT_EQ(RoundHalfEven(29.5), 30);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(38.5), 38);

    struct Fit { double v; std::optional<std::int16_t> expect; } fits[] = {
        {32767.4, 32767}, {32767.5, std::nullopt}, {-32768.5, -32768}, {-32768.6, std::nullopt},
        {1e300, std::nullopt}, {std::nan(""), std::nullopt}, {-0.4, 0},
    };
    for (const auto& f : fits) EXPECT_EQ(ToInt16IfFits(f.v), f.expect) << f.v;

    EXPECT_EQ(ToInt16Clamped(1e9), 32767);
    EXPECT_EQ(WrapInt16(40000), -25536);
    EXPECT_EQ(WrapInt16(65536), 0);
    EXPECT_EQ(WrapInt16(-32769), 32767);
    EXPECT_EQ(WrapInt16(-5), -5);
}

TEST(NumberText, PlainAndExponentForms) {
    struct Case { float v; const char* text; } cases[] = {
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {90.0f, " 90"},
        {0.5f, " .5"},
        {-0.25f, "-.25"},
        {-2.5f, "-2.5"},
        {743.7716f, " 743.7716"},
        {123.456789f, " 123.4568"},   // rounded to 7 significant digits
        {10.0f * 1.1508f, " 11.508"}, // a single-precision product printed back short
        {9999999.0f, " 9999999"},
        {1e7f, " 1E+07"},
        {12345678.0f, " 1.234568E+07"},
        {-3e20f, "-3E+20"},
        {0.0000001f, " .0000001"},    // last digit 7 places after the point: still plain
        {0.00000012f, " 1.2E-07"},
        {0.000007629395f, " 7.629395E-06"},
        {0.001f, " .001"},
        {1e-30f, " 1E-30"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.v), c.text) << c.v;
}
