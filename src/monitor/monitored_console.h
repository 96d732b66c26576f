// The session's side of the sysop's monitor: the sysop's console, offered
// also to monitors over the system's own transport.
//
// It stands in front of the real console (a terminal, or none). Each
// monitor attached to it is sent the local screen as cells, changes only,
// and its keys are read as the sysop's own keys. Work happens in the
// waiter's wait, on the transport's listener and the monitors' channels,
// and in present(); with no monitor attached present() only passes the
// screen on, and nothing else runs.
//
// The transport (a Unix-domain socket, a named pipe) is behind
// MonitorTransport: it offers a node, hands over each peer that connected
// as a MonitorChannel, moves bytes without blocking, and tells the
// system's waiter what to wake for.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "monitor/monitor_offer.h"
#include "monitor/monitor_protocol.h"
#include "screen/sysop_console.h"

namespace galeview::monitor {

// One connected monitor. Closing it (destroying it) also stops its watch.
class MonitorChannel {
public:
    virtual ~MonitorChannel() = default;
    // Up to n bytes that have arrived: how many, 0 when none waits now, -1
    // when the monitor has hung up or the channel broke.
    virtual long receive(char* buf, std::size_t n) = 0;
    // Hands up to n bytes to the transport: how many it took (0 when it has
    // no room now), -1 when the channel broke.
    virtual long send(const char* buf, std::size_t n) = 0;
    // ready() runs from the waiter's wait when bytes arrived or the channel
    // hung up, and also when there is room again while wantRoom is set.
    // Watching again replaces the earlier watch.
    virtual void watch(std::function<void()> ready, bool wantRoom) = 0;
};

class MonitorTransport {
public:
    virtual ~MonitorTransport() = default;
    // Starts offering node in dir; ready() runs from the waiter's wait when
    // a monitor may be waiting to be taken. "" or why it cannot.
    virtual std::string listen(const std::string& dir, int node, std::function<void()> ready) = 0;
    virtual bool listening() const = 0;
    // Where monitors find the node (the socket's path, the pipe's name).
    virtual std::string where() const = 0;
    // The next monitor that connected and runs as this user, or null when
    // none waits. Peers of other users are hung up on here.
    virtual std::unique_ptr<MonitorChannel> take() = 0;
    // Serves the waiter's watched sources alone until done() holds.
    virtual void serveUntil(const std::function<bool()>& done) = 0;
};

class MonitoredConsole : public screen::SysopConsole, public MonitorOffer {
public:
    MonitoredConsole(screen::SysopConsole& inner, std::unique_ptr<MonitorTransport> transport)
        : inner_(inner), transport_(std::move(transport)) {}
    ~MonitoredConsole() override;
    MonitoredConsole(const MonitoredConsole&) = delete;
    MonitoredConsole& operator=(const MonitoredConsole&) = delete;

    // Starts offering the session as node in dir. summary answers a
    // monitor's list. Returns "" or why it cannot be offered.
    std::string offer(const std::string& dir, int node, Summary summary) override;
    bool offered() const { return transport_->listening(); }
    // Monitors attached now.
    int attached() const;

    void present(const screen::TextScreen& screen) override;
    // The local keyboard's key first, then the monitors' keys in arrival order.
    std::string readKey() override;
    int pollFd() const override { return inner_.pollFd(); }
    void suspend() override { inner_.suspend(); }
    void resume() override { inner_.resume(); }
    bool interactive() const override { return inner_.interactive(); }
    std::optional<screen::ShellResult> runShellElsewhere() override;

protected:
    const MonitorTransport& transport() const { return *transport_; }

private:
    struct Peer {
        std::unique_ptr<MonitorChannel> channel;
        int id = 0;
        bool attached = false;
        bool closing = false;  // a list query was answered: hang up once sent
        monitor::Reader reader;
        std::string out;  // framed bytes not yet taken by the transport
        bool waitingForRoom = false;
        // Running the sysop's shell on its terminal, and how that ended.
        bool inShell = false;
        std::optional<screen::ShellResult> shellResult;
        // What this monitor was last sent, the base of the next changes.
        bool synced = false;
        std::array<screen::Cell, screen::kScreenCols * screen::kScreenRows> shown{};
        monitor::CursorState cursor{};
    };
    struct Key {
        std::string key;
        int from;  // the peer's id
    };

    void accept();
    void onReady(Peer& p);
    void onMessage(Peer& p, const monitor::Message& m);
    void update(Peer& p, const screen::TextScreen& screen);
    void flush(Peer& p);
    void drop(int id);
    Peer* find(int id);

    screen::SysopConsole& inner_;
    std::unique_ptr<MonitorTransport> transport_;
    Summary summary_;
    std::vector<std::unique_ptr<Peer>> peers_;
    std::deque<Key> keys_;
    int nextId_ = 1;
    int lastKeyFrom_ = 0;  // 0: the local keyboard
    const screen::TextScreen* screen_ = nullptr;  // the screen last presented
};

}  // namespace galeview::monitor
