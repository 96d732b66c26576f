// The alert ladder, the alert screen's fields and the legend: what the alert
// screen prints, as data the screen code walks.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/storms/storm.h"

namespace galeview::app::storms {

inline constexpr std::string_view kAlertGreen = "GREEN";
inline constexpr std::string_view kAlertStandBy = "STAND BY";
inline constexpr std::string_view kAlertTropicalWatch = "Tropical Watch";
inline constexpr std::string_view kAlertHurricaneWatch = "Hurricane Watch";
inline constexpr std::string_view kAlertTropicalWarning = "Tropical Warning";
inline constexpr std::string_view kAlertHurricaneWarning = "Hurricane Warning";
inline constexpr std::string_view kAlertSeekShelter = "SEEK SHELTER";

// One rung: distances d with above < d <= upTo (miles), for the storm class
// named (empty: any class). The first rung that matches gives the level.
// Every distance and class meets a rung, so no level of an earlier storm
// can survive on the screen; at the old boundaries (500, 350, 250, 125) and
// for weak storms between 125 and 350 miles the more cautious neighbour wins.
struct AlertRung {
    float above;
    float upTo;
    std::string_view stormClass;
    std::string_view level;
};
extern const std::array<AlertRung, 8> kAlertLadder;

std::string_view AlertLevelFor(float distance, std::string_view stormClass);

// The six fields written into menug.ans, each in colour 0 on 4 at a fixed place.
struct ScreenText {
    int row;
    int col;
    std::string text;
};
inline constexpr int kAlertFieldFg = 0;
inline constexpr int kAlertFieldBg = 4;
// Class, name, distance, relative position, bearing angle, alert level.
std::array<ScreenText, 6> AlertFields(const TrackedStorm& storm);

// Where the alert screen's one-key answer waits.
inline constexpr int kAlertAnswerRow = 19;
inline constexpr int kAlertAnswerCol = 6;

enum class AlertChoice { kLegendAndMap, kTrack, kMainMenu };
// "2" the projected track, "3" the main menu, anything else (Enter alone and
// the time-out answer included) the legend and map.
AlertChoice AlertChoiceFor(std::string_view answer);

// The legend lines (colour 8 on 4, each with a line break), each ending in
// the symbol it explains.
extern const std::array<std::string, 5> kLegendLines;
inline constexpr int kLegendFg = 8;
inline constexpr int kLegendBg = 4;

}  // namespace galeview::app::storms
