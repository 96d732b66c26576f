/*
 * Turns a live storm into marks on the caller's map screen, a legend under it, a title over it and
 * a page of forecast text. Functions returning MapMark lists compute cells without printing;
 * ShowLiveMap prints them in layers, and that order decides what is seen where cells coincide.
 * MapTrackOf supplies the positions to be marked, while ForecastTrack supplies the time-ordered
 * track that the cone, the joining dots and the course are worked out from. The row kTitleRow
 * belongs to the title, so storm, cone and label marks there are dropped. The cone and the time
 * labels also need the map file replayed into memory, to see which cells are blank.
 */
#include "app/storms/live_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/storms/storm_screens.h"
#include "doorkit/file_display.h"
#include "doorkit/input.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"
#include "platform/files.h"
#include "screen/ansi_device.h"

namespace galeview::app::storms {

namespace {

MapMark MarkAt(const MapCell& c, std::string_view text, int fg, int bg, bool blink) {
    return {c.row, c.col, std::string(text), fg, bg, blink};
}

// "NNE" for "NORTHNORTHEAST": the direction menu lists the points in the
// compass's order.
std::string_view CompassAbbreviation(std::string_view compassPoint) {
    for (std::size_t i = 0; i < kDirections.size(); ++i)
        if (kDirections[i].compassPoint == compassPoint) return kCompassAbbreviations[i];
    // A word not in kDirections gives empty text, and the legend then reads " now", two spaces and
    // the speed. The lookup relies on kCompassAbbreviations having the same order as kDirections.
    return {};
}

// The storm must have at least one fix, since back() on an empty list is undefined. The symbol is
// chosen by miles an hour, not by the knots the fix holds.
std::string PresentSymbol(const LiveStorm& storm) {
    return StormSymbol(static_cast<std::int16_t>(MilesPerHour(storm.observed.back().windKnots)));
}

}  // namespace

// Collects past, forecast, city and present in that order, so the city and the present position
// come last in the list given to PlaceMarks. The city is optional and passes the same title row
// test as the storm's own positions.
std::vector<MapMark> LiveMapMarks(const LiveStorm& storm, const std::optional<MapCell>& city) {
    const MapTrack track = MapTrackOf(storm);
    std::vector<MapMark> marks;
    auto add = [&](const MapCell& c, std::string_view text, int fg, int bg, bool blink) {
        // The title is padded over this row, so a mark here would cut into its text.
        if (c.row != kTitleRow) marks.push_back(MarkAt(c, text, fg, bg, blink));
    };
    for (const LivePosition& p : track.past) add(CellOf(p), kPastMark, kPastFg, kPastBg, true);
    for (const LivePosition& p : track.forecast)
        add(CellOf(p), std::string(1, StrengthMark(p.windKnots, p.level)), kForecastFg, kForecastBg, false);
    if (city) add(*city, kCityMark, kCityFg, kCityBg, false);
    if (track.present) add(CellOf(*track.present), PresentSymbol(storm), kPresentFg, kPresentBg, true);
    PlaceMarks(marks);
    return marks;
}

// Lays the legend out from left to right and leaves out the pieces the map has no marks for, so it
// follows the same MapTrackOf result as LiveMapMarks.
std::vector<MapMark> LiveMapLegend(const LiveStorm& storm, bool withCity) {
    const MapTrack track = MapTrackOf(storm);
    std::vector<MapMark> legend;
    int col = 2;
    // A piece is two marks, the symbol in its map colours and the words in plain grey, after which
    // col moves past both. Size in bytes serves as width because a character takes one byte here:
    // letters "SH" at column 2 put their words at column 4 and move col on by 2 plus the words'
    // length.
    auto piece = [&](std::string_view mark, int fg, int bg, bool blink, const std::string& words) {
        legend.push_back({kLegendRow, static_cast<std::int16_t>(col), std::string(mark), fg, bg, blink});
        const int markWidth = static_cast<int>(mark.size());
        legend.push_back({kLegendRow, static_cast<std::int16_t>(col + markWidth), words, 7, 0, false});
        col += markWidth + static_cast<int>(words.size());
    };
    if (!track.past.empty()) piece(kPastMark, kPastFg, kPastBg, true, " past  ");
    if (track.present) {
        // Where it is heading and how fast, as the entry took it.
        std::string now = " now";
        // Without a motion the piece stays at " now"; with one it reads like " now NNE 12 mph".
        if (const auto m = MotionOf(storm))
            now += " " + std::string(CompassAbbreviation(m->compassPoint)) + " " + std::to_string(m->milesPerHour) + " mph";
        piece(PresentSymbol(storm), kPresentFg, kPresentBg, true, now + "  ");
    }
    if (!track.forecast.empty()) {
        // The forecast's marks, each once, in the order they come.
        std::string letters;
        // Points marked S, S, H, M, H give "SHM", so the legend explains just the letters that are
        // on this storm's map.
        for (const LivePosition& p : track.forecast) {
            const char m = StrengthMark(p.windKnots, p.level);
            if (letters.find(m) == std::string::npos) letters += m;
        }
        piece(letters, kForecastFg, kForecastBg, false, " forecast +" + std::to_string(track.forecastHours) + " h  ");
    }
    if (withCity) piece(kCityMark, kCityFg, kCityBg, false, " you");
    PlaceMarks(legend);
    return legend;
}

// The 1-based column that centres a title in the 71 columns. A title of 41 characters starts at 1
// + 30 / 2 = 16, and one of 40 also at 16, as 31 / 2 rounds down. Longer titles count as 71 and
// start at column 1.
int LiveTitleCol(const std::string& title) {
    const int len = static_cast<int>(std::min(title.size(), kLiveTitleWidth));
    return 1 + (static_cast<int>(kLiveTitleWidth) - len) / 2;
}

// Prints the full 71 columns, blanks included, so nothing of an earlier, longer title stays on
// either side. The cut to kLiveTitleWidth comes first, as the replace below would otherwise make
// the row longer and run into the latitude labels.
void PrintLiveTitle(doorkit::Door& d, const std::string& title, bool bell) {
    const std::string shown = title.substr(0, kLiveTitleWidth);
    std::string row(kLiveTitleWidth, ' ');
    row.replace(static_cast<std::size_t>(LiveTitleCol(shown) - 1), shown.size(), shown);
    doorkit::PrintMarkup(d, std::string_view{row},
                         {.fg = 12, .bg = 0, .bell = bell ? 1 : 0, .row = kTitleRow, .col = 1, .caseChange = 1, .markup = 0});
}

// Draws the forecast as a joined line: dots first, then the forecast points, the city and the
// present position. Cells that have a mark of their own are collected beforehand, so no dot falls
// on them.
std::vector<MapMark> ForecastTrackMarks(const LiveStorm& storm, const MapCell& city) {
    const MapTrack mapTrack = MapTrackOf(storm);
    const std::vector<LivePosition> track = ForecastTrack(storm);
    std::vector<MapMark> marks;
    std::vector<MapCell> taken;  // cells with a mark of their own
    for (const LivePosition& p : mapTrack.forecast) taken.push_back(CellOf(p));
    if (mapTrack.present) taken.push_back(CellOf(*mapTrack.present));
    taken.push_back(city);
    // The dots between the points: the interpolated track, each cell once.
    std::vector<MapCell> dots;
    // Writing the test as i + 1 < size keeps it right for an empty track, where size - 1 would
    // wrap round to a huge number.
    for (std::size_t i = 0; i + 1 < track.size(); ++i) {
        // Samples the inside of a leg at 63 times and leaves out its ends, which are track points.
        // A 12-hour leg of 43200 seconds is sampled every 675 seconds; neighbouring samples often
        // share a cell, hence the search through dots.
        for (int k = 1; k < 64; ++k) {
            const auto at = TrackAt(track, track[i].time + (track[i + 1].time - track[i].time) * k / 64);
            if (!at) continue;
            // Rounded to tenths of a degree, the unit of LivePosition, so that OnMap and CellOf
            // can place a sample just as they place a fix.
            const LivePosition p{0, static_cast<int>(std::lround(at->at.north * 10)),
                                 static_cast<int>(std::lround(at->at.east * 10)), 0, {}};
            if (!OnMap(p)) continue;
            const MapCell c = CellOf(p);
            if (c.row == kTitleRow || std::find(taken.begin(), taken.end(), c) != taken.end() ||
                std::find(dots.begin(), dots.end(), c) != dots.end())
                continue;
            dots.push_back(c);
        }
    }
    for (const MapCell& c : dots) marks.push_back(MarkAt(c, std::string(1, kForecastJoin), kForecastFg, kForecastBg, false));
    for (const LivePosition& p : mapTrack.forecast)
        if (CellOf(p).row != kTitleRow)
            marks.push_back(MarkAt(CellOf(p), std::string(1, StrengthMark(p.windKnots, p.level)), kForecastFg, kForecastBg, false));
    marks.push_back(MarkAt(city, kCityMark, kCityFg, kCityBg, false));
    if (mapTrack.present && CellOf(*mapTrack.present).row != kTitleRow)
        marks.push_back(MarkAt(CellOf(*mapTrack.present), PresentSymbol(storm), kPresentFg, kPresentBg, true));
    PlaceMarks(marks);
    return marks;
}

// Carries the storm straight on from the last forecast point drawn, along the course of its last
// movement. Gives nothing when no point is drawn, the track has fewer than two positions, the
// storm does not move before that point, or no marks are left after trimming.
std::optional<std::vector<MapMark>> StraightPastForecast(const LiveStorm& storm, const MapCell& city) {
    const MapTrack mapTrack = MapTrackOf(storm);
    const std::vector<LivePosition> track = ForecastTrack(storm);
    // The last point drawn (none is drawn on the title row).
    auto drawn = std::find_if(mapTrack.forecast.rbegin(), mapTrack.forecast.rend(),
                              [](const LivePosition& p) { return CellOf(p).row != kTitleRow; });
    if (drawn == mapTrack.forecast.rend() || track.size() < 2) return std::nullopt;
    const LivePosition& last = *drawn;
    // The last leg that moves ends at or before that point.
    const LivePosition* from = nullptr;
    // Keeps the latest earlier position that differs from the last point, since two equal
    // positions give no course. With 25.0N at +24 h and 26.0N at both +36 h and +48 h, the +36 h
    // point is passed over and the course runs from the +24 h one.
    for (std::size_t i = 0; i < track.size() && track[i].time < last.time; ++i)
        if (track[i].latitudeTenths != last.latitudeTenths || track[i].longitudeTenths != last.longitudeTenths)
            from = &track[i];
    if (from == nullptr) return std::nullopt;
    const double course = InitialCourse(GeoOf(*from), GeoOf(last));
    TrackedStorm s;
    s.CallerCell = city;
    s.StormCell = CellOf(last);
    s.WindSpeed = static_cast<std::int16_t>(MilesPerHour(last.windKnots));
    // The course in degrees becomes one of the direction menu's sixteen points, the form
    // TrackProjection takes, so the line follows the nearest point rather than the exact course.
    s.CompassPoint = std::string(kDirections[CompassSector(course)].compassPoint);
    auto marks = TrackProjection(s);
    // Two marks are needed before the erase below, which would otherwise run past the end. Exactly
    // two leave an empty list, which is turned into nothing further down.
    if (!marks || marks->size() < 2) return std::nullopt;
    marks->erase(marks->begin(), marks->begin() + 2);
    std::erase_if(*marks, [](const MapMark& m) { return m.row == kTitleRow; });
    if (marks->empty()) return std::nullopt;
    PlaceMarks(*marks);
    return marks;
}

// Plays the map file through an ANSI device into a screen in memory, sending nothing to the
// caller, so that other functions can ask what a cell holds. Gives nothing when the file is not
// found or cannot be read; the read is bounded at 256 KiB.
std::optional<screen::TextScreen> MapScreenModel(const std::filesystem::path& dir) {
    const auto path = platform::ResolveCaseInsensitive(dir, kMapScreenFile);
    if (!path) return std::nullopt;
    const auto bytes = platform::ReadWholeFile(*path, 256 * 1024);
    if (!bytes) return std::nullopt;
    screen::TextScreen screen;
    screen::AnsiDevice device(screen);
    device.write(*bytes);
    return screen;
}

std::vector<MapMark> ConeMarks(const std::vector<ConeCell>& cells, const screen::TextScreen& map) {
    std::vector<MapMark> marks;
    for (const ConeCell& c : cells) {
        if (c.cell.row == kTitleRow) continue;
        const screen::Cell under = map.cell(c.cell.row, c.cell.col);
        if (under.ch != ' ') continue;  // a coast line, a letter of a label, an island
        // Bits 4 to 6 of the attribute are the background, so 0x17 gives 1, and 0x97 gives 1 too
        // as the top bit is masked off. Keeping it leaves the map's own colour behind the cone
        // glyph.
        const int bg = (under.attr >> 4) & 7;
        marks.push_back({c.cell.row, c.cell.col, std::string(1, c.days4To5 ? kConeFarGlyph : kConeNearGlyph),
                         c.days4To5 ? kConeFarFg : kConeNearFg, bg, false});
    }
    PlaceMarks(marks);
    return marks;
}

// Finds room for a clock label beside each forecast mark, to its right or left on the same row.
// The points are taken soonest first, so an earlier time has first choice of the space. The map
// given is the bare one without the cone, so a label may cover cone cells but not the cells of the
// marks passed in.
std::vector<MapMark> TimeLabels(const LiveStorm& storm, const screen::TextScreen& map,
                                const std::vector<MapMark>& marks) {
    std::vector<MapCell> used;
    // A mark may be several characters wide, so every cell it covers is entered, not just its
    // first.
    for (const MapMark& m : marks)
        for (int i = 0; i < static_cast<int>(m.text.size()); ++i)
            used.push_back({static_cast<std::int16_t>(m.screenRow), static_cast<std::int16_t>(m.screenCol + i)});
    std::vector<MapMark> labels;
    // strict: over blank cells only; else over any cell but a letter or digit of the map's own labels.
    auto fits = [&](int row, int first, int width, bool strict) {
        // Labels stay within columns 1 to 71, the same width as the title, clear of the latitude
        // labels to the right.
        if (row == kTitleRow || first < 1 || first + width - 1 > 71) return false;
        for (int col = first; col < first + width; ++col) {
            const MapCell c{static_cast<std::int16_t>(row), static_cast<std::int16_t>(col)};
            const unsigned char ch = map.cell(row, col).ch;
            const bool text = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
            if ((strict ? ch != ' ' : text) || std::find(used.begin(), used.end(), c) != used.end()) return false;
        }
        return true;
    };
    for (const LivePosition& p : MapTrackOf(storm).forecast) {
        const MapCell at = CellOf(p);
        if (at.row == kTitleRow) continue;
        const std::string text = LocalClockLabel(p.time);
        const int width = static_cast<int>(text.size());
        // The blank between mark and label is kept clear as well, so a label never touches a mark.
        int first = 0;
        // Both sides are tried over blank cells before either is tried over coast lines. For a
        // mark at column 30 and a label 4 wide, the right side tests 31 to 35 and starts the label
        // at 32; the left side tests 25 to 29 and starts it at 25, leaving 29 clear.
        for (bool strict : {true, false}) {
            if (first != 0) break;
            if (fits(at.row, at.col + 1, width + 1, strict)) first = at.col + 2;
            else if (fits(at.row, at.col - width - 1, width + 1, strict)) first = at.col - width - 1;
        }
        // Zero can stand for "no room" because columns start at 1. The point then keeps its mark
        // and goes without a label.
        if (first == 0) continue;
        // Claims the label and one cell on either side, so the next label cannot run into this
        // one: a label at 32 to 35 claims 31 to 36.
        for (int i = -1; i <= width; ++i)
            used.push_back({at.row, static_cast<std::int16_t>(first + i)});
        // One mark per character, because the map's background may change from cell to cell under
        // the label.
        for (int i = 0; i < width; ++i) {
            const int bg = (map.cell(at.row, first + i).attr >> 4) & 7;
            labels.push_back({at.row, static_cast<std::int16_t>(first + i), std::string(1, text[static_cast<std::size_t>(i)]),
                              kForecastFg, bg, false});
        }
    }
    PlaceMarks(labels);
    return labels;
}

// Builds the text page shown after the map, or no lines at all without a forecast track. It goes
// through storm.forecast rather than MapTrackOf, so points beyond the map or sharing a cell are
// listed too. The storm needs at least one fix.
std::vector<std::string> ForecastPageLines(const LiveStorm& storm, const ConeTable& table) {
    std::vector<std::string> lines;
    const std::vector<LivePosition> track = ForecastTrack(storm);
    if (track.empty()) return lines;
    lines.push_back(StormLabel(storm) + ": official forecast of " + FixTimeText(storm.forecastTime) + " (" +
                    LocalClockText(storm.forecastTime) + ")");
    const LivePosition& now = storm.observed.back();
    // The fix's own pressure comes first, then that of the forecast's hour 0; zero means neither
    // gave one, and the words are left out.
    const int pressure = now.pressure != 0 ? now.pressure : storm.forecastStart ? storm.forecastStart->pressure : 0;
    std::string present = "Now " + PositionText(now) + ", " + std::to_string(MilesPerHour(now.windKnots)) + " mph";
    if (pressure != 0) present += ", pressure " + std::to_string(pressure) + " mb";
    lines.push_back(present + ", fix of " + FixTimeText(now.time));
    lines.emplace_back();
    for (const LivePosition& p : storm.forecast) {
        std::string words = StrengthWords(p.windKnots, p.level);
        // Words without a space stay whole: find gives npos, and npos + 1 wraps to 0, so nothing
        // is erased.
        words.erase(0, words.find(' ') + 1);  // "a hurricane" -> "hurricane"
        if (words == "post-tropical cyclone") words = "post-tropical";
        char buf[160];
        // Hours count from the time the forecast was issued, not from now, and part hours are
        // dropped: 43200 seconds after issue reads "+ 12 h". snprintf cuts an overlong line to fit
        // the buffer instead of writing past it.
        std::snprintf(buf, sizeof buf, "  %c +%3d h  %-14s %-11s %3d mph %s%s", StrengthMark(p.windKnots, p.level),
                      static_cast<int>((p.time - storm.forecastTime) / 3600), LocalClockText(p.time).c_str(),
                      PositionText(p).c_str(), MilesPerHour(p.windKnots), words.c_str(), OnMap(p) ? "" : " (off the map)");
        lines.emplace_back(buf);
    }
    lines.emplace_back();
    lines.push_back("  D depression  S storm  H hurricane  M major hurricane  L post-tropical/low");
    lines.push_back(std::string("  ") + kConeNearGlyph + " cone, days 1-3   " + kConeFarGlyph +
                    " days 4-5: the centre stays inside two times in three");
    lines.push_back("  (" + table.season + " radii). The storm's effects reach well beyond the cone.");
    return lines;
}

// Shows the map, waits, then shows the forecast page if there is a forecast track. The cone is
// printed first and the storm's marks after it and the labels, so positions end up on top.
void ShowLiveMap(Gale& g, const LiveStorm& storm, const std::string& title, const std::optional<MapCell>& city) {
    auto& d = g.door;
    ShowMapScreen(g);
    // The error_code form keeps a failed lookup of the directory from throwing; the path is then
    // empty.
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    const ConeTable table = ReadConeTable(dir);
    const std::vector<LivePosition> track = ForecastTrack(storm);
    // The map file is replayed just when there is a track to draw a cone from. Without it the cone
    // and time labels are left out, and the marks, title and legend still appear.
    const auto map = track.empty() ? std::nullopt : MapScreenModel(dir);
    if (map) PrintMarks(g, ConeMarks(ConeCells(track, table), *map));
    PrintLiveTitle(d, title, true);
    const std::vector<MapMark> marks = LiveMapMarks(storm, city);
    if (map) PrintMarks(g, TimeLabels(storm, *map, marks));
    PrintMarks(g, marks);
    PrintMarks(g, LiveMapLegend(storm, city.has_value()));
    PauseBesideLegend(g);
    if (track.empty()) return;
    int colour = 0;
    doorkit::ClearScreen(d, colour);
    doorkit::NewLines(d, 1);
    const std::vector<std::string> lines = ForecastPageLines(storm, table);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // One blank of margin and a cut at 79 characters keep a line off the last column of an
        // 80-column screen, where it could wrap.
        const std::string line = (" " + lines[i]).substr(0, 79);
        doorkit::PrintMarkup(d, std::string_view{line}, {.fg = i == 0 ? 14 : 7, .bg = 0, .newline = 1, .markup = 0});
    }
    doorkit::PressEnter(d);
}

