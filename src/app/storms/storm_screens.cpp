#include "app/storms/storm_screens.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/cities/city_search.h"
#include "app/storms/alert.h"
#include "app/storms/forecast.h"
#include "app/storms/live_map.h"
#include "app/storms/storm.h"
#include "app/text_helpers.h"
#include "base/numbers.h"
#include "base/text.h"
#include "doorkit/file_display.h"
#include "doorkit/input.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"

namespace galeview::app::storms {

namespace {

constexpr std::string_view kAlertScreenFile = "menug.ans";
// The live storm's block for the caller's place: rows 2 to 5 left of the
// storm's box, where the screen tells of a storm entered; the note on the
// alert scale under the scale's lines.
constexpr int kPlaceBlockRow = 2, kPlaceBlockRows = 4;
constexpr int kAlertNoteRow = 23;

// Colours of the entry's texts: introduction and direction menu, hints and
// the direction title, prompts.
constexpr int kIntroColour = 3;
constexpr int kHintColour = 11;
constexpr int kPromptColour = 14;

void clearTo(Gale& g, int background) {
    int colour = background;
    doorkit::ClearScreen(g.door, colour);
}

void say(Gale& g, std::string_view text, int colour) {
    g.MsgText = std::string(text);
    ShowMsg(g, colour);
}

// A prompt leaves the cursor on its line for the answer.
void prompt(Gale& g, std::string_view text) {
    g.MsgBreak = 0;
    say(g, text, kPromptColour);
}

// Asks one position question until it is answered in range; false when the
// caller pressed Enter alone.
bool askPosition(Gale& g, const PositionQuestion& q, float& value) {
    for (;;) {
        if (q.clearsFirst) clearTo(g, 0);
        say(g, q.hint1, kHintColour);
        say(g, q.hint2, kHintColour);
        prompt(g, q.prompt);
        AskAnswer(g);
        const PositionAnswer a = CheckPositionAnswer(q, g.door.in.LastKey);
        if (a.verdict == AnswerVerdict::kBackToMenu) return false;
        if (a.verdict == AnswerVerdict::kAccepted) {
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
            g.storm.CompassPoint = std::string(a.compassPoint);
            return true;
        }
    }
}

// A yes-or-no answer: one key, which completes by itself.
bool askYes(Gale& g, std::string_view question) {
    prompt(g, question);
    doorkit::InputField(g.door, {.maxLen = 1,
                                 .timeout = 180,
                                 .echoFg = 0,
                                 .echoBg = 4,
                                 .autoReturn = 1,
                                 .prompt = " ",
                                 .promptFg = 0,
                                 .promptBg = 0,
                                 .echo = 1});
    return base::Upper(g.door.in.LastKey) == "Y";
}

// What the caller took of the offers.
struct LiveAnswers {
    std::optional<LiveStorm> storm;
    std::string title;  // the storm's map title
    std::optional<cities::CityRecord> city;
};

// The offers: each active storm whose present position is on the map, one
// question each until one is taken, then the drop file's city. Nothing at
// all is shown when there is nothing to offer.
LiveAnswers offerLive(Gale& g) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    LiveAnswers taken;
    std::vector<LiveStorm> storms;
    const std::optional<LiveData>& data = g.live.read(dir);
    const Freshness fresh = data ? FreshnessAt(*data, g.door.sys.clock.utcSeconds()) : Freshness::kRemoved;
    if (data && fresh != Freshness::kRemoved) {
        for (const LiveStorm& st : data->storms)
            if (!st.observed.empty() && OnMap(st.observed.back())) storms.push_back(st);
    }
    const std::optional<cities::CityRecord> city = cities::CityOfCaller(dir, g.door.session.City);
    if (storms.empty() && !city) return taken;

