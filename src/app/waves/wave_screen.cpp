/*
 * Runs the wave prediction as a dialogue on the caller's screen. PredictWaveHeight asks the units
 * first, then the values, hands the filled WaveInputs to PredictWaves and shows either the report
 * or a one-line refusal. Answers travel through the door's LastKey, which Ask leaves filled and
 * AskUnit and AskValue read straight afterwards. Text goes out through Say, which uses the shared
 * MsgText and MsgBreak of Gale.
 */
#include "app/waves/wave_screen.h"

#include <optional>

#include "app/text_helpers.h"
#include "app/waves/wave.h"
#include "doorkit/file_display.h"
#include "doorkit/input.h"
#include "doorkit/output.h"

namespace galeview::app::waves {

namespace {

// A caller that wants the next text on the same line sets MsgBreak to 0 first; ShowMsg puts it
// back to 1 after each text.
void Say(Gale& g, std::string_view text, int colour) {
    g.MsgText = text;
    ShowMsg(g, colour);
}

// Every question of the feature: the prompt at row 19, column 6 in 14 on 0,
// the answer echoed in 0 on 4, complete at maxLen characters or by Enter.
void Ask(Gale& g, std::string_view prompt, int maxLen) {
    doorkit::InputField(g.door, {.maxLen = maxLen,
                                 .timeout = kWaveTimeout,
                                 .echoFg = 0,
                                 .echoBg = 4,
                                 .autoReturn = 1,
                                 .prompt = std::string(prompt),
                                 .promptFg = 14,
                                 .promptBg = 0,
                                 .promptRow = kWavePromptRow,
                                 .promptCol = kWavePromptCol,
                                 .echo = 1});
}

// One unit question on a fresh screen (the first one under the introduction).
std::optional<char> AskUnit(Gale& g, const UnitQuestion& q, bool withIntro) {
    doorkit::ClearScreen(g.door);
    if (withIntro) {
        for (std::string_view line : kWaveIntro) Say(g, line, 3);
        doorkit::NewLines(g.door, 1);
    }
    Say(g, q.title, 12);
    for (std::string_view choice : q.choices) Say(g, choice, 11);
    doorkit::NewLines(g.door, 1);
    // With a length of 1 the first character completes the answer, without Enter.
    Ask(g, q.prompt, 1);
    return CheckUnitAnswer(q, g.door.in.LastKey);
}

// Asks one value until an answer is accepted.
std::int16_t AskValue(Gale& g, const WaveQuestion& q, char pressureUnit) {
    // A refused answer brings no message: the screen is cleared and the same prompt appears again.
    for (;;) {
        doorkit::ClearScreen(g.door);
        Ask(g, q.prompt, q.maxLen);
        if (auto v = CheckWaveAnswer(q.value, g.door.in.LastKey, pressureUnit)) return *v;
    }
}

void ShowReport(Gale& g, const WaveValues& v) {
    doorkit::ClearScreen(g.door);
    doorkit::NewLines(g.door, 4);
    Say(g, kWaveReportRule, 8);
    for (const ReportLine& line : WaveReport(v)) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Set anew for each piece but the last, because ShowMsg resets it; the last piece then
            // ends the report line.
            if (i + 1 < line.size()) g.MsgBreak = 0;
            Say(g, line[i].text, line[i].colour);
        }
    }
    Say(g, kWaveReportRule, 8);
    doorkit::NewLines(g.door, 3);
}

}  // namespace

void PredictWaveHeight(Gale& g) {
    WaveInputs in;
    // The two arrays run in parallel: the answer to questions[i] is stored through units[i], so
    // they must keep the same order.
    char* const units[] = {&in.distanceUnit, &in.pressureUnit, &in.speedUnit};
    const UnitQuestion* const questions[] = {&kDistanceUnits, &kPressureUnits, &kSpeedUnits};
    for (int i = 0; i < 3; ++i) {
        const auto unit = AskUnit(g, *questions[i], i == 0);
        // One wrong unit letter ends the feature, whereas a wrong value is asked again.
        if (!unit) {
            Say(g, kPleaseReadInstructions, 12);
            doorkit::PressEnter(g.door);
            return;
        }
        *units[i] = *unit;
    }

    for (const WaveQuestion& q : kWaveQuestions) {
        // The pressure unit is already known here, and the limit for the central pressure depends
        // on it.
        const std::int16_t v = AskValue(g, q, in.pressureUnit);
        switch (q.value) {
            case WaveValue::kRadius: in.R = v; break;
            case WaveValue::kPressure: in.P = v; break;
            case WaveValue::kForwardSpeed: in.VF = v; break;
            case WaveValue::kLatitude: in.LAT = v; break;
        }
    }

    const WaveResult result = PredictWaves(in);
    // Both kinds of failure get the same text, so the failure field is not looked at.
    if (!result.values) {
        doorkit::ClearScreen(g.door);
        doorkit::NewLines(g.door, 4);
        Say(g, kWaveOutsideEquations, 12);
        doorkit::NewLines(g.door, 3);
    } else {
        ShowReport(g, *result.values);
    }
    doorkit::PressEnter(g.door);
}

}  // namespace galeview::app::waves
