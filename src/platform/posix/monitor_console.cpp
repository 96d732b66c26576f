#include "platform/posix/monitor_console.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace galeview::platform {

namespace {

// Monitors one session serves at once; more are turned away.
constexpr std::size_t kMaxPeers = 8;
// Keys held for the door at most; a flood beyond it is dropped.
constexpr std::size_t kMaxKeys = 256;
constexpr std::size_t kReadChunk = 1024;
// Reads of one monitor in one wait at most, so a flood cannot hold the door.
constexpr int kReadsPerWake = 4;

std::size_t At(int row, int col) { return static_cast<std::size_t>((row - 1) * kScreenCols + col - 1); }

}  // namespace

MonitorConsole::~MonitorConsole() {
    for (auto& p : peers_) {
        waiter_.unwatch(p->fd);
        ::close(p->fd);
    }
    if (listener_.fd >= 0) waiter_.unwatch(listener_.fd);
    monitor::CloseListener(listener_);
}

std::string MonitorConsole::offer(const std::string& dir, int node, Summary summary) {
    if (offered()) return {};
    listener_ = monitor::Listen(dir, node);
    if (listener_.fd < 0) return listener_.error;
    summary_ = std::move(summary);
    waiter_.watch(listener_.fd, [this] { accept(); });
    return {};
}

int MonitorConsole::attached() const {
    return static_cast<int>(std::count_if(peers_.begin(), peers_.end(), [](const auto& p) { return p->attached; }));
}

MonitorConsole::Peer* MonitorConsole::find(int id) {
    for (auto& p : peers_)
        if (p->id == id) return p.get();
    return nullptr;
}

