// The session's side of the sysop's monitor: the sysop's console, offered
// also on the node's Unix-domain socket.
//
// It stands in front of the real console (a terminal, or none). Each
// monitor attached to it is sent the local screen as cells, changes only,
// and its keys are read as the sysop's own keys. Work happens in the
// waiter's wait, on the listening socket and the monitors' sockets, and in
// present(); with no monitor attached present() only passes the screen on,
// and nothing else runs.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/monitor_protocol.h"
#include "platform/posix/monitor_socket.h"
#include "platform/posix/poll_waiter.h"
#include "platform/sysop_console.h"
#include "platform/system.h"

namespace galeview::platform {

class MonitorConsole final : public SysopConsole, public MonitorOffer {
public:

    MonitorConsole(SysopConsole& inner, PollWaiter& waiter) : inner_(inner), waiter_(waiter) {}
    ~MonitorConsole() override;
    MonitorConsole(const MonitorConsole&) = delete;
    MonitorConsole& operator=(const MonitorConsole&) = delete;

    // Starts offering the session as node in dir (see monitor_socket.h).
    // summary answers a monitor's list. Returns "" or why it cannot be offered.
    std::string offer(const std::string& dir, int node, Summary summary) override;
    bool offered() const { return listener_.fd >= 0; }
    const std::string& socketPath() const { return listener_.path; }
    // Monitors attached now.
    int attached() const;

    void present(const TextScreen& screen) override;
    // The local keyboard's key first, then the monitors' keys in arrival order.
    std::string readKey() override;
    int pollFd() const override { return inner_.pollFd(); }
    void suspend() override { inner_.suspend(); }
    void resume() override { inner_.resume(); }
    bool interactive() const override { return inner_.interactive(); }
    std::optional<ShellResult> runShellElsewhere() override;

private:
    struct Peer {
        int fd = -1;
        int id = 0;
        bool attached = false;
        bool closing = false;  // a list query was answered: hang up once sent
        monitor::Reader reader;
        std::string out;  // framed bytes not yet taken by the socket
        bool waitingForRoom = false;  // watched for POLLOUT
        // Running the sysop's shell on its terminal, and how that ended.
        bool inShell = false;
        std::optional<ShellResult> shellResult;
        // What this monitor was last sent, the base of the next changes.
        bool synced = false;
        std::array<Cell, kScreenCols * kScreenRows> shown{};
        monitor::CursorState cursor{};
    };
    struct Key {
        std::string key;
        int from;  // the peer's id
    };

    void accept();
    void onReady(Peer& p);
    void onMessage(Peer& p, const monitor::Message& m);
    void update(Peer& p, const TextScreen& screen);
    void flush(Peer& p);
    void drop(int id);
    Peer* find(int id);

    SysopConsole& inner_;
    PollWaiter& waiter_;
    monitor::Listener listener_;
    Summary summary_;
    std::vector<std::unique_ptr<Peer>> peers_;
    std::deque<Key> keys_;
    int nextId_ = 1;
    int lastKeyFrom_ = 0;  // 0: the local keyboard
    const TextScreen* screen_ = nullptr;  // the screen last presented
};

}  // namespace galeview::platform
