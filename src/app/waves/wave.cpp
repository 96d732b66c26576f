/*
 * Checks the typed answers, computes the wind and wave figures from them and lays the figures out
 * as coloured report text. CheckUnitAnswer and CheckWaveAnswer supply the fields of WaveInputs;
 * PredictWaves converts these to nautical miles, inches and knots, then works through the
 * equations in order, each step using the rounded results before it. WaveReport takes the finished
 * values and converts them back into the other units for display. Nothing is kept between calls.
 */
#include "app/waves/wave.h"

#include <cctype>
#include <cmath>

#include "base/numbers.h"

namespace galeview::app::waves {

using base::IntText;
using base::NumberText;
using base::ReadNumber;
using base::ToInt16IfFits;
using base::ToReal32;

const std::array<std::string_view, 5> kWaveIntro = {
    " This Estimates Max Gradient Windspeed, Max Sustained ",
    " Windspeed, Max Significant Wave Height and Significant Wave Period",
    " Given the Radius of Max Sustained Windspeed, Central Pressure, ",
    " Forward Speed and Latitude(OF THE CENTER) for Slow Moving Hurricanes",
    " From EQNS. 3-59, 3-60, 3-62 AND 3-63, SHORE PROTECTION MANUAL(1984)",
};

const UnitQuestion kDistanceUnits = {
    "DISTANCE UNITS",
    {"   {K{-KILOMETERS", "   {N{-NAUTICAL MILES", "   {S{-STATUTE MILES"},
    "Which Distance Unit: ",
    "KNS",
};
const UnitQuestion kPressureUnits = {
    "PRESSURE UNITS",
    {"   {I{-INCHES OF MERCURY", "   {M{-MILLIBARS"},
    "Which Pressure Unit: ",
    "IM",
};
const UnitQuestion kSpeedUnits = {
    "FORWARD SPEED UNITS",
    {"   {E{-MILES/HOUR", "   {K{-KILOMETERS/HOUR", "   {M{-METERS/SECOND", "   {N{-KNOTS"},
    "Which Speed Unit: ",
    "EKMN",
};

// An empty answer or one longer than a single character is refused before any letter is looked up.
std::optional<char> CheckUnitAnswer(const UnitQuestion& q, std::string_view answer) {
    if (answer.size() != 1) return std::nullopt;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(answer[0])));
    if (q.letters.find(c) == std::string_view::npos) return std::nullopt;
    return c;
}

// maxLen counts characters, not digits: 99999 fits the radius field but not 16 bits, and
// CheckWaveAnswer refuses it.
const std::array<WaveQuestion, 4> kWaveQuestions = {{
    {WaveValue::kRadius, "Radius to Maximum WindSpeed: ", 5},
    {WaveValue::kPressure, "Central Pressure (EXAMPLE: 28.45): ", 9},
    {WaveValue::kForwardSpeed, "Forward Speed of Hurricane: ", 2},
    {WaveValue::kLatitude, "Latitude of Hurricane Center (DEGREES) (EXAMPLE: 25.66): ", 9},
}};

namespace {

// The constants are single-precision values used in double arithmetic.
constexpr double S(float f) { return static_cast<double>(f); }
// The widened values keep the float's error (29.92f is about 29.92000008), so plain double
// literals could tip a result that lies near a half.
const double kNormalPressure = S(29.92f);
const double kKmToNauticalMiles = S(0.5397811f);
const double kMilesPerNauticalMile = S(1.1508f);
const double kMillibarsPerInch = S(33.86389f);
const double kKmPerNauticalMile = S(1.852f);
const double kKnotsPerMetrePerSecond = S(1.944f);
const double kMetresPerSecondPerKnot = S(0.5144f);
const double kMetresPerFoot = S(0.3048f);
const double kPi = S(3.14159f);
const double kTwiceEarthRotation = S(0.5236f);  // radians per hour

}  // namespace

std::optional<std::int16_t> CheckWaveAnswer(WaveValue value, std::string_view answer, char pressureUnit) {
    const std::optional<std::int16_t> v = ToInt16IfFits(ReadNumber(answer));
    if (!v) return std::nullopt;
    const int n = *v;
    bool refused = false;
    switch (value) {
        case WaveValue::kRadius: refused = n <= 0; break;
        case WaveValue::kPressure:
            // The rounded number is compared: 28.45 inches passes as 28, but 29.5 rounds to 30 and
            // is refused.
            refused = n <= 0 || (pressureUnit == 'I' && n >= kNormalPressure) || (pressureUnit == 'M' && n >= 1013);
            break;
        case WaveValue::kForwardSpeed: refused = n < 0; break;
        case WaveValue::kLatitude: refused = n < 0; break;
    }
    if (refused) return std::nullopt;
    return v;
}

