// Menu item G on the fake platform: the unit questions and their refusal,
// the value questions with their limits, and the report as the caller sees it.
#include <gtest/gtest.h>

#include <string>

#include "app/gale.h"
#include "app/tools_test_util.h"
#include "app/waves/wave.h"
#include "app/waves/wave_screen.h"
#include "support/caller_terminal.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::CallerTerminal;
using galeview::testing::CountOf;
using galeview::testing::FakePlatform;
using galeview::testing::PlainText;

namespace {

// Runs the feature with the caller's keys (and the Enter of the last pause,
// or with thenEnter that Enter at second 5, well after an answer that
// completed by itself); returns what the caller was sent.
std::string RunWave(FakePlatform& fp, const std::string& keys, bool thenEnter = false) {
    fp.door.in.ArrowKeys = 1;  // as the main menu leaves it
    fp.line.type(keys, 1000);
    if (thenEnter) fp.line.type("\r", 5000);
    app::Gale g{fp.door};
    app::waves::PredictWaveHeight(g);
    return fp.line.sent();
}

}  // namespace

TEST(WaveScreen, FirstWorkedExampleReportAsTheCallerSeesIt) {
    FakePlatform fp;
    // Lower-case units; the forward speed completes at two characters.
    const std::string sent = RunWave(fp, "nin20\r28\r1025\r\r");
    CallerTerminal term;
    term.feed(sent);
    const std::string rule(79, '\xC4');
    const char* rows[] = {
        "RADIUS TO MAXIMUM WINDSPEED =  20 NAUTICAL MILES =  23 STATUTE MILES =  37 KM",
        "CENTRAL PRESSURE            =  28 IN HG =  948.189 MB",
        // row 7 is 82 characters long: its end wraps onto the next row
        "FORWARD SPEED OF HURRICANE  =   10 KN =  11.508 MPH =  18.52 KM/HR =   5.144 M/",
        "SEC",
        "LATITUDE OF HURRICANE CENTER (DEGREES) =  25",
        "MAX GRADIENT WINDSPEED      =  90 KN =  103 MPH =  166 KM/HR =  46 M/SEC",
        "EST MAX SUSTAINED WINDSPEED =  83 KN =  95 MPH =  153 KM/HR =  42 M/SEC",
        "ESTIMATED SIGNIFICANT WAVE HEIGHT AT RADIUS        =  30 FT =  9 M",
        "ESTIMATED SIGNIFICANT WAVE PERIOD AT RADIUS        =   12 SECONDS",
    };
    EXPECT_EQ(term.rowText(5).substr(0, 79), rule) << term.dump();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(term.rowText(6 + i).substr(0, std::string(rows[i]).size()), rows[i]) << term.dump();
    // The wrapped row is written over by the latitude line that follows it
    // (the door's cursor did not move with the wrap), so the text order is
    // checked on what was sent.
    const std::string plain = PlainText(sent);
    EXPECT_NE(plain.find("FORWARD SPEED OF HURRICANE  =   10 KN =  11.508 MPH =  18.52 KM/HR =   5.144 M/SEC\r\n"),
              std::string::npos);
    for (int i = 4; i < 9; ++i) EXPECT_NE(plain.find(std::string(rows[i]) + "\r\n"), std::string::npos) << rows[i];
    EXPECT_EQ(CountOf(plain, rule), 2u);
    // Labels in cyan, values in light red, the rules in dark grey.
    EXPECT_EQ(term.cell(6, 1).fg, 3);
    EXPECT_EQ(term.cell(6, 32).fg, 12);  // the 20
    EXPECT_EQ(term.cell(6, 34).fg, 3);
    EXPECT_EQ(term.cell(6, 52).fg, 12);  // the 23
    EXPECT_EQ(term.cell(5, 1).fg, 8);
    // The Enter pause ends the feature.
    EXPECT_NE(plain.rfind("Press"), std::string::npos);
    EXPECT_GT(plain.rfind("Press"), plain.rfind(rule));
}

TEST(WaveScreen, OtherWorkedExamplesAndLimits) {
    struct Case {
        const char* name;
        const char* keys;
        std::vector<std::string> shown;  // texts of the report
        const char* repeated;            // a prompt asked more than once, or ""
        std::size_t times;
    } cases[] = {
        {"km, millibars, km/h with the caller's capitals", "KMK50\r960\r2030\r\r",
         {" 27 NAUTICAL MILES", "CENTRAL PRESSURE            =  28 IN HG =  948.189 MB", "=   11 KN",
          "MAX GRADIENT WINDSPEED      =  90 KN", "EST MAX SUSTAINED WINDSPEED =  83 KN", "RADIUS        =  35 FT",
          "=   13 SECONDS"},
         "", 0},
        {"third example", "nin30\r27\r1535\r\r",
         {"MAX GRADIENT WINDSPEED      =  110 KN", "EST MAX SUSTAINED WINDSPEED =  103 KN", "RADIUS        =  53 FT",
          "=   16 SECONDS"},
         "", 0},
        {"28.5 inches is held as 28 after 29.5 is refused", "nin20\r29.5\r28.5\r1025\r\r",
         {"CENTRAL PRESSURE            =  28 IN"}, "Central Pressure (", 2},
        {"1013 mb refused, 1012 taken", "nmn20\r1013\r1012\r2025\r\r", {}, "Central Pressure (", 2},
        {"a radius of 0 and Enter alone are asked again", "nin0\r\r20\r28\r1025\r\r",
         {"RADIUS TO MAXIMUM WINDSPEED =  20"}, "Radius to Maximum WindSpeed: ", 3},
        {"an answer beyond 16 bits is asked again", "nin20\r28\r10999999\r25\r\r",
         {"LATITUDE OF HURRICANE CENTER (DEGREES) =  25"}, "Latitude of Hurricane Center", 2},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        const std::string plain = PlainText(RunWave(fp, c.keys));
        for (const auto& s : c.shown) EXPECT_NE(plain.find(s), std::string::npos) << c.name << ": " << s;
        if (*c.repeated) {
            EXPECT_EQ(CountOf(plain, c.repeated), c.times) << c.name;
        }
        EXPECT_NE(plain.find("ESTIMATED SIGNIFICANT WAVE PERIOD"), std::string::npos) << c.name;
    }
}

