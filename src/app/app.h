// The application: start-up sequence, main menu and the features behind it.
#pragma once

#include "doorkit/door.h"
#include "platform/command_line.h"

namespace galeview::app {

// The door's identity, handed to the door kit first of all.
inline constexpr const char* kDoorTitle = "Thornfield's Galeview ";
inline constexpr const char* kDoorVersion = "3.6.0";
inline constexpr int kIdleLimit = 15000;

// Runs the door for the command line; ends only through SessionEnd.
[[noreturn]] void Run(doorkit::Door& door, const platform::CommandLine& cl);

}  // namespace galeview::app
