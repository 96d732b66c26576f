#include "app/storms/storm_viewer.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "app/storms/live_data.h"
#include "app/storms/live_map.h"
#include "app/storms/storm.h"
#include "app/storms/track.h"
#include "app/text_helpers.h"
#include "base/numbers.h"
#include "base/runtime_error.h"
#include "base/text.h"
#include "doorkit/file_display.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"
#include "dropfiles/drop_files.h"
#include "platform/files.h"

namespace galeview::app::storms {

namespace fs = std::filesystem;

std::vector<std::string> TextFileLines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            lines.emplace_back(bytes.substr(at));
            break;
        }
        lines.emplace_back(bytes.substr(at, end - at));
        at = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::optional<fs::path> DoorFileNamed(const fs::path& dir, std::string_view name) {
    // A plain name of this directory only: no drive ("C:"), no separator of
    // either system (so no absolute path and no sub-directory), no parent step.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) {
        return std::nullopt;
    }
    auto found = platform::ResolveCaseInsensitive(dir, name);
    std::error_code ec;
    if (!found || !fs::exists(fs::symlink_status(*found, ec))) return std::nullopt;
    // A link may name another file of this directory, and nothing else.
    if (fs::is_symlink(fs::symlink_status(*found, ec))) {
        const fs::path target = fs::canonical(*found, ec);
        if (ec || target.parent_path() != fs::canonical(dir, ec) || ec) return std::nullopt;
    }
    if (fs::is_directory(*found, ec)) return std::nullopt;
    return found;
}

namespace {

// "AL14ACT.DAT" in any letter case: the file of an active storm.
bool IsLiveStormFile(std::string_view upper) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return upper.size() == 11 && upper.substr(0, 2) == "AL" && digit(upper[2]) && digit(upper[3]) &&
           upper.substr(4) == "ACT.DAT";
}

// The door's own files, never a storm's whatever MENU.GVW says.
bool IsDoorsOwnFile(std::string_view upper) {
    constexpr std::string_view kOwn[] = {"MENU.GVW",  "SYSOP.CFG",  "CITY.DAT",   "CITY.$$$",   "CITY.LCK",
                                         "PORTICO.ERR", "UPDATE.LOG", "GALEVIEW.CFG", "LIVE.GVW", "PCBOARD.DAT"};
    for (std::string_view own : kOwn)
        if (upper == own) return true;
    return dropfiles::RecogniseDropFormat(upper) != dropfiles::kDropNone;
}

}  // namespace

bool CallerMayOpenStormFile(const std::vector<std::string>& menuLines, std::string_view name) {
    const std::string upper = base::Upper(name);
    if (upper.empty() || IsDoorsOwnFile(upper)) return false;
    if (IsLiveStormFile(upper)) return true;
    constexpr std::string_view kBlanks = " \t";
    constexpr std::string_view kAround = ",;:()[]{}<>\"'";
    for (const std::string& line : menuLines) {
        const std::string u = base::Upper(line);
        for (std::size_t at = u.find_first_not_of(kBlanks); at != std::string::npos;
             at = u.find_first_not_of(kBlanks, at)) {
            const std::size_t end = std::min(u.find_first_of(kBlanks, at), u.size());
            std::string_view word = std::string_view(u).substr(at, end - at);
            while (!word.empty() && kAround.find(word.front()) != std::string_view::npos) word.remove_prefix(1);
            while (!word.empty() && kAround.find(word.back()) != std::string_view::npos) word.remove_suffix(1);
            if (word == upper) return true;
            at = end;
        }
    }
    return false;
}

bool StormFileIdentities::takes(const platform::FileIdentity& id) const {
    return std::find(never.begin(), never.end(), id) == never.end() &&
           std::find(storms.begin(), storms.end(), id) != storms.end();
}

StormFileIdentities StormFilesOf(const fs::path& dir, const std::vector<std::string>& menuLines,
                                 const std::vector<std::string>& neverShown) {
    StormFileIdentities ids;
    for (const std::string& path : neverShown) {
        if (path.empty()) continue;
        if (const auto id = platform::IdentityOf(path)) ids.never.push_back(*id);
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        std::error_code entryEc;
        if (!entry.is_regular_file(entryEc) || entry.is_symlink(entryEc)) continue;
        // The entry's own identity: were it made a link since, not the file it names.
        const auto id = platform::IdentityOf(entry.path(), platform::Links::kRefuse);
        if (!id) continue;
        const std::string upper = base::Upper(entry.path().filename().string());
        if (IsDoorsOwnFile(upper)) ids.never.push_back(*id);
        else if (CallerMayOpenStormFile(menuLines, upper)) ids.storms.push_back(*id);
    }
    return ids;
}

