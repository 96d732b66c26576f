#include "app/city_search.h"

#include <cerrno>
#include <filesystem>
#include <string>

#include "app/city_db.h"
#include "app/text_helpers.h"
#include "doorkit/file_display.h"
#include "doorkit/input.h"
#include "doorkit/output.h"
#include "platform/files.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace galeview::app {

namespace {


// The search word and the More answer: a blank prompt in 0 on 0 at the
// cursor, the answer echoed in 8 on 4, three minutes to answer.
void Ask(Gale& g, int maxLen) {
    doorkit::InputField(g.door, {.maxLen = maxLen,
                                 .timeout = 180,
                                 .echoFg = 8,
                                 .echoBg = 4,
                                 .autoReturn = maxLen > 0 ? 1 : 0,
                                 .prompt = " ",
                                 .promptFg = 0,
                                 .promptBg = 0,
                                 .echo = 1});
}

void ShowRecord(Gale& g, const CityRecord& r) {
    g.MsgText = "^ City And State^ }:} " + r.cityState;
    ShowMsg(g, 11);
    g.MsgText = "^ Longitude^      }:} " + r.longitude;
    ShowMsg(g, 11);
    g.MsgText = "^ Lattitude^      }:} " + r.latitude;
    ShowMsg(g, 11);
    doorkit::NewLines(g.door, 1);
}

}  // namespace

bool CityNameMatches(std::string_view cityStateField, std::string_view upperWord) {
    return platform::Upper(cityStateField).find(upperWord) != std::string::npos;
}

void SearchCity(Gale& g) {
    auto& d = g.door;
    doorkit::ClearScreen(d);
    g.MsgText = kCitySearchPrompt;
    g.MsgBreak = 0;
    ShowMsg(g, 3);
    Ask(g, 0);
    doorkit::NewLines(d, 1);
    if (d.in.LastKey.empty() || d.in.LastKey == " ") return;
    const std::string word = platform::Upper(d.in.LastKey);

    std::error_code ec;
    const auto path = OpenCityFile(std::filesystem::current_path(ec));
    // The file is read once, so the search sees one version of it even
    // while the sysop's editor replaces it.
    const auto bytes = platform::ReadWholeFile(path);
    if (!bytes) throw platform::RuntimeError{platform::ErrorNumberForErrno(errno), "city.dat"};
    // The screen is cleared after each record, so that every match after the
    // first record stands on a fresh screen and the closing pause on an empty
    // one; but a screen that is already clear is not cleared again, or a word
    // that matches nothing would send a clear for every record of the file.
    bool written = true;  // the search prompt is on the screen
    for (std::int64_t n = 1;; ++n) {
        const auto record = CityRecordAt(*bytes, n);
        if (!record) break;
        if (CityNameMatches(record->cityState, word)) {
            ShowRecord(g, *record);
            g.MsgText = kCityMorePrompt;
            g.MsgBreak = 0;
            ShowMsg(g, 3);
            Ask(g, 1);
            if (platform::Upper(d.in.LastKey) == "N") return;
            written = true;
        }
        if (written) doorkit::ClearScreen(d);
        written = false;
    }
    doorkit::PressEnter(d);
}

}  // namespace galeview::app
