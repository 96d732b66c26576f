#include "doorkit/time_check.h"

namespace galeview::doorkit {

// Stand-in (see the header): the inactivity and time-left ends come with the
// session-end routines.
void CheckTime(Door& d, std::int32_t lastKeyTime) {
    (void)lastKeyTime;
    if (d.IdleLimit < 60) d.IdleLimit = 300;
    if (d.localOn()) d.screen.setCursor(d.con.CursorRow, d.con.CursorCol);
}

}  // namespace galeview::doorkit