void PauseBesideLegend(Gale& g) {
    auto& d = g.door;
    // A pause of its own: the usual one takes the whole last row.
    doorkit::PrintMarkup(d, std::string_view{" Press (%}ENTER}) to Continue "},
                         {.fg = 12, .bg = 0, .row = kLegendRow, .col = kLivePauseCol});
    d.in.SkipNewLine = 1;
    // What the caller types is not echoed and the result is not used, so any text before ENTER is
    // simply dropped.
    doorkit::InputField(d, {.maxLen = 80, .echoFg = 0, .echoBg = 0, .autoReturn = 0, .promptFg = 11, .promptBg = 0,
                            .echo = 0});
}

// Recognises a storm by position alone: the first whose latest fix equals the given coordinates in
// tenths of a degree. Gives empty text when there is no live data, the list is past its removal
// limit, or no storm matches.
std::string SysopStormLine(const std::optional<LiveData>& data, std::int64_t now, float westLongitude,
                           float northLatitude) {
    if (!data) return {};
    const Freshness fresh = FreshnessAt(*data, now);
    if (fresh == Freshness::kRemoved) return {};
    // Rounding to whole tenths avoids comparing floats, as 82.9 is not exact in one. West is
    // positive in the argument and negative in the live data, so 82.9 becomes 829 and matches a
    // longitudeTenths of -829 once negated below.
    const long lon = std::lround(static_cast<double>(westLongitude) * 10),
               lat = std::lround(static_cast<double>(northLatitude) * 10);
    for (const LiveStorm& s : data->storms) {
        const LivePosition& p = s.observed.back();
        if (-p.longitudeTenths != lon || p.latitudeTenths != lat) continue;
        const std::string tail = ", fix of " + FixTimeText(p.time) + (FixIsStale(s, now) ? " STALE" : "") +
                                 (fresh == Freshness::kStale ? " (list not updated)" : "");
        const std::size_t room = kLivePauseCol - 3;
        // Tries the longest label first, such as "Hurricane Ian (Cat 4)", then "Hurricane Ian",
        // then "Ian", so the category and class give way before the time of fix and the stale
        // warnings do.
        for (const std::string& label : {StormLabelWithCategory(s), StormLabel(s), ShortLabel(s)}) {
            const std::string line = "H: " + label + tail;
            if (line.size() <= room) return line;
        }
        // When even the short label is too long, the cut falls on the end of the tail.
        return ("H: " + ShortLabel(s) + tail).substr(0, room);
    }
    return {};
}

}  // namespace galeview::app::storms
