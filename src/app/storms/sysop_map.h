// Menu item B: where the sysop's system and a storm the sysop entered lie,
// on the map, from sysop.cfg in the door's directory (read afresh each time).
#pragma once

#include "app/gale.h"

namespace galeview::app::storms {

// Shows the introduction, then the map with the sysop's X and the storm's H
// (three beeps), or the message of a missing file or of the first line out of
// range. Always comes back to the caller (the main menu).
void ShowSysopMap(Gale& g);

}  // namespace galeview::app::storms
