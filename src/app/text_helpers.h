// The application's one-colour printing, its standard answer reader and the
// menu features that only show a screen file.
#pragma once

#include "app/gale.h"

namespace galeview::app {

// Prints MsgText (colour markup allowed) in colour n on black at the cursor,
// ending the line unless MsgBreak is 0; then MsgBreak = 1.
void ShowMsg(Gale& g, int n);

// Reads one answer into LastKey: no length limit, 180 seconds (then "-1"),
// echoed black on red, ended by Enter.
void AskAnswer(Gale& g);

// Menu item A: the city co-ordinates screen (streamed, a key cuts it short).
void CityScreen(Gale& g);
// Menu item D: the hurricane safety rules.
void SafetyScreen(Gale& g);
// Menu item H: the hurricane frequencies, ANSI or plain by the caller's terminal.
void FrequencyScreen(Gale& g);

}  // namespace galeview::app
