// Wave height prediction for a slow-moving hurricane: the maximum gradient
// and sustained wind speeds and the significant wave height and period at
// the radius of maximum wind, from equations 3-59, 3-60, 3-62 and 3-63 of
// the Shore Protection Manual (1984), English units. Every quantity is a
// 16-bit integer rounded half to even each time it is stored; those
// roundings shape the results and are kept.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace galeview::app::waves {

extern const std::array<std::string_view, 5> kWaveIntro;  // colour 3, one line each

// One of the three unit questions: a title (colour 12), the choices
// (colour 11, markup), the prompt and the letters it accepts.
struct UnitQuestion {
    std::string_view title;
    std::vector<std::string_view> choices;
    std::string_view prompt;
    std::string_view letters;
};
extern const UnitQuestion kDistanceUnits;  // K, N, S
extern const UnitQuestion kPressureUnits;  // I, M
extern const UnitQuestion kSpeedUnits;     // E, K, M, N
inline constexpr std::string_view kPleaseReadInstructions = "PLEASE READ INSTRUCTIONS";

// Every question of the feature is asked at this place, prompt in 14 on 0,
// answer echoed in 0 on 4, 200 seconds to answer.
inline constexpr int kWavePromptRow = 19;
inline constexpr int kWavePromptCol = 6;
inline constexpr int kWaveTimeout = 200;

// The answer upper-cased, when it is one of the question's letters;
// otherwise nothing (the feature then refuses with kPleaseReadInstructions).
std::optional<char> CheckUnitAnswer(const UnitQuestion& q, std::string_view answer);

enum class WaveValue { kRadius, kPressure, kForwardSpeed, kLatitude };
struct WaveQuestion {
    WaveValue value;
    std::string_view prompt;
    int maxLen;  // the answer completes by itself at this many characters
};
extern const std::array<WaveQuestion, 4> kWaveQuestions;  // in the order asked

// The answer's leading number rounded into 16 bits, or nothing when it is
// refused (the question is asked again): a radius of 0 or less, a pressure
// of 0 or less or not below normal (29.92 inches, 1013 millibars, tested as
// entered), a negative forward speed or latitude, or any value that does not
// fit 16 bits.
std::optional<std::int16_t> CheckWaveAnswer(WaveValue value, std::string_view answer, char pressureUnit);

struct WaveInputs {
    char distanceUnit = 'N';
    char pressureUnit = 'I';
    char speedUnit = 'N';
    std::int16_t R = 0;
    std::int16_t P = 0;
    std::int16_t VF = 0;
    std::int16_t LAT = 0;
};

// The stored quantities, R, P and VF after conversion to nautical miles,
// inches of mercury and knots.
struct WaveValues {
    std::int16_t R, P, VF, LAT, DP, PHI, F, UGR, UR, W, H, T;
};

enum class WaveFailure {
    kNone,
    kNoSustainedWind,  // UR is 0 or below: the wave equations have no value
    kOutOfRange,       // a stored result does not fit 16 bits
};
struct WaveResult {
    std::optional<WaveValues> values;
    WaveFailure failure = WaveFailure::kNone;
};
WaveResult PredictWaves(const WaveInputs& in);

// The result report: eight lines of pieces printed one after another,
// labels in colour 3 and values in colour 12, between two rules.
struct ReportPiece {
    int colour;
    std::string text;
    bool operator==(const ReportPiece&) const = default;
};
using ReportLine = std::vector<ReportPiece>;
std::array<ReportLine, 8> WaveReport(const WaveValues& v);
extern const std::string kWaveReportRule;  // 79 single horizontal lines, colour 8

}  // namespace galeview::app::waves