    // The entry's first text is printed as it would be without the offers:
    // the one-print line-break flag is left as the offers found it.
    const int msgBreak = g.MsgBreak;
    clearTo(g, 0);
    if (!storms.empty()) {
        if (fresh == Freshness::kStale) say(g, " Active storms from the hurricane center, " + NotUpdatedSince(*data) + ":", 12);
        else say(g, " Active storms from the hurricane center, updated " + UtcText(data->updated) + ":", kHintColour);
        doorkit::NewLines(g.door, 1);
    }
    const std::int64_t now = g.door.sys.clock.utcSeconds();
    for (const LiveStorm& st : storms) {
        if (askYes(g, " " + StormOffer(st, now))) {
            taken.storm = st;
            taken.title = ShownTitle(st, *data, now);
            break;
        }
    }
    if (city && askYes(g, " " + CityOffer(*city))) taken.city = city;
    g.MsgBreak = msgBreak;
    return taken;
}

// The storm's fields from a live storm, each through the reading a typed
// answer gets, so the numbers are those the same answers give.
void fillFromLive(TrackedStorm& s, const LiveStorm& live) {
    const LivePosition& now = live.observed.back();
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", WestDegrees(now));
    s.StormLongitude = CheckPositionAnswer(kPositionQuestions[2], text).value;
    std::snprintf(text, sizeof text, "%.1f", NorthDegrees(now));
    s.StormLatitude = CheckPositionAnswer(kPositionQuestions[3], text).value;
    s.StormCell = MapCellOf(s.StormLongitude, s.StormLatitude);
    s.StormName = NameOrId(live);
    s.WindSpeed = WindSpeedFromAnswer(std::to_string(MilesPerHour(now.windKnots)));
    s.StormClass = std::string(StormClassOf(s.WindSpeed));
    const auto motion = MotionOf(live);
    s.CompassPoint = motion ? std::string(motion->compassPoint) : std::string();
}

// A live storm's alert fields in its own words: where it lies by the
// compass point of its bearing, and a storm that is no longer tropical
// named as the hurricane center names it (its wind would make a 35 mph
// post-tropical cyclone a "Tropical Depression"). The alert rung still
// goes by the wind.
void nameAsLive(TrackedStorm& s, const LiveStorm& live) {
    s.RelativePosition = std::string(RelativePositionByBearing(s.CallerLongitude, s.CallerLatitude, s.StormLongitude,
                                                               s.StormLatitude, s.BearingAngle));
    const std::string_view words = ClassWords(live);
    if (words == "Post-Tropical Cyclone" || words == "Remnant Low" || words == "Remnants") s.StormClass = words;
}

// A live storm's alert screen: in place of the screen's words about a
// storm entered, what the official forecast says for the caller's place;
// under the alert scale, what that scale is and is not.
void printPlaceForecast(Gale& g) {
    std::error_code ec;
    const ConeTable table = ReadConeTable(std::filesystem::current_path(ec));
    const std::vector<std::string> lines = PlaceForecastLines(
        *g.liveStorm, table, GeoOfWestNorth(g.storm.CallerLongitude, g.storm.CallerLatitude));
    for (int i = 0; i < kPlaceBlockRows; ++i) {
        std::string text = i < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(i)] : std::string();
        text.resize(kPlaceLineWidth, ' ');
        doorkit::PrintMarkup(g.door, std::string_view{text},
                             {.fg = i == 0 ? 15 : 7, .bg = 0, .row = kPlaceBlockRow + i, .col = 2, .markup = 0});
    }
    doorkit::PrintMarkup(g.door, kAlertScaleNote, {.fg = 8, .bg = 0, .row = kAlertNoteRow, .col = 2, .markup = 0});
}

void showForecastTrack(Gale& g, const LiveStorm& storm) {
    auto& d = g.door;
    ShowMapScreen(g);
    PrintLiveTitle(d, g.liveTitle, false);
    PrintMarks(g, ForecastTrackMarks(storm, g.storm.CallerCell));
    const auto straight = StraightPastForecast(storm, g.storm.CallerCell);
    if (!straight) return PauseBesideLegend(g);
    doorkit::PrintMarkup(d, kStraightQuestion, {.fg = 14, .bg = 0, .row = kLegendRow, .col = 1, .markup = 0});
    doorkit::InputField(d, {.maxLen = 1,
                            .timeout = 180,
                            .echoFg = 0,
                            .echoBg = 4,
                            .autoReturn = 1,
                            .prompt = "",
                            .promptRow = kLegendRow,
                            .promptCol = static_cast<int>(kStraightQuestion.size()) + 1,
                            .echo = 1});
    if (base::Upper(d.in.LastKey) != "Y") return;
    PrintMarks(g, *straight);
    PauseBesideLegend(g);
}

}  // namespace

std::string StormOffer(const LiveStorm& storm, std::int64_t now) {
    const LivePosition& fix = storm.observed.back();
    const std::string wind = ", " + std::to_string(MilesPerHour(fix.windKnots)) + " mph, ";
    if (!FixIsStale(storm, now)) return "Track " + base::Upper(StormLabel(storm)) + wind + "now " + PositionText(fix) + "? (Y/N)";
    // An old fix is not where the storm is now: its age is given, and the
    // class words give way when the question would not fit on its line.
    const std::string where = "at " + PositionText(fix) + " " + FixAge(storm, now) + " ago (STALE)? (Y/N)";
    std::string offer = "Track " + base::Upper(StormLabel(storm)) + wind + where;
    if (offer.size() > 78) offer = "Track " + base::Upper(ShortLabel(storm)) + wind + where;
    return offer;
}

