// Wave height prediction: answers, the equations with their 16-bit stores,
// and the report.
#include <gtest/gtest.h>

#include "app/waves/wave.h"

using namespace galeview::app::waves;

// Tests the wave prediction from the typed answer to the printed report, without a terminal.
// CheckUnitAnswer and CheckWaveAnswer turn text into a unit letter or a 16-bit number, or into
// nothing when the answer is refused. PredictWaves takes such units and numbers and gives either a
// full set of values or a failure. WaveReport turns the values into lines of coloured pieces. The
// helpers Predict and Values shorten the checks on the last two stages.
TEST(WaveAnswers, UnitLetters) {
    EXPECT_EQ(CheckUnitAnswer(kDistanceUnits, "k"), 'K');
    EXPECT_EQ(CheckUnitAnswer(kDistanceUnits, "S"), 'S');
    EXPECT_EQ(CheckUnitAnswer(kPressureUnits, "m"), 'M');
    EXPECT_EQ(CheckUnitAnswer(kSpeedUnits, "e"), 'E');
    // "LEFT" is what a caller's capital K arrives as.
    for (const char* refused : {"", "LEFT", "RIGHT", "-1", "X", "KN"})
        EXPECT_EQ(CheckUnitAnswer(kDistanceUnits, refused), std::nullopt) << refused;
    // Each question has its own letters: N is a distance unit but no pressure unit.
    EXPECT_EQ(CheckUnitAnswer(kPressureUnits, "N"), std::nullopt);
}

TEST(WaveAnswers, LimitsOfTheFourValues) {
    using V = WaveValue;
    // The unit matters for the pressure limit: 960 is far too high in inches, while in millibars
    // values up to 1012 are taken.
    struct Case { V value; const char* answer; char unit; std::optional<std::int16_t> expect; } cases[] = {
        {V::kRadius, "20", 'I', 20},
        {V::kRadius, "0", 'I', std::nullopt},
        {V::kRadius, "", 'I', std::nullopt},
        {V::kRadius, "-1", 'I', std::nullopt},
        {V::kRadius, "0.5", 'I', std::nullopt},  // rounds to 0
        {V::kRadius, "1.5", 'I', 2},
        {V::kPressure, "28.45", 'I', 28},
        {V::kPressure, "28.5", 'I', 28},
        {V::kPressure, "29.49", 'I', 29},
        {V::kPressure, "29.5", 'I', std::nullopt},  // held as 30
        {V::kPressure, "0", 'I', std::nullopt},
        {V::kPressure, "1012", 'M', 1012},
        {V::kPressure, "1012.5", 'M', 1012},
        {V::kPressure, "1013", 'M', std::nullopt},
        {V::kPressure, "960", 'I', std::nullopt},
        {V::kPressure, "40000", 'M', std::nullopt},  // beyond 16 bits
        {V::kPressure, "-70000", 'M', std::nullopt},
        {V::kForwardSpeed, "", 'I', 0},
        {V::kForwardSpeed, "-1", 'I', std::nullopt},
        {V::kForwardSpeed, "99", 'I', 99},
        {V::kLatitude, "25.66", 'I', 26},
        {V::kLatitude, "", 'I', 0},
        {V::kLatitude, "-0.4", 'I', 0},
        {V::kLatitude, "32767", 'I', 32767},
        {V::kLatitude, "32768", 'I', std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckWaveAnswer(c.value, c.answer, c.unit), c.expect) << c.answer << " unit " << c.unit;
}

namespace {

// For inputs that must succeed. The checks are non-fatal, as a fatal one cannot be used in a
// function that returns a value, so a failed prediction is reported and the caller goes on with
// default values instead of reading an empty optional.
WaveValues Predict(WaveInputs in) {
    WaveResult r = PredictWaves(in);
    EXPECT_EQ(r.failure, WaveFailure::kNone);
    EXPECT_TRUE(r.values.has_value());
    return r.values.value_or(WaveValues{});
}

// Keeps only the pieces in colour 12, which hold the values. The brackets make leading spaces and
// the borders between pieces visible in a comparison.
std::string Values(const ReportLine& line) {
    std::string out;
    for (const auto& p : line)
        if (p.colour == 12) out += "[" + p.text + "]";
    return out;
}

}  // namespace

TEST(WavePrediction, WorkedExamples) {
    // Inputs are the distance, pressure and speed units, then R, P, VF and LAT in those units. The
    // results hold converted values: 50 km becomes R 27, 960 mb becomes P 28, and 20 km/h becomes
    // VF 11. W is DP times R, here 2 x 27 = 54.
    struct Case { WaveInputs in; WaveValues out; } cases[] = {
        {{'N', 'I', 'N', 20, 28, 10, 25}, {20, 28, 10, 25, 2, 0, 0, 90, 83, 40, 30, 12}},
        {{'K', 'M', 'K', 50, 960, 20, 30}, {27, 28, 11, 30, 2, 1, 0, 90, 83, 54, 35, 13}},
        {{'N', 'I', 'N', 30, 27, 15, 35}, {30, 27, 15, 35, 3, 1, 0, 110, 103, 90, 53, 16}},
        // The product DP x R wraps: 2 x 20000 is held as -25536, so no waves.
        {{'N', 'I', 'N', 20000, 28, 10, 0}, {20000, 28, 10, 0, 2, 0, 0, 90, 83, -25536, 0, 0}},
        // The Coriolis term first reaches -1 at latitude 258. UR is 100 x 0.865 + 5
        // with 0.865 at single precision, a hair above 91.5, so 92.
        {{'N', 'I', 'N', 20, 28, 10, 258}, {20, 28, 10, 258, 2, 5, -1, 100, 92, 40, 30, 12}},
    };
    for (const auto& c : cases) {
        const WaveValues v = Predict(c.in);
        const WaveValues& e = c.out;
        // The three arrays must list the fields in the same order, or a mismatch is reported under
        // the wrong name.
        const int got[] = {v.R, v.P, v.VF, v.LAT, v.DP, v.PHI, v.F, v.UGR, v.UR, v.W, v.H, v.T};
        const int want[] = {e.R, e.P, e.VF, e.LAT, e.DP, e.PHI, e.F, e.UGR, e.UR, e.W, e.H, e.T};
        const char* names[] = {"R", "P", "VF", "LAT", "DP", "PHI", "F", "UGR", "UR", "W", "H", "T"};
        for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], want[i]) << names[i] << " for R=" << c.in.R << " LAT=" << c.in.LAT;
    }
}

