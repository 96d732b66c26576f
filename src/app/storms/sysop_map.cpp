#include "app/storms/sysop_map.h"

#include <cerrno>
#include <filesystem>
#include <string>

#include "app/storms/live_data.h"
#include "app/storms/live_map.h"
#include "app/storms/storm_screens.h"
#include "app/sysop_cfg.h"
#include "app/text_helpers.h"
#include "base/runtime_error.h"
#include "doorkit/file_display.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"
#include "platform/files.h"

namespace galeview::app::storms {

namespace {

constexpr int kIntroFg = 8, kIntroBg = 4;
constexpr int kNoFileColour = 11;
constexpr int kOutOfRangeColour = 12;

void centred(Gale& g, std::string_view line) {
    doorkit::PrintMarkup(g.door, line, {.fg = kIntroFg, .bg = kIntroBg, .newline = 1, .centre = 1});
}

}  // namespace

void ShowSysopMap(Gale& g) {
    auto& d = g.door;
    int red = 4;
    doorkit::ClearScreen(d, red);
    doorkit::NewLines(d, 2);
    for (std::string_view line : kSysopMapIntro) centred(g, line);
    doorkit::NewLines(d, 2);
    for (std::string_view line : kSysopMapMarksIntro) centred(g, line);
    doorkit::PressEnter(d);

    namespace fs = std::filesystem;
    std::error_code ec;
    const auto path = platform::ResolveCaseInsensitive(fs::current_path(ec), kSysopCfgFile);
    if (!path || fs::is_directory(*path, ec)) {
        doorkit::NewLines(d, 10);
        g.MsgText = std::string(kNoSysopCfg);
        ShowMsg(g, kNoFileColour);
        doorkit::PressEnter(d);
        return;
    }
    // A file that is there but cannot be opened, or is no file to read (a
    // FIFO, a device, one far too long), is the sysop's to mend: it goes to
    // the error log like any other run-time error.
    const auto text = platform::ReadWholeFile(*path, kSysopCfgCap);
    if (!text)
        throw base::RuntimeError{base::ErrorNumberForErrno(errno),
                                     "sysop.cfg " + platform::ReadFailureText(*path, errno, kSysopCfgCap)};

    // Missing lines read as 0, so a short file stops at its first missing
    // line with that line's message.
    const SysopCfgResult r = ParseSysopCfg(*text);
    if (!r.cfg) {
        g.MsgText = std::string(r.message);
        ShowMsg(g, kOutOfRangeColour);
        doorkit::PressEnter(d);
        return;
    }

    ShowMapScreen(g);
    PrintMarks(g, SysopMapMarks(*r.cfg));
    // A storm the update put into sysop.cfg is named under the map.
    const std::string named = SysopStormLine(g.live.read(fs::current_path(ec)), d.sys.clock.utcSeconds(),
                                             r.cfg->StormLongitude, r.cfg->StormLatitude);
    if (named.empty()) return doorkit::PressEnter(d);
    doorkit::PrintMarkup(d, std::string_view{named}, {.fg = 12, .bg = 0, .row = kLegendRow, .col = 2, .markup = 0});
    PauseBesideLegend(g);
}

}  // namespace galeview::app::storms