void MonitorConsole::accept() {
    for (;;) {
        const int fd = ::accept4(listener_.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // none left (or it went away before we took it)
        // Only the door's own user may watch or steer the session.
        if (!monitor::PeerIsOwnUser(fd) || peers_.size() >= kMaxPeers) {
            ::close(fd);
            continue;
        }
        auto p = std::make_unique<Peer>();
        p->fd = fd;
        p->id = nextId_++;
        const int id = p->id;
        peers_.push_back(std::move(p));
        waiter_.watch(fd, [this, id] {
            if (Peer* q = find(id)) onReady(*q);
        });
    }
}

void MonitorConsole::drop(int id) {
    auto it = std::find_if(peers_.begin(), peers_.end(), [id](const auto& p) { return p->id == id; });
    if (it == peers_.end()) return;
    waiter_.unwatch((*it)->fd);
    ::close((*it)->fd);
    peers_.erase(it);
    // Keys it sent before it went are kept: a key pressed just before the
    // detach key still counts.
}

// Called when the socket is readable, hung up, or (while bytes wait to go
// out) has room: both directions are tried, neither blocks.
void MonitorConsole::onReady(Peer& p) {
    const int id = p.id;
    if (!p.out.empty()) {
        flush(p);
        if (!find(id)) return;
        if (p.out.empty() && p.closing) return drop(id);
        // The socket has room again: catch the monitor up with the screen.
        if (p.out.empty() && p.attached && screen_) update(p, *screen_);
        if (!find(id)) return;
    }
    for (int i = 0; i < kReadsPerWake; ++i) {
        char buf[kReadChunk];
        const ssize_t n = ::recv(p.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (n <= 0) return drop(id);
        for (const auto& m : p.reader.feed({buf, static_cast<std::size_t>(n)})) {
            onMessage(p, m);
            if (!find(id)) return;
        }
        if (p.reader.failed()) return drop(id);
    }
}

// A monitor first says what it wants: the screen and the keyboard (attach),
// or one summary for the list of nodes (query). Attached, it only sends keys.
void MonitorConsole::onMessage(Peer& p, const monitor::Message& m) {
    using monitor::Type;
    if (p.closing) return;
    if (!p.attached && m.type == Type::kQuery && m.payload.empty()) {
        p.out += monitor::Encode(Type::kSummary, monitor::EncodeSummary(summary_ ? summary_() : monitor::NodeSummary{}));
        p.closing = true;
        const int id = p.id;
        flush(p);
        if (Peer* q = find(id); q && q->out.empty()) drop(id);
        return;
    }
    if (!p.attached && m.type == Type::kAttach && m.payload.empty()) {
        p.attached = true;
        if (screen_) update(p, *screen_);
        return;
    }
    if (p.attached && m.type == Type::kKey) {
        if (auto k = monitor::DecodeKey(m.payload)) {
            if (keys_.size() < kMaxKeys && !p.inShell) keys_.push_back({*k, p.id});
            return;
        }
    }
    if (p.inShell && m.type == Type::kShellDone && m.payload.size() == 1) {
        p.inShell = false;
        switch (m.payload[0]) {
            case 0: p.shellResult = ShellResult::kRan; break;
            case 2: p.shellResult = ShellResult::kNoTerminal; break;
            default: p.shellResult = ShellResult::kFailed; break;
        }
        p.synced = false;  // its terminal showed the shell: send it the whole screen again
        return;
    }
    drop(p.id);  // anything else breaks the protocol
}

// Sends the cells that differ from what the monitor was last sent: per row,
// one run from the first changed cell to the last. While earlier bytes still
// wait for the socket nothing is added; the next update sends the changes
// since, so a monitor that stops reading costs one screen at most.
void MonitorConsole::update(Peer& p, const TextScreen& screen) {
    if (!p.out.empty() || p.inShell) return;
    for (int row = 1; row <= kScreenRows; ++row) {
        int first = 0, last = 0;
        for (int col = 1; col <= kScreenCols; ++col) {
            if (p.synced && screen.cell(row, col) == p.shown[At(row, col)]) continue;
            if (first == 0) first = col;
            last = col;
        }
        if (first == 0) continue;
        monitor::RowCells run{row, first, {}};
        for (int col = first; col <= last; ++col) {
            const Cell c = screen.cell(row, col);
            p.shown[At(row, col)] = c;
            run.cells.push_back(c);
        }
        p.out += monitor::Encode(monitor::Type::kRow, monitor::EncodeRow(run));
    }
    const monitor::CursorState cur{screen.cursorRow(), screen.cursorCol(), screen.cursorVisible()};
    if (!p.synced || cur.row != p.cursor.row || cur.col != p.cursor.col || cur.visible != p.cursor.visible) {
        p.cursor = cur;
        p.out += monitor::Encode(monitor::Type::kCursor, monitor::EncodeCursor(cur));
    }
    p.synced = true;
    flush(p);
}

void MonitorConsole::flush(Peer& p) {
    while (!p.out.empty()) {
        const ssize_t n = ::send(p.fd, p.out.data(), p.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) return drop(p.id);
        p.out.erase(0, static_cast<std::size_t>(n));
    }
    // Wait for room only while something is left to send.
    if (p.waitingForRoom == !p.out.empty()) return;
    p.waitingForRoom = !p.out.empty();
    const int id = p.id;
    waiter_.watch(
        p.fd, [this, id] {
            if (Peer* q = find(id)) onReady(*q);
        },
        static_cast<short>(p.waitingForRoom ? POLLIN | POLLOUT : POLLIN));
}

void MonitorConsole::present(const TextScreen& screen) {
    inner_.present(screen);
    screen_ = &screen;
    if (peers_.empty()) return;
    std::vector<int> ids;
    for (auto& p : peers_)
        if (p->attached) ids.push_back(p->id);
    for (int id : ids)
        if (Peer* p = find(id)) update(*p, screen);
}

std::string MonitorConsole::readKey() {
    if (std::string k = inner_.readKey(); !k.empty()) {
        lastKeyFrom_ = 0;
        return k;
    }
    if (keys_.empty()) return {};
    Key k = std::move(keys_.front());
    keys_.pop_front();
    lastKeyFrom_ = k.from;
    return std::move(k.key);
}

// The monitor that pressed the key runs the shell on its own terminal; the
// session waits for it, as it waits for a shell on its own terminal, while
// its other monitors, the list and signals are still served. A monitor that
// goes away meanwhile ends the wait.
std::optional<ShellResult> MonitorConsole::runShellElsewhere() {
    Peer* p = lastKeyFrom_ != 0 ? find(lastKeyFrom_) : nullptr;
    if (!p || !p->attached) return std::nullopt;
    const int id = p->id;
    p->inShell = true;
    p->shellResult.reset();
    p->out += monitor::Encode(monitor::Type::kShell);
    flush(*p);
    waiter_.serveUntil([&] {
        const Peer* q = find(id);
        return !q || !q->inShell;
    });
    const Peer* q = find(id);
    return q && q->shellResult ? *q->shellResult : ShellResult::kRan;
}

}  // namespace galeview::platform
