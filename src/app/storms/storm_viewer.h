// Menu item E: the tracks of past hurricanes that the sysop keeps as small
// text files in the door's directory, listed in MENU.GVW.
//
// A storm file is a title line followed by pairs of lines: a longitude
// (degrees west) and a latitude (degrees north). Every position is marked
// with a blinking "H" on the map screen, the title centred above.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/gale.h"
#include "platform/files.h"

namespace galeview::app::storms {

inline constexpr std::string_view kStormMenuFile = "MENU.GVW";
inline constexpr std::string_view kStormViewerTitle =
    "To view a Previous Hurricane Track, type the name of the file listed below:";
inline constexpr std::string_view kNoPreviousStorms = "Sorry, but no Previous Hurricanes have been defined";
inline constexpr std::string_view kStormFilePrompt = "Please enter the complete FILENAME or type QUIT to return:";
inline constexpr std::string_view kStormFileNotFound = "Sorry, that file is not found.";
inline constexpr std::string_view kStormLongitudeOut = "Storm Longitude Out Of Bounds";
inline constexpr std::string_view kStormLatitudeOut = "Storm Latitude Out Of Bounds";

// Accepted positions, both ends included.
inline constexpr double kStormLongitudeMin = 30, kStormLongitudeMax = 100;
inline constexpr double kStormLatitudeMin = 20, kStormLatitudeMax = 40;

// The lines of a DOS text file: ended by CR LF (or a lone CR or LF), the
// last one possibly without an ending; a Ctrl-Z ends the text.
std::vector<std::string> TextFileLines(std::string_view bytes);

// The most read of MENU.GVW and of a storm file: a long track is a few
// kilobytes.
inline constexpr std::size_t kStormFileCap = 256 * 1024;

// The file a caller's answer names in the door's directory dir, looked up
// without regard to case; nothing when there is no such file or the name
// would reach outside dir (a drive, an absolute path, a parent step or any
// path separator, or a symbolic link to a file elsewhere).
std::optional<std::filesystem::path> DoorFileNamed(const std::filesystem::path& dir, std::string_view name);

// Whether a caller may open the storm file called name: a word of one of
// MENU.GVW's lines names it (ignoring letter case and the punctuation
// around it), or it is an active storm's file that the live-storm update
// writes (AL14ACT.DAT); and it is none of the door's other files (a drop
// file, sysop.cfg, city.dat, the logs). Everything else in the door's
// directory stays the sysop's: drop files with passwords in them above all.
bool CallerMayOpenStormFile(const std::vector<std::string>& menuLines, std::string_view name);

// The files of the door directory dir a caller's storm name may lead to,
// by identity: each plain file there (a link is not one) whose name
// CallerMayOpenStormFile takes, less every file that is one of the door's
// own by its name or is among the files never shown (the session's drop
// file and configuration, whatever they are called, and any name that
// leads to them).
struct StormFileIdentities {
    std::vector<platform::FileIdentity> storms;
    std::vector<platform::FileIdentity> never;
    bool takes(const platform::FileIdentity& id) const;
};
StormFileIdentities StormFilesOf(const std::filesystem::path& dir, const std::vector<std::string>& menuLines,
                                 const std::vector<std::string>& neverShown);

// A storm file's title as the caller is sent it: its control bytes (a
// terminal would act on them) left out.
std::string TitleWithoutControls(std::string_view title);

void SeePreviousStorms(Gale& g);

}  // namespace galeview::app::storms
