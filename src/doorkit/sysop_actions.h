// What the sysop's function keys do to a running session: the toggles shown
// on the help rows, the shell, the immediate return to the BBS, the local
// display switch, the chat with the caller, the sysop-next flag, and the
// repaint of a saved screen after the shell or the chat.
//
// InputField's hot-key table calls these while an input runs; each returns
// with the input's text (LastKey) and the cursor as they were.
#pragma once

#include "doorkit/boxes.h"
#include "doorkit/door.h"

namespace galeview::doorkit {

// F3, F4, F7: printer, page bell and caller alarm between -1 and 0; the help
// rows come up with the new marks.
void TogglePrinter(Door& d);
void TogglePageBell(Door& d);
void ToggleCallerAlarm(Door& d);

// F5: the sysop's shell on the sysop's terminal while the caller waits with
// a message. Without a terminal no shell runs; the local screen says so.
void SysopShell(Door& d);

// F8: the caller goes back to the BBS at once, with the goodbye. Never returns.
[[noreturn]] void SysopDump(Door& d);

// F9: the local display on or off.
void ToggleLocalDisplay(Door& d);

// F10: chat between sysop and caller until the sysop's Esc. The chat's
// minutes are given back to the caller. Does nothing while a chat runs.
void SysopChat(Door& d);

// Alt-X ('X') and Alt-N ('N'), PCBoard-type drop files only: the sysop-next
// flag between blank and the letter.
void ToggleSysopNext(Door& d, char flag);

// Repaints rows 1 to 23 of a saved screen on both channels.
void RedrawScreen(Door& d, const ScreenSave& saved);

// The local note shown in place of the shell when there is no terminal.
inline constexpr const char* kNoShellNote = "No sysop terminal here: the shell did not run.";
inline constexpr const char* kShellFailedNote = "The shell could not be started.";

}  // namespace galeview::doorkit
