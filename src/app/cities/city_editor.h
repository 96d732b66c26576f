// Editor mode: the sysop's tool for city.dat, on the local screen and
// keyboard only. No session is started, nothing goes to the caller's line
// and no colour markup is used: plain text in local colours, answers typed
// up to Enter.
#pragma once

#include "doorkit/door.h"

namespace galeview::app::cities {

// The editor's menu and its flows (add, edit, list, delete) until the sysop
// chooses 5, which ends the program (SessionEnd with exit code 0).
[[noreturn]] void RunCityEditor(doorkit::Door& d);

}  // namespace galeview::app::cities
