#include "doorkit/status_line.h"

namespace galeview::doorkit {

void StatusLine(Door& d) {
    const auto t = d.sys.clock.now();
    dropfiles::UpdateDerivedTimes(d.session, t.hour * 60 + t.minute);
    if (!d.localOn()) return;
    // The status rows themselves are drawn by the sysop controls (not built yet).
    d.screen.setCursor(d.con.CursorRow, d.con.CursorCol);
    d.screen.setCursorVisible(true);
}

}  // namespace galeview::doorkit
