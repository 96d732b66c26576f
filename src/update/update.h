// One run of the live-storm update: read the feed's listings, fetch the
// current season's Atlantic decks, and write the storm files, the MENU.GVW
// block, LIVE.GVW (what the caller's screens read) and (when asked)
// sysop.cfg's storm lines into the door's directory.
//
// Everything is fetched and checked before anything is written, so a feed
// that fails in any way leaves the door's files as they were. The writing
// holds a lock in the door's directory, so two runs at once take turns, and
// every file is replaced atomically, so a caller's session reads either the
// old file or the new one. The files are replaced all or none: every new one
// is written aside first, and one that cannot be replaced fails the run
// before any is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/storms/live_data.h"
#include "update/feed.h"
#include "update/http_feed.h"

namespace galeview::update {

// The exit statuses of an update run.
enum UpdateStatus : int {
    kUpdated = 0,           // the door's files show the feed (also: no storm active, or nothing changed)
    kUpdateUsage = 2,       // the command line is wrong
    kFeedUnreachable = 3,   // a listing or deck could not be had: no answer, time-out, HTTP error, too large
    kFeedUnreadable = 4,    // a listing or deck was had but is not what the feed publishes (garbage, cut off)
    kDoorDirUnwritable = 5, // the door's directory could not be locked or written
    kSysopCfgUnusable = 6,  // --set-sysop-storm: sysop.cfg missing or its sysop position out of range
                            // (the storm files and MENU.GVW were updated)
    kUpdateNotLoaded = 7,   // `galeview --update`: galeview-update is there but the system's loader
                            // refused it (a library it needs is missing or too old); nothing fetched
};

inline constexpr std::string_view kDefaultSource = "https://ftp.nhc.noaa.gov/atcf/";
inline constexpr std::string_view kUpdateLogFile = "UPDATE.LOG";
inline constexpr std::string_view kLockFile = ".galeview-update.lock";
inline constexpr std::string_view kCacheDir = ".galeview-feed";

struct UpdateRequest {
    std::string source = std::string(kDefaultSource);  // the feed's root, ending in "/"
    std::filesystem::path doorDir = ".";
    bool setSysopStorm = false;
    std::int64_t now = 0;  // seconds since 1970 UTC
    // How long after this run callers' screens say the list is not kept up,
    // and after how long they no longer show it (written into LIVE.GVW).
    std::int64_t staleAfter = app::storms::kDefaultStaleAfter;
    std::int64_t removeAfter = app::storms::kDefaultRemoveAfter;
};

struct UpdateOutcome {
    UpdateStatus status = kUpdated;
    std::string message;  // one line: what was done, or what went wrong
};

UpdateOutcome RunUpdate(const UpdateRequest& request, Feed& feed);

// The update's command line (the words after the program's name; the word
// --update that `galeview --update` passes on is skipped).
struct UpdateCommandLine {
    UpdateRequest request;
    HttpOptions http;
    bool help = false;  // --help: print the usage, do nothing else
    // --now as given: the run's time in place of the clock, which
    // galeview-update reads (empty: the clock).
    std::string nowText;
};
struct UpdateUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Throws UpdateUsageError, saying what is wrong.
UpdateCommandLine ParseUpdateCommandLine(const std::vector<std::string>& args);

// A gzip stream inflated whole; false (with why) when it is damaged, cut
// off or would inflate past maxBytes.
bool Gunzip(std::string_view in, std::size_t maxBytes, std::string& out, std::string& why);

// Appends the run's line to the log in the door's directory.
void LogOutcome(const std::filesystem::path& doorDir, const UpdateOutcome& outcome, std::int64_t now);

}  // namespace galeview::update
