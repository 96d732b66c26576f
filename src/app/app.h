// The application: start-up sequence, main menu and the features behind it.
#pragma once

#include <string>
#include <vector>

#include "doorkit/door.h"

namespace galeview::app {

// Runs the door for the command-line words; returns only through SessionEnd.
void Run(doorkit::Door& door, const std::vector<std::string>& words);

}  // namespace galeview::app
