#include "platform/windows/console_events.h"

#include <atomic>

namespace galeview::platform::windows {
namespace {

// The one installed watch's state, reached by the handler's thread.
struct State {
    HANDLE ready = nullptr;  // manual-reset: an event waits to be taken
    HANDLE ended = nullptr;  // manual-reset: the watch is gone, the door's end is over
    std::atomic<int> pending{0};
    std::atomic<bool> ending{false};  // an event has been taken: the end is under way
    HANDLE keptHandle = INVALID_HANDLE_VALUE;
    DWORD keptMode = 0;
    bool kept = false;
};
std::atomic<State*> g_state{nullptr};

// Windows ends the process this long after a close, log-off or shut-down
// event reaches the handler; the handler gives the door a little less.
constexpr DWORD kCloseGraceMs = 4500;

int NumberOf(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT: return kEndInterrupt;
        case CTRL_BREAK_EVENT: return kEndQuit;
        case CTRL_CLOSE_EVENT: return kEndHangUp;
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: return kEndTerminate;
        default: return 0;
    }
}

}  // namespace

BOOL WINAPI ConsoleEvents::Handler(DWORD type) {
    State* s = g_state.load();
    const int number = NumberOf(type);
    if (!s || number == 0) return FALSE;
    const bool killing = type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT;
    if (!killing && (s->ending.load() || s->pending.load() != 0)) {
        // The second key: out at once, the console as it was kept.
        if (s->kept) ::SetConsoleMode(s->keptHandle, s->keptMode);
        ::ExitProcess(static_cast<UINT>(128 + number));
    }
    int expected = 0;
    s->pending.compare_exchange_strong(expected, number);
    ::SetEvent(s->ready);
    if (killing) ::WaitForSingleObject(s->ended, kCloseGraceMs);
    return TRUE;
}

ConsoleEvents::ConsoleEvents() {
    auto* s = new State;
    s->ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s->ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_state.store(s);
    ::SetConsoleCtrlHandler(&ConsoleEvents::Handler, TRUE);
}

ConsoleEvents::~ConsoleEvents() {
    ::SetConsoleCtrlHandler(&ConsoleEvents::Handler, FALSE);
    State* s = g_state.exchange(nullptr);
    ::SetEvent(s->ended);
    // A handler thread may still be waiting on the events: they, and the
    // state, are left for the process's end rather than closed under it.
}

HANDLE ConsoleEvents::event() const { return g_state.load()->ready; }

int ConsoleEvents::take() {
    State* s = g_state.load();
    const int number = s->pending.exchange(0);
    if (number == 0) return 0;
    s->ending.store(true);
    ::ResetEvent(s->ready);
    return number;
}

void ConsoleEvents::keepConsoleMode(HANDLE h) {
    State* s = g_state.load();
    DWORD mode = 0;
    if (!::GetConsoleMode(h, &mode)) return;
    s->keptHandle = h;
    s->keptMode = mode;
    s->kept = true;
}

}  // namespace galeview::platform::windows