std::string TitleWithoutControls(std::string_view title) {
    std::string out;
    for (const char c : title)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

namespace {

void Say(Gale& g, std::string_view text, int colour) {
    g.MsgText = text;
    ShowMsg(g, colour);
}

// A message in light red where the cursor stands, then the Enter pause.
void Refuse(Gale& g, std::string_view text) {
    Say(g, text, 12);
    doorkit::PressEnter(g.door);
}

// After a read of path that gave nothing: a file that is there but is no
// file to read (a FIFO, a device, one far too long) is a run-time error for
// the sysop to mend.
void RefuseUnreadable(const fs::path& path) {
    if (errno == base::kNotRegularFile || errno == base::kOverCap)
        throw base::RuntimeError{base::ErrorNumberForErrno(errno),
                                     path.filename().string() + " " + platform::ReadFailureText(path, errno, kStormFileCap)};
}

// A file of the door's directory, or nothing when there is none.
std::optional<std::string> ReadDoorFile(const fs::path& dir, std::string_view name) {
    const auto path = DoorFileNamed(dir, name);
    if (!path) return std::nullopt;
    auto bytes = platform::ReadWholeFile(*path, kStormFileCap);
    if (!bytes) RefuseUnreadable(*path);
    return bytes;
}

// The storm file a caller named, opened once and read only when the file
// opened is one of the storm files of the door directory by its identity,
// never one of the files kept from the caller, and holds no drop file (a
// node's DOOR.SYS under another name); nothing otherwise. A file that is no
// file to read is a run-time error, as for the door's other files.
std::optional<std::string> ReadStormFile(const fs::path& dir, std::string_view name,
                                         const StormFileIdentities& ids) {
    const auto path = DoorFileNamed(dir, name);
    if (!path) return std::nullopt;
    auto bytes = platform::ReadWholeFileIf(*path, kStormFileCap,
                                           [&](const platform::FileIdentity& id) { return ids.takes(id); });
    if (!bytes) RefuseUnreadable(*path);
    if (bytes && dropfiles::RecogniseDropContent(*bytes) != dropfiles::kDropNone) return std::nullopt;
    return bytes;
}

bool Within(double v, double lowest, double highest) { return v >= lowest && v <= highest; }

}  // namespace

void SeePreviousStorms(Gale& g) {
    auto& d = g.door;
    std::error_code ec;
    const fs::path dir = fs::current_path(ec);

    doorkit::ClearScreen(d);
    Say(g, kStormViewerTitle, 14);
    doorkit::NewLines(d, 1);
    Say(g, std::string(76, '_'), 8);
    doorkit::NewLines(d, 2);

    const auto menu = ReadDoorFile(dir, kStormMenuFile);
    if (!menu) return Refuse(g, kNoPreviousStorms);
    const std::vector<std::string> menuLines = TextFileLines(*menu);
    const std::optional<LiveData>& live = g.live.read(dir);
    const std::int64_t now = d.sys.clock.utcSeconds();
    for (const std::string& line : MenuAsShown(menuLines, live, now)) Say(g, line, 15);

    doorkit::NewLines(d, 1);
    g.MsgText = kStormFilePrompt;
    g.MsgBreak = 0;
    ShowMsg(g, 11);
    AskAnswer(g);
    const std::string name = base::Upper(d.in.LastKey);
    if (name == "QUIT") return;

    // Only a storm file MENU.GVW offers: any other file of the door's
    // directory is not there for the caller.
    if (!CallerMayOpenStormFile(menuLines, name)) return Refuse(g, kStormFileNotFound);
    std::vector<std::string> neverShown = {d.dropFile, d.pcboardSysFile, d.usersFile, d.configFile};
    for (const auto& f : d.filesAsRead) neverShown.push_back(f.path);
    const auto storm = ReadStormFile(dir, name, StormFilesOf(dir, menuLines, neverShown));
    if (!storm) return Refuse(g, kStormFileNotFound);
    // A live storm's file is drawn from what the update wrote of it: its
    // past, present and forecast told apart. Past the removal limit it is
    // no longer there for the caller.
    if (live) {
        for (const LiveStorm& s : live->storms) {
            if (StormFileName(s.number) != name) continue;
            const Freshness fresh = FreshnessAt(*live, now);
            if (fresh == Freshness::kRemoved) return Refuse(g, kStormFileNotFound);
            ShowLiveMap(g, s, ShownTitle(s, *live, now), std::nullopt);
            return;
        }
    }
    const std::vector<std::string> lines = TextFileLines(*storm);
    std::string title = lines.empty() ? std::string() : TitleWithoutControls(lines[0]);
    // An active storm's file without the live data the update wrote beside
    // it: nothing says it is kept up, so it is drawn as stale.
    if (!live && IsLiveStormFile(name) && title.rfind(kStaleTitlePrefix, 0) != 0)
        title = std::string(kStaleTitlePrefix) + title;

    doorkit::ClearScreen(d);
    doorkit::ShowFile(d, kMapScreenFile, 0, 0);
    doorkit::PrintMarkup(d, std::string_view{title}, {.fg = 12, .bg = 0, .bell = 1, .row = 1, .centre = 1, .caseChange = 1});

    // Positions in file order; a file that ends after a longitude ends the
    // track there, as the end of the file does.
    for (std::size_t i = 1; i < lines.size(); i += 2) {
        const double longitude = base::ReadNumber(lines[i]);
        if (!Within(longitude, kStormLongitudeMin, kStormLongitudeMax)) return Refuse(g, kStormLongitudeOut);
        if (i + 1 >= lines.size()) break;
        const double latitude = base::ReadNumber(lines[i + 1]);
        if (!Within(latitude, kStormLatitudeMin, kStormLatitudeMax)) return Refuse(g, kStormLatitudeOut);
        const MapCell cell = MapCellOf(base::ToReal32(longitude), base::ToReal32(latitude));
        doorkit::PrintMarkup(d, std::string_view("H"),
                             {.fg = 0, .bg = 4, .blink = 1, .bell = 1, .row = cell.row, .col = cell.col});
    }
    doorkit::PressEnter(d);
}

}  // namespace galeview::app::storms
