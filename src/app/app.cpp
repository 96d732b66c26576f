#include "app/app.h"

#include "doorkit/door_exit.h"
#include "doorkit/door_init.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"

namespace galeview::app {

void Run(doorkit::Door& door, const platform::CommandLine& cl) {
    door.session.DoorTitle = kDoorTitle;
    door.session.DoorVersion = kDoorVersion;
    door.IdleLimit = kIdleLimit;
    door.CommandLine = cl.upperLine;
    door.commandLineLocal = cl.local;

    door.screen.setWindow(1, 23);
    doorkit::DoorInit(door, cl, doorkit::ProcessEnvironment());
    doorkit::FlushInput(door, 0);
    doorkit::ClearScreen(door);
    doorkit::DetectAnsi(door);
    if (door.session.AnsiOn == -1) door.session.ColourOn = -1;
    doorkit::ClearScreen(door);
    doorkit::DoorExit(door, "Y");
}

}  // namespace galeview::app
