/*
 * Supplies the alert screen's decisions: the level comes from the first matching rung of a ladder,
 * and one key picks the next screen. AlertFields copies AlertLevel as stored, so AlertLevelFor's
 * result must be put into the storm first.
 */
#include "app/storms/alert.h"

#include <limits>

#include "base/numbers.h"

namespace galeview::app::storms {

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
}

// Order matters: the any-class rung from 125 to 350 stands below the classed ones, or it would
// hide them. At 200 miles kHurricane gives "Hurricane Warning", while a wave drops through to
// "STAND BY".
const std::array<AlertRung, 8> kAlertLadder = {{
    {500, kInf, {}, kAlertGreen},
    {350, 500, {}, kAlertStandBy},
    {250, 350, kTropicalStorm, kAlertTropicalWatch},
    {250, 350, kHurricane, kAlertHurricaneWatch},
    {125, 250, kTropicalStorm, kAlertTropicalWarning},
    {125, 250, kHurricane, kAlertHurricaneWarning},
    {125, 350, {}, kAlertStandBy},  // waves, depressions and storms without a class
    {-kInf, 125, {}, kAlertSeekShelter},
}};

std::string_view AlertLevelFor(float distance, std::string_view stormClass) {
    for (const auto& rung : kAlertLadder) {
        // The lower bound is excluded and the upper included, so exactly 500 misses the first rung
        // and gives "STAND BY".
        if (!(distance > rung.above && distance <= rung.upTo)) continue;
        if (!rung.stormClass.empty() && rung.stormClass != stormClass) continue;
        return rung.level;
    }
    return kAlertSeekShelter;  // only a distance that is not a number gets here
}

std::array<ScreenText, 6> AlertFields(const TrackedStorm& storm) {
    return {{
        {4, 51, storm.StormClass},
        {8, 51, storm.StormName},
        {12, 51, base::NumberText(storm.Distance)},
        {16, 51, storm.RelativePosition},
        {8, 4, base::NumberText(storm.BearingAngle)},
        {8, 27, storm.AlertLevel},
    }};
}

AlertChoice AlertChoiceFor(std::string_view answer) {
    if (answer == "2") return AlertChoice::kTrack;
    if (answer == "3") return AlertChoice::kMainMenu;
    return AlertChoice::kLegendAndMap;
}

// The last bytes are the code page 437 map symbols of the four classes.
const std::array<std::string, 5> kLegendLines = {
    " Tropical Wave represented by a  \xF0",
    " Tropical Depression represented by a  \xE9",
    " Tropical Storm represented by a  \x0F",
    " Hurricane represented by a   \x15",
    " YOUR City represented by a  X",
};

}  // namespace galeview::app::storms