std::string CityOffer(const cities::CityRecord& city) {
    return "Use " + base::Trim(city.cityState) + " (" + base::Trim(city.longitude) + "W " +
           base::Trim(city.latitude) + "N)? (Y/N)";
}

void TrackHurricane(Gale& g) {
    TrackedStorm& s = g.storm;
    g.liveStorm.reset();
    const LiveAnswers live = offerLive(g);

    // Each field is stored as soon as it is answered, so an entry left early
    // keeps what it had filled.
    if (live.city) {
        s.CallerLongitude = CheckPositionAnswer(kPositionQuestions[0], live.city->longitude).value;
        s.CallerLatitude = CheckPositionAnswer(kPositionQuestions[1], live.city->latitude).value;
    } else {
        clearTo(g, 0);
        for (std::string_view line : kEntryIntro) say(g, line, kIntroColour);
        doorkit::NewLines(g.door, 4);
        if (!askPosition(g, kPositionQuestions[0], s.CallerLongitude)) return;
        if (!askPosition(g, kPositionQuestions[1], s.CallerLatitude)) return;
    }
    s.CallerCell = MapCellOf(s.CallerLongitude, s.CallerLatitude);

    if (live.storm) {
        fillFromLive(s, *live.storm);
        g.liveStorm = live.storm;
        g.liveTitle = live.title;
        // A storm with one fix and no forecast has no motion yet: the caller says it.
        if (s.CompassPoint.empty() && !askDirection(g)) return;
    } else {
        if (!askPosition(g, kPositionQuestions[2], s.StormLongitude)) return;
        if (!askPosition(g, kPositionQuestions[3], s.StormLatitude)) return;
        s.StormCell = MapCellOf(s.StormLongitude, s.StormLatitude);

        clearTo(g, 0);
        prompt(g, kNamePrompt);
        AskAnswer(g);
        s.StormName = g.door.in.LastKey;

        clearTo(g, 0);
        prompt(g, kWindPrompt);
        AskAnswer(g);
        s.WindSpeed = WindSpeedFromAnswer(g.door.in.LastKey);
        s.StormClass = std::string(StormClassOf(s.WindSpeed));

        if (!askDirection(g)) return;
    }

    ClassifyAndLocate(s);
    if (live.storm) nameAsLive(s, *live.storm);
    AlertScreen(g);
}

void AlertScreen(Gale& g) {
    auto& d = g.door;
    for (;;) {
        // The rung of the wind's class: the class shown may be a live
        // storm's own words.
        g.storm.AlertLevel = std::string(AlertLevelFor(g.storm.Distance, StormClassOf(g.storm.WindSpeed)));
        clearTo(g, 0);
        doorkit::ShowFilePaged(d, kAlertScreenFile, 0, 0);
        for (const ScreenText& f : AlertFields(g.storm))
            doorkit::PrintMarkup(d, std::string_view{f.text},
                                 {.fg = kAlertFieldFg, .bg = kAlertFieldBg, .row = f.row, .col = f.col});
        if (g.liveStorm) printPlaceForecast(g);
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

    // A live storm's map shows its track and forecast about the caller's X.
    if (g.liveStorm) return ShowLiveMap(g, *g.liveStorm, g.liveTitle, g.storm.CallerCell);
    ShowMapScreen(g);
    PrintMarks(g, PlainMapMarks(g.storm));
    doorkit::PressEnter(d);
}

bool ShowTrackProjection(Gale& g) {
    // A live storm with an official forecast: the forecast's own track, and
    // the straight line past it only when the caller asks for it.
    if (g.liveStorm && !MapTrackOf(*g.liveStorm).forecast.empty()) {
        showForecastTrack(g, *g.liveStorm);
        return true;
    }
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
    for (const MapMark& m : marks)
        doorkit::PrintMarkup(g.door, std::string_view{m.text},
                             {.fg = m.fg,
                              .bg = m.bg,
                              .blink = m.blink ? 1 : 0,
                              .bell = m.bell ? 1 : 0,
                              .row = m.row,
                              .col = m.col});
}

}  // namespace galeview::app::storms