WaveResult PredictWaves(const WaveInputs& in) {
    bool fits = true;
    // Every store: rounded half to even; a result that does not fit ends the run.
    auto store = [&fits](double x) -> std::int16_t {
        // A result that does not fit, NaN included, continues as 0, so fits must be tested before
        // any later value is relied on.
        const auto v = ToInt16IfFits(x);
        if (!v) fits = false;
        return v.value_or(0);
    };
    WaveValues v{};
    v.R = in.R;
    v.P = in.P;
    v.VF = in.VF;
    v.LAT = in.LAT;

    // At most one conversion applies to each quantity, and its result is rounded at once: 10
    // kilometres give 5.4, stored as 5.
    if (in.distanceUnit == 'K') v.R = store(v.R * kKmToNauticalMiles);
    if (in.distanceUnit == 'S') v.R = store(v.R / kMilesPerNauticalMile);
    if (in.pressureUnit == 'M') v.P = store(v.P / kMillibarsPerInch);
    if (in.speedUnit == 'K') v.VF = store(v.VF / kKmPerNauticalMile);
    if (in.speedUnit == 'M') v.VF = store(v.VF * kKnotsPerMetrePerSecond);
    if (in.speedUnit == 'E') v.VF = store(v.VF / kMilesPerNauticalMile);

    // 1012 millibars are stored as 30 inches, and the deficit of -0.08 then rounds to 0. A
    // negative deficit would make the square root below NaN, which store turns into a failure.
    v.DP = store(kNormalPressure - v.P);
    // The angle is in whole radians after the store: latitude 25 gives 0.44, kept as 0, and
    // latitude 30 gives 0.52, kept as 1.
    v.PHI = store(v.LAT * kPi / 180);
    v.F = store(std::sin(v.PHI) * kTwiceEarthRotation);
    v.UGR = store((std::sqrt(v.DP) * S(73.0f) - v.R * v.F * S(0.575f)) * S(0.868f));  // 3-59
    v.UR = store(v.UGR * S(0.865f) + v.VF * S(0.5f));                                 // 3-60
    // This test comes before the one on UR, since a failed store leaves 0 and would otherwise be
    // reported as missing wind.
    if (!fits) return {std::nullopt, WaveFailure::kOutOfRange};
    if (v.UR <= 0) return {std::nullopt, WaveFailure::kNoSustainedWind};
    // The pressure deficit times the radius is a 16-bit product that wraps.
    v.W = base::WrapInt16(static_cast<long long>(v.DP) * v.R);
    // UR is above 0 here, so the root can divide. Radius 20, pressure 28, speed 10 and latitude 25
    // in the working units give DP 2, UGR 90, UR 83 and W 40, then H 30 and T 12.
    const double speedTerm = v.VF / std::sqrt(static_cast<double>(v.UR));
    v.H = store(std::exp(v.W / 100.0) * (speedTerm * S(0.208f) + 1) * S(16.5f));      // 3-62
    v.T = store(std::exp(v.W / 200.0) * (speedTerm * S(0.104f) + 1) * S(8.600001f));  // 3-63
    // The exponential grows fast: with VF at 0, H no longer fits once W reaches 760.
    if (!fits) return {std::nullopt, WaveFailure::kOutOfRange};
    return {v, WaveFailure::kNone};
}

const std::string kWaveReportRule(79, '\xC4');

std::array<ReportLine, 8> WaveReport(const WaveValues& v) {
    constexpr int L = 3;   // label colour
    constexpr int V = 12;  // value colour
    auto real = [](double x) { return NumberText(ToReal32(x)); };
    // Cuts the fraction off instead of rounding it, unlike the stores in PredictWaves.
    auto whole = [](double x) { return NumberText(ToReal32(std::floor(x))); };
    // Both wind lines share this layout. 90 knots are shown as 103 MPH, 166 KM/HR and 46 M/SEC,
    // each number bringing its own leading blank from IntText or NumberText.
    auto windLine = [&](const char* label, std::int16_t knots) {
        return ReportLine{{L, label},
                          {V, IntText(knots)},
                          {L, " KN = "},
                          {V, whole(knots * kMilesPerNauticalMile)},
                          {L, " MPH = "},
                          {V, whole(knots * kKmPerNauticalMile)},
                          {L, " KM/HR = "},
                          {V, whole(knots * kMetresPerSecondPerKnot)},
                          {L, " M/SEC"}};
    };
    return {{
        {{L, "RADIUS TO MAXIMUM WINDSPEED = "},
         {V, IntText(v.R)},
         {L, " NAUTICAL MILES = "},
         {V, whole(v.R * kMilesPerNauticalMile)},
         {L, " STATUTE MILES = "},
         {V, whole(v.R * kKmPerNauticalMile)},
         {L, " KM"}},
        {{L, "CENTRAL PRESSURE            = "},
         {V, IntText(v.P)},
         {L, " IN"},
         {L, " HG = "},
         {V, real(v.P * kMillibarsPerInch)},
         {L, " MB"}},
        {{L, "FORWARD SPEED OF HURRICANE  =  "},
         {V, IntText(v.VF)},
         {L, " KN = "},
         {V, real(v.VF * kMilesPerNauticalMile)},
         {L, " MPH = "},
         {V, real(v.VF * kKmPerNauticalMile)},
         {L, " KM/HR =  "},
         {V, real(v.VF * kMetresPerSecondPerKnot) + " M/SEC"}},
        {{L, "LATITUDE OF HURRICANE CENTER (DEGREES) = "}, {V, IntText(v.LAT)}},
        windLine("MAX GRADIENT WINDSPEED      = ", v.UGR),
        windLine("EST MAX SUSTAINED WINDSPEED = ", v.UR),
        {{L, "ESTIMATED SIGNIFICANT WAVE HEIGHT AT RADIUS        = "},
         {V, IntText(v.H)},
         {L, " FT = "},
         {V, whole(v.H * kMetresPerFoot)},
         {L, " M"}},
        {{L, "ESTIMATED SIGNIFICANT WAVE PERIOD AT RADIUS        =  "}, {V, IntText(v.T) + " SECONDS"}},
    }};
}

}  // namespace galeview::app::waves
