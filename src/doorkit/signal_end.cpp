#include "doorkit/signal_end.h"

#include "doorkit/door_exit.h"
#include "doorkit/error_trap.h"
#include "doorkit/exit_status.h"
#include "doorkit/input.h"
#include "platform/system.h"

namespace galeview::doorkit {

void EndForSignal(Door& d, int signo) {
    const bool hangUp = signo == platform::EndSignals::kHangUp;
    const int status = hangUp ? kExitNormal : kExitSignalBase + signo;
    if (d.ending) {
        if (hangUp) return;
        throw SessionEnd{status};
    }
    const bool session = d.session.DropType != dropfiles::kDropNone || d.commandLineLocal;
    if (!hangUp) AppendErrorLog(d, DoorExitLogLine(status, kLineUnknown, d.sys.clock.now()));
    if (session) {
        d.endedHow = hangUp ? "hung up (SIGHUP)" : "was ended by signal " + std::to_string(signo);
        if (hangUp) CarrierLost(d);
        DoorExit(d, "N", status);
    }
    d.ending = true;
    d.present();
    d.sys.line.armCarrierEvent(false);
    d.sys.line.close();
    throw SessionEnd{status};
}

}  // namespace galeview::doorkit
