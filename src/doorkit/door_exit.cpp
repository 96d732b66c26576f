#include "doorkit/door_exit.h"

namespace galeview::doorkit {

// Stand-in (see the header).
void DoorExit(Door& d, std::string_view goodbye) {
    (void)goodbye;
    if (d.session.LocalMode == 0) d.sys.line.close();
    throw SessionEnd{0};
}

}  // namespace galeview::doorkit