TEST(WavePrediction, ReportOfTheFirstExample) {
    const auto lines = WaveReport(Predict({'N', 'I', 'N', 20, 28, 10, 25}));
    EXPECT_EQ(Values(lines[0]), "[ 20][ 23][ 37]");
    EXPECT_EQ(Values(lines[1]), "[ 28][ 948.189]");
    EXPECT_EQ(Values(lines[2]), "[ 10][ 11.508][ 18.52][ 5.144 M/SEC]");
    EXPECT_EQ(Values(lines[3]), "[ 25]");
    // Converted winds lose their fraction instead of being rounded: 90 knots is 166.68 km/h and
    // shows as 166. Pressure and forward speed above keep their decimals.
    EXPECT_EQ(Values(lines[4]), "[ 90][ 103][ 166][ 46]");
    EXPECT_EQ(Values(lines[5]), "[ 83][ 95][ 153][ 42]");
    EXPECT_EQ(Values(lines[6]), "[ 30][ 9]");
    EXPECT_EQ(Values(lines[7]), "[ 12 SECONDS]");

    // The pieces of one line in full, labels included.
    const ReportLine line2 = {{3, "CENTRAL PRESSURE            = "}, {12, " 28"}, {3, " IN"},
                              {3, " HG = "}, {12, " 948.189"}, {3, " MB"}};
    EXPECT_EQ(lines[1], line2);
    // The label's two closing spaces and the value's own leading space together put three spaces
    // before the 12.
    EXPECT_EQ(lines[7].front().text, "ESTIMATED SIGNIFICANT WAVE PERIOD AT RADIUS        =  ");
    EXPECT_EQ(kWaveReportRule, std::string(79, '\xC4'));
}

// A wrapped product is not a failure in itself. It becomes one when the wave results no longer
// fit, as with 18032 here, whereas the product that wraps below 0 in the worked examples still
// succeeds with no waves.
TEST(WavePrediction, NoSustainedWindAndResultsTooLarge) {
    struct Case { const char* name; WaveInputs in; WaveFailure failure; } cases[] = {
        // 1000 mb rounds to 30 inches, so DP is 0; half a knot rounds to 0.
        {"UR is 0", {'N', 'M', 'N', 20, 1000, 1, 25}, WaveFailure::kNoSustainedWind},
        {"UR is 0, still", {'N', 'M', 'N', 20, 1012, 0, 25}, WaveFailure::kNoSustainedWind},
        // F is +1 at latitude 458; a wide radius drives the winds below 0.
        {"UR below 0", {'N', 'I', 'N', 1000, 28, 0, 458}, WaveFailure::kNoSustainedWind},
        // 29 x 30000 wraps to 18032: e^180 feet.
        {"waves too high", {'N', 'I', 'N', 30000, 1, 10, 0}, WaveFailure::kOutOfRange},
        {"speed too large", {'N', 'I', 'M', 20, 28, 30000, 0}, WaveFailure::kOutOfRange},
    };
    for (const auto& c : cases) {
        WaveResult r = PredictWaves(c.in);
        EXPECT_EQ(r.failure, c.failure) << c.name;
        // A failure comes without values, so a caller must look at the failure before using them.
        EXPECT_FALSE(r.values.has_value()) << c.name;
    }
}
