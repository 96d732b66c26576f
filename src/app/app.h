// The application: start-up sequence, main menu and the features behind it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/command_line.h"
#include "doorkit/door.h"

namespace galeview::app {

// The door's identity, handed to the door kit first of all.
inline constexpr const char* kDoorTitle = "Thornfield's Galeview ";
inline constexpr const char* kDoorVersion = "3.6.0";
inline constexpr int kIdleLimit = 15000;

// The system report: what this machine is, for the sysop's screen at
// start-up and for the error log when the application fails.
std::vector<std::string> SystemReportLines();

// The application's own error handler: the system report into the error
// log (unless /QEMM), then the door kit's error trap. Never returns.
[[noreturn]] void AppErrorHandler(doorkit::Door& d, bool qemm, int number, int line);

// The data files the door reads from its door directory.
inline constexpr const char* kDataFiles[] = {"openg.ans",   "menug.ans",  "usmapg.ans", "safety.ans", "hurfreq.ans",
                                             "hurfreq.asc", "cities.ans", "city.dat",   "sysop.cfg",  "MENU.GVW"};

// A door started outside any door directory: none of the data files is in
// dir (the BBS's entry runs the door in another folder). The session would
// show "File not found!" screens and fail at item F, so the start ends here.
std::optional<doorkit::StartupProblem> DoorDirectoryProblem(const std::filesystem::path& dir);

// Runs the door for the command line; ends only through SessionEnd.
[[noreturn]] void Run(doorkit::Door& door, const doorkit::CommandLine& cl);

}  // namespace galeview::app
