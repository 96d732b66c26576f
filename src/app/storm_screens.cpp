/*
 * Takes a storm entry from the caller question by question and then shows what follows from it.
 * TrackHurricane stores the answers in g.storm, and only an entry carried through to the direction
 * goes on to AlertScreen. AlertScreen draws from g.storm, then loops through the legend, the map
 * and the projected track until the caller leaves. Answers arrive in g.door.in.LastKey, which the
 * next input replaces, so they are used right after the call that read them.
 */
#include "app/storm_screens.h"

#include <string>

#include "app/alert.h"
#include "app/storm.h"
#include "app/text_helpers.h"
#include "doorkit/file_display.h"
#include "doorkit/input.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"

namespace galeview::app {

namespace {

constexpr std::string_view kAlertScreenFile = "menug.ans";

// Colours of the entry's texts: introduction and direction menu, hints and
// the direction title, prompts.
constexpr int kIntroColour = 3;
constexpr int kHintColour = 11;
constexpr int kPromptColour = 14;

void clearTo(Gale& g, int background) {
    int colour = background;
    doorkit::ClearScreen(g.door, colour);
}

// The text travels through g.MsgText, shared state that ShowMsg works from, so whatever MsgText
// held before is lost.
void say(Gale& g, std::string_view text, int colour) {
    g.MsgText = std::string(text);
    ShowMsg(g, colour);
}

// A prompt leaves the cursor on its line for the answer.
void prompt(Gale& g, std::string_view text) {
    // Has to be set before say(), which shows the message at once.
    g.MsgBreak = 0;
    say(g, text, kPromptColour);
}

// Asks one position question until it is answered in range; false when the
// caller pressed Enter alone.
bool askPosition(Gale& g, const PositionQuestion& q, float& value) {
    for (;;) {
        // Questions without clearsFirst are written below what is already on the screen, also when
        // they are asked again after a refused answer.
        if (q.clearsFirst) clearTo(g, 0);
        say(g, q.hint1, kHintColour);
        say(g, q.hint2, kHintColour);
        prompt(g, q.prompt);
        AskAnswer(g);
        // A verdict that is neither of the two tested below falls through to the loop, which
        // repeats the hints along with the prompt.
        const PositionAnswer a = CheckPositionAnswer(q, g.door.in.LastKey);
        if (a.verdict == AnswerVerdict::kBackToMenu) return false;
        if (a.verdict == AnswerVerdict::kAccepted) {
            // value refers to a field of g.storm. It is written only here, so a refused answer or
            // Enter alone leaves the earlier number in place.
            value = a.value;
            return true;
        }
    }
}

// The direction menu and its two-key answer, asked again (menu and all)
// until the answer is one of the sixteen keys; false on Enter alone.
bool askDirection(Gale& g) {
    for (;;) {
        clearTo(g, 0);
        say(g, kDirectionTitle, kHintColour);
        doorkit::NewLines(g.door, 2);
        for (const auto& row : kDirections) say(g, row.menuLine, kIntroColour);
        doorkit::InputField(g.door, {.maxLen = 2,
                                     .timeout = 180,
                                     .echoFg = 8,
                                     .echoBg = 4,
                                     .autoReturn = 1,
                                     .prompt = " ",
                                     .promptFg = 0,
                                     .promptBg = 0,
                                     .promptRow = 0,
                                     .promptCol = 0,
                                     .echo = 1});
        const DirectionAnswer a = CheckDirectionAnswer(g.door.in.LastKey);
        if (a.verdict == AnswerVerdict::kBackToMenu) return false;
        if (a.verdict == AnswerVerdict::kAccepted) {
            // What is stored is the point the check returned, not the keys as typed.
            g.storm.CompassPoint = std::string(a.compassPoint);
            return true;
        }
    }
}

}  // namespace

void TrackHurricane(Gale& g) {
    TrackedStorm& s = g.storm;
    clearTo(g, 0);
    for (std::string_view line : kEntryIntro) say(g, line, kIntroColour);
    doorkit::NewLines(g.door, 4);

    // Each field is stored as soon as it is answered, so an entry left early
    // keeps what it had filled.
    if (!askPosition(g, kPositionQuestions[0], s.CallerLongitude)) return;
    if (!askPosition(g, kPositionQuestions[1], s.CallerLatitude)) return;
    // A cell needs both co-ordinates, so it is worked out only after the second answer; the
    // storm's cell below follows the same order.
    s.CallerCell = MapCellOf(s.CallerLongitude, s.CallerLatitude);
    if (!askPosition(g, kPositionQuestions[2], s.StormLongitude)) return;
    if (!askPosition(g, kPositionQuestions[3], s.StormLatitude)) return;
    s.StormCell = MapCellOf(s.StormLongitude, s.StormLatitude);

    clearTo(g, 0);
    prompt(g, kNamePrompt);
    AskAnswer(g);
    // Unlike the positions and the direction, the name and the wind are asked once: no answer here
    // repeats the question or leaves the entry.
    s.StormName = g.door.in.LastKey;

    clearTo(g, 0);
    prompt(g, kWindPrompt);
    AskAnswer(g);
    s.WindSpeed = WindSpeedFromAnswer(g.door.in.LastKey);
    // The class is derived from the wind speed just stored, so these two lines keep their order.
    s.StormClass = std::string(StormClassOf(s.WindSpeed));

    if (!askDirection(g)) return;

    // Must come before AlertScreen, which reads the distance, relative position and bearing from
    // the storm and computes none of them itself.
    ClassifyAndLocate(s);
    AlertScreen(g);
}

void AlertScreen(Gale& g) {
    auto& d = g.door;
    for (;;) {
        // Worked out on each pass and before AlertFields, which copies AlertLevel from the storm.
        // A distance of 300 with class kHurricane gives "Hurricane Watch".
        g.storm.AlertLevel = std::string(AlertLevelFor(g.storm.Distance, g.storm.StormClass));
        clearTo(g, 0);
        // The picture goes first because the fields are then printed over it at fixed rows and
        // columns.
        doorkit::ShowFilePaged(d, kAlertScreenFile, 0, 0);
        for (const ScreenText& f : AlertFields(g.storm))
            doorkit::PrintMarkup(d, std::string_view{f.text},
                                 {.fg = kAlertFieldFg, .bg = kAlertFieldBg, .row = f.row, .col = f.col});
        doorkit::InputField(d, {.maxLen = 1,
                                .timeout = 200,
                                .echoFg = 0,
                                .echoBg = 4,
                                .autoReturn = 1,
                                .prompt = "",
                                .promptRow = kAlertAnswerRow,
                                .promptCol = kAlertAnswerCol,
                                .echo = 1});
        switch (AlertChoiceFor(d.in.LastKey)) {
            case AlertChoice::kTrack:
                // Without a projection to show, the alert screen ends too and control goes back to
                // its caller; otherwise it is drawn afresh.
                if (!ShowTrackProjection(g)) return;
                break;
            case AlertChoice::kMainMenu:
                return;
            case AlertChoice::kLegendAndMap:
                LegendAndMap(g);
                break;
        }
    }
}

void LegendAndMap(Gale& g) {
    auto& d = g.door;
    clearTo(g, 4);
    doorkit::NewLines(d, 3);
    for (const std::string& line : kLegendLines)
        doorkit::PrintMarkup(d, std::string_view{line}, {.fg = kLegendFg, .bg = kLegendBg, .newline = 1});
    doorkit::PressEnter(d);

    ShowMapScreen(g);
    // The marks are placed by row and column on the map, so the map has to be on the screen
    // already.
    PrintMarks(g, PlainMapMarks(g.storm));
    doorkit::PressEnter(d);
}

bool ShowTrackProjection(Gale& g) {
    // Computed before the screen is touched: when there is no projection, the function returns
    // false with the alert screen still showing.
    const auto marks = TrackProjection(g.storm);
    if (!marks) return false;
    ShowMapScreen(g);
    PrintMarks(g, *marks);
    doorkit::PressEnter(g.door);
    return true;
}

void ShowMapScreen(Gale& g) {
    clearTo(g, 0);
    doorkit::ShowFile(g.door, kMapScreenFile, 0, 0);
}

void PrintMarks(Gale& g, const std::vector<MapMark>& marks) {
    // Marks are printed in list order, so of two at the same place the later one stays visible.
    for (const MapMark& m : marks)
        doorkit::PrintMarkup(g.door, std::string_view{m.text},
                             {.fg = m.fg,
                              .bg = m.bg,
                              .blink = m.blink ? 1 : 0,
                              .bell = m.bell ? 1 : 0,
                              .row = m.row,
                              .col = m.col});
}

}  // namespace galeview::app
