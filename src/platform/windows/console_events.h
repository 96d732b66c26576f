// The console's control events that end a session, taken into the door's
// wait loop: the console window closed, Ctrl-C, Ctrl-Break, the user
// logging off or the machine shutting down.
//
// The handler Windows calls (on a thread of its own) does no work of its
// own: it notes the event and sets an event object the waiter watches, and
// the door ends the session from its wait, in order, as for a signal on
// Linux. For a closed console, a log-off or a shut-down Windows ends the
// process once the handler returns, so the handler waits there (up to the
// few seconds Windows grants) for the door's end to finish. A second
// Ctrl-C or Ctrl-Break while the first is still being dealt with means the
// orderly end is not wanted or is stuck: the console's kept input mode is
// put back and the process exits at once with 128 + the event's number.
#pragma once

#include <windows.h>

namespace galeview::platform::windows {

// The numbers the events are known by: those of the POSIX signals that
// mean the same, so that the door's ends and exit statuses are the same.
inline constexpr int kEndHangUp = 1;     // the console window closed (SIGHUP)
inline constexpr int kEndInterrupt = 2;  // Ctrl-C (SIGINT)
inline constexpr int kEndQuit = 3;       // Ctrl-Break (SIGQUIT)
inline constexpr int kEndTerminate = 15; // log-off, shut-down (SIGTERM)

class ConsoleEvents {
public:
    // Installs the handler. Only one may exist at a time.
    ConsoleEvents();
    // Removes the handler; a handler waiting for the end may return.
    ~ConsoleEvents();
    ConsoleEvents(const ConsoleEvents&) = delete;
    ConsoleEvents& operator=(const ConsoleEvents&) = delete;

    // Signalled while a received event is waiting to be taken.
    HANDLE event() const;
    // The next received event's number, or 0 when none is waiting.
    int take();
    // Remembers the console input mode of h as it is now, for the exit at
    // once a second event asks for.
    void keepConsoleMode(HANDLE h);

    // What the handler does with a control event (tests call it directly):
    // TRUE when the event is the door's to deal with.
    static BOOL WINAPI Handler(DWORD type);
};

}  // namespace galeview::platform::windows