// "12" completes the forward speed; the Enter typed after it out of habit
// must not answer the latitude with an empty line.
TEST(WaveScreen, EnterAfterTheForwardSpeedLeavesTheLatitudeWaiting) {
    FakePlatform fp;
    fp.line.dropCarrier(60'000);
    CallerTerminal term;
    EXPECT_THROW(RunWave(fp, "nin20\r28\r12\r"), doorkit::SessionEnd);
    term.feed(fp.line.sent());
    EXPECT_EQ(term.rowText(19).substr(5, 39), "Latitude of Hurricane Center (DEGREES) ") << term.dump();
    const std::string plain = PlainText(fp.line.sent());
    EXPECT_EQ(CountOf(plain, "Latitude of Hurricane Center"), 1u);
    EXPECT_EQ(plain.find("LATITUDE OF HURRICANE CENTER"), std::string::npos);
}

TEST(WaveScreen, OneMillibarShortOfTheLimitLeavesNoSustainedWind) {
    FakePlatform fp;
    // 1012 mb is 30 inches once converted: no pressure deficit, and with no
    // forward speed no sustained wind to divide by.
    const std::string plain = PlainText(RunWave(fp, "nmn20\r1012\r0\r25\r\r"));
    EXPECT_EQ(plain.find("WAVE HEIGHT"), std::string::npos);
    EXPECT_NE(plain.find(app::waves::kWaveOutsideEquations), std::string::npos);
    EXPECT_NE(plain.rfind("Press"), std::string::npos);
}

TEST(WaveScreen, ResultsBeyondSixteenBitsAreNotShown) {
    FakePlatform fp;
    CallerTerminal term;
    // A deficit of 28 inches over 200 miles: e to the 56th.
    term.feed(RunWave(fp, "nin200\r1\r0\r0\r\r"));
    std::string screen;
    for (int r = 1; r <= 23; ++r) screen += term.rowText(r) + "\n";
    EXPECT_NE(screen.find(app::waves::kWaveOutsideEquations), std::string::npos) << term.dump();
    EXPECT_EQ(term.cell(5, 2).fg, 12) << term.dump();
    EXPECT_EQ(screen.find("WAVE HEIGHT"), std::string::npos);
}

TEST(WaveScreen, UnitAnswersOtherThanTheLettersAreRefused) {
    struct Case { const char* name; const char* keys; int questionsAsked; } cases[] = {
        {"distance X", "x", 1},
        {"pressure N", "nn", 2},
        {"speed S", "nis", 3},
        {"a digit", "1", 1},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        const std::string plain = PlainText(RunWave(fp, c.keys, true));
        EXPECT_EQ(CountOf(plain, "Which "), static_cast<std::size_t>(c.questionsAsked)) << c.name;
        const auto refusal = plain.find(app::waves::kPleaseReadInstructions);
        ASSERT_NE(refusal, std::string::npos) << c.name;
        EXPECT_NE(plain.find("Press", refusal), std::string::npos) << c.name;
        EXPECT_EQ(plain.find("Radius to Maximum WindSpeed: "), std::string::npos) << c.name;
    }
    // No answer within 200 seconds is refused the same way.
    FakePlatform fp;
    app::Gale g{fp.door};
    fp.line.type("\r", 300'000);
    app::waves::PredictWaveHeight(g);
    EXPECT_NE(PlainText(fp.line.sent()).find(app::waves::kPleaseReadInstructions), std::string::npos);
}

TEST(WaveScreen, QuestionsStandAtRowNineteen) {
    FakePlatform fp;
    CallerTerminal term;
    fp.line.type("n", 1000);
    fp.line.dropCarrier(5000);  // ends the feature at the pressure question
    app::Gale g{fp.door};
    EXPECT_THROW(app::waves::PredictWaveHeight(g), doorkit::SessionEnd);
    term.feed(fp.line.sent());
    EXPECT_EQ(term.rowText(1).substr(0, 14), "PRESSURE UNITS") << term.dump();
    EXPECT_EQ(term.rowText(19).substr(5, 21), "Which Pressure Unit: ") << term.dump();
    EXPECT_EQ(term.cell(19, 6).fg, 14);
}
