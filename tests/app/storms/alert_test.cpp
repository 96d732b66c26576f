// The alert ladder, the alert screen's fields and the legend.
#include <gtest/gtest.h>

#include "app/storms/alert.h"

using namespace galeview::app::storms;

// Each limit belongs to the nearer, more severe side: 500 already gives stand-by while 500.01 is
// green, and 125 gives shelter while 125.01 does not. Between those two limits only the storm and
// hurricane columns change, to a watch by 350 and a warning by 250; waves and depressions stay at
// stand-by.
TEST(AlertLadder, EveryDistanceAndClassGetsALevel) {
    const std::string_view W = kTropicalWave, D = kTropicalDepression, S = kTropicalStorm, H = kHurricane;
    struct Case { float d; std::string_view wave, depression, storm, hurricane; } cases[] = {
        {600, kAlertGreen, kAlertGreen, kAlertGreen, kAlertGreen},
        {500.01f, kAlertGreen, kAlertGreen, kAlertGreen, kAlertGreen},
        {500, kAlertStandBy, kAlertStandBy, kAlertStandBy, kAlertStandBy},
        {400, kAlertStandBy, kAlertStandBy, kAlertStandBy, kAlertStandBy},
        {350, kAlertStandBy, kAlertStandBy, kAlertTropicalWatch, kAlertHurricaneWatch},
        {300, kAlertStandBy, kAlertStandBy, kAlertTropicalWatch, kAlertHurricaneWatch},
        {250, kAlertStandBy, kAlertStandBy, kAlertTropicalWarning, kAlertHurricaneWarning},
        {200, kAlertStandBy, kAlertStandBy, kAlertTropicalWarning, kAlertHurricaneWarning},
        {125.01f, kAlertStandBy, kAlertStandBy, kAlertTropicalWarning, kAlertHurricaneWarning},
        {125, kAlertSeekShelter, kAlertSeekShelter, kAlertSeekShelter, kAlertSeekShelter},
        {100, kAlertSeekShelter, kAlertSeekShelter, kAlertSeekShelter, kAlertSeekShelter},
        {0, kAlertSeekShelter, kAlertSeekShelter, kAlertSeekShelter, kAlertSeekShelter},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AlertLevelFor(c.d, W), c.wave) << c.d;
        EXPECT_EQ(AlertLevelFor(c.d, D), c.depression) << c.d;
        EXPECT_EQ(AlertLevelFor(c.d, S), c.storm) << c.d;
        EXPECT_EQ(AlertLevelFor(c.d, H), c.hurricane) << c.d;
    }
    // A storm entry left before its wind speed has no class; it still gets a level.
    EXPECT_EQ(AlertLevelFor(300, ""), kAlertStandBy);
    // At 125 or nearer the class makes no difference, so a storm without one still gets the
    // shelter level.
    EXPECT_EQ(AlertLevelFor(0, ""), kAlertSeekShelter);
}

TEST(AlertScreen, FieldsAndChoices) {
    TrackedStorm s;
    s.StormClass = std::string(kHurricane);
    s.StormName = "Bob";
    s.Distance = 743.7716f;
    s.RelativePosition = std::string(kSouthOfEast);
    s.BearingAngle = 90;
    s.AlertLevel = std::string(kAlertGreen);
    const auto f = AlertFields(s);
    // Rows stand in the order AlertFields returns its fields, since the loop pairs them by index.
    // Numbers that are not negative carry a leading blank, so 90 is expected as " 90".
    struct Want { int row, col; const char* text; } want[] = {
        {4, 51, "Hurricane"}, {8, 51, "Bob"}, {12, 51, " 743.7716"},
        {16, 51, "South Of East"}, {8, 4, " 90"}, {8, 27, "GREEN"},
    };
    for (std::size_t i = 0; i < f.size(); ++i) {
        EXPECT_EQ(f[i].row, want[i].row) << i;
        EXPECT_EQ(f[i].col, want[i].col) << i;
        EXPECT_EQ(f[i].text, want[i].text) << i;
    }
    // Index 2 is the distance; an untouched storm shows zero with the blank and no decimals.
    EXPECT_EQ(AlertFields(TrackedStorm{})[2].text, " 0");

    EXPECT_EQ(AlertChoiceFor("2"), AlertChoice::kTrack);
    EXPECT_EQ(AlertChoiceFor("3"), AlertChoice::kMainMenu);
    // The whole answer has to match: "22" begins with a 2 yet falls back to the legend and map, as
    // does empty input.
    for (const char* other : {"1", "4", "", "-1", "Q", "22"})
        EXPECT_EQ(AlertChoiceFor(other), AlertChoice::kLegendAndMap) << other;
}

TEST(AlertScreen, LegendEndsInTheMapSymbols) {
    // Without the cast, a symbol above 127 would turn negative where char is signed and fail to
    // match.
    for (std::size_t i = 0; i < kStormClasses.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(kLegendLines[i].back()), kStormClasses[i].symbol) << i;
    EXPECT_EQ(kLegendLines[3], " Hurricane represented by a   \x15");
    EXPECT_EQ(kLegendLines[4].back(), 'X');
}
