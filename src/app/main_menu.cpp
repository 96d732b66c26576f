#include "app/main_menu.h"

#include <cctype>
#include <filesystem>
#include <string>

#include "app/cities/city_search.h"
#include "app/menu_draw.h"
#include "app/storms/live_data.h"
#include "app/storms/storm_screens.h"
#include "app/storms/storm_viewer.h"
#include "app/storms/sysop_map.h"
#include "app/text_helpers.h"
#include "app/waves/wave_screen.h"
#include "doorkit/door_exit.h"
#include "doorkit/input.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"

namespace galeview::app {

namespace {

// The feature behind each item, in menu order (item 1 is A). An item
// without one yet simply comes back to the menu.
using Feature = void (*)(Gale&);
constexpr Feature kFeatures[9] = {
    CityScreen,       // A  city co-ordinates
    storms::ShowSysopMap,     // B  sysop location map
    storms::TrackHurricane,   // C  track a hurricane
    SafetyScreen,     // D  safety rules
    storms::SeePreviousStorms,  // E  previous storms
    cities::SearchCity,       // F  city search
    waves::PredictWaveHeight,  // G  wave height
    FrequencyScreen,  // H  hurricane frequencies
    ReturnToBbs,      // I  return to the BBS
};

// What the caller is doing in each item, for the sysop's list of nodes.
constexpr const char* kActivities[9] = {
    "A city co-ordinates", "B sysop's location map", "C tracking a hurricane", "D safety rules",
    "E previous storms",   "F city search",          "G wave height",          "H hurricane frequencies",
    "I returning to the BBS",
};

constexpr int kItems = 9;
constexpr int kItemFg = 12, kItemBg = 0;  // an item
constexpr int kBarFg = 0, kBarBg = 4;     // the bar after a move
constexpr int kActiveNowRow = 23;         // under the prompt, a row the menu leaves empty

// While the update's list has storms on the map, a line in the empty row
// under the menu names them; without live storms nothing is sent.
void DrawActiveNow(Gale& g) {
    std::error_code ec;
    const std::string line = app::storms::ActiveNowLine(g.live.read(std::filesystem::current_path(ec)), g.door.sys.clock.utcSeconds());
    if (line.empty()) return;
    doorkit::PrintMarkup(g.door, std::string_view{line},
                         {.fg = 14, .bg = 0, .row = kActiveNowRow, .col = 1 + (80 - static_cast<int>(line.size())) / 2,
                          .markup = 0});
}

void runItem(Gale& g, int index) {
    g.door.activity = kActivities[index - 1];
    if (Feature f = kFeatures[index - 1]) f(g);
}

}  // namespace

void ReturnToBbs(Gale& g) {
    doorkit::ClearScreen(g.door);
    g.door.session.AnsiOn = 0;
    doorkit::DoorExit(g.door, "Y");
}

void RunMainMenu(Gale& g) {
    auto& d = g.door;
    for (;;) {
        int MenuIndex = 1;
        d.activity = "main menu";
        DrawMainMenu(d, MenuIndex);
        DrawActiveNow(g);
        // Keys are read until one runs an item; a move of the bar redraws
        // only the two items concerned.
        int chosen = 0;
        // A key that meant nothing changed nothing on the screen: the next
        // one is read at the prompt as it stands, with no line break after
        // it, so keys that mean nothing cost no output however many come.
        bool unchanged = false;
        while (chosen == 0) {
            if (unchanged) d.in.SkipNewLine = 1;
            doorkit::InputField(d, {.maxLen = 1,
                                    .timeout = 0,
                                    .autoReturn = 1,
                                    .prompt = "    Use [ or ]  Keys or Press Highlighted Letters",
                                    .promptFg = 15,
                                    .promptBg = 0,
                                    .promptRow = 21,
                                    .promptCol = 14,
                                    .echo = 0,
                                    .promptShown = unchanged});
            std::string key = d.in.LastKey;
            unchanged = false;
            // The caller's cursor up and down move the bar as "[" and "]" do;
            // the sysop's arrows keep their meaning.
            if (d.in.CallerCursor && key == "UP") key = "[";
            if (d.in.CallerCursor && key == "DOWN") key = "]";
            const int c = key.size() == 1 ? std::toupper(static_cast<unsigned char>(key[0])) : 0;
            if (c >= 'A' && c <= 'I') {
                chosen = c - 'A' + 1;
            } else if (key == "[" || key == "]") {
                DrawMenuItem(d, MenuIndex, kItemFg, kItemBg);
                MenuIndex = key == "[" ? (MenuIndex == 1 ? kItems : MenuIndex - 1)
                                       : (MenuIndex == kItems ? 1 : MenuIndex + 1);
                DrawMenuItem(d, MenuIndex, kBarFg, kBarBg);
            } else if (key.empty()) {
                // The menu's keys are hidden, so an Enter right after a move
                // of the bar runs the item now under it.
                chosen = MenuIndex;
            } else {
                // Anything else (digits, cursor words, other keys) asks again.
                unchanged = true;
            }
        }
        runItem(g, chosen);
    }
}

}  // namespace galeview::app
