#include "monitor/monitored_console.h"

#include <algorithm>

namespace galeview::monitor {

namespace {

// Monitors one session serves at once; more are turned away.
constexpr std::size_t kMaxPeers = 8;
// Keys held for the door at most; a flood beyond it is dropped.
constexpr std::size_t kMaxKeys = 256;
constexpr std::size_t kReadChunk = 1024;
// Reads of one monitor in one wait at most, so a flood cannot hold the door.
constexpr int kReadsPerWake = 4;

std::size_t At(int row, int col) { return static_cast<std::size_t>((row - 1) * screen::kScreenCols + col - 1); }

}  // namespace

// The channels close before the transport that made them.
MonitoredConsole::~MonitoredConsole() { peers_.clear(); }

std::string MonitoredConsole::offer(const std::string& dir, int node, Summary summary) {
    if (offered()) return {};
    if (std::string error = transport_->listen(dir, node, [this] { accept(); }); !error.empty()) return error;
    summary_ = std::move(summary);
    return {};
}

int MonitoredConsole::attached() const {
    return static_cast<int>(std::count_if(peers_.begin(), peers_.end(), [](const auto& p) { return p->attached; }));
}

MonitoredConsole::Peer* MonitoredConsole::find(int id) {
    for (auto& p : peers_)
        if (p->id == id) return p.get();
    return nullptr;
}

void MonitoredConsole::accept() {
    for (;;) {
        // Only the door's own user may watch or steer the session: the
        // transport hangs up on anyone else.
        std::unique_ptr<MonitorChannel> channel = transport_->take();
        if (!channel) return;  // none left (or it went away before we took it)
        if (peers_.size() >= kMaxPeers) continue;  // closed as it goes
        auto p = std::make_unique<Peer>();
        p->channel = std::move(channel);
        p->id = nextId_++;
        const int id = p->id;
        MonitorChannel& c = *p->channel;
        peers_.push_back(std::move(p));
        c.watch(
            [this, id] {
                if (Peer* q = find(id)) onReady(*q);
            },
            false);
    }
}

void MonitoredConsole::drop(int id) {
    auto it = std::find_if(peers_.begin(), peers_.end(), [id](const auto& p) { return p->id == id; });
    if (it == peers_.end()) return;
    peers_.erase(it);  // closes its channel
    // Keys it sent before it went are kept: a key pressed just before the
    // detach key still counts.
}

// Called when the channel is readable, hung up, or (while bytes wait to go
// out) has room: both directions are tried, neither blocks.
void MonitoredConsole::onReady(Peer& p) {
    const int id = p.id;
    if (!p.out.empty()) {
        flush(p);
        if (!find(id)) return;
        if (p.out.empty() && p.closing) return drop(id);
        // The channel has room again: catch the monitor up with the screen.
        if (p.out.empty() && p.attached && screen_) update(p, *screen_);
        if (!find(id)) return;
    }
    for (int i = 0; i < kReadsPerWake; ++i) {
        char buf[kReadChunk];
        const long n = p.channel->receive(buf, sizeof buf);
        if (n == 0) return;
        if (n < 0) return drop(id);
        for (const auto& m : p.reader.feed({buf, static_cast<std::size_t>(n)})) {
            onMessage(p, m);
            if (!find(id)) return;
        }
        if (p.reader.failed()) return drop(id);
    }
}

// A monitor first says what it wants: the screen and the keyboard (attach),
// or one summary for the list of nodes (query). Attached, it only sends keys.
void MonitoredConsole::onMessage(Peer& p, const monitor::Message& m) {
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
            case 0: p.shellResult = screen::ShellResult::kRan; break;
            case 2: p.shellResult = screen::ShellResult::kNoTerminal; break;
            default: p.shellResult = screen::ShellResult::kFailed; break;
        }
        p.synced = false;  // its terminal showed the shell: send it the whole screen again
        return;
    }
    drop(p.id);  // anything else breaks the protocol
}

// Sends the cells that differ from what the monitor was last sent: per row,
// one run from the first changed cell to the last. While earlier bytes still
// wait for the transport nothing is added; the next update sends the changes
// since, so a monitor that stops reading costs one screen at most.
void MonitoredConsole::update(Peer& p, const screen::TextScreen& screen) {
    if (!p.out.empty() || p.inShell) return;
    for (int row = 1; row <= screen::kScreenRows; ++row) {
        int first = 0, last = 0;
        for (int col = 1; col <= screen::kScreenCols; ++col) {
            if (p.synced && screen.cell(row, col) == p.shown[At(row, col)]) continue;
            if (first == 0) first = col;
            last = col;
        }
        if (first == 0) continue;
        monitor::RowCells run{row, first, {}};
        for (int col = first; col <= last; ++col) {
            const screen::Cell c = screen.cell(row, col);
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

void MonitoredConsole::flush(Peer& p) {
    while (!p.out.empty()) {
        const long n = p.channel->send(p.out.data(), p.out.size());
        if (n == 0) break;
        if (n < 0) return drop(p.id);
        p.out.erase(0, static_cast<std::size_t>(n));
    }
    // Wait for room only while something is left to send.
    if (p.waitingForRoom == !p.out.empty()) return;
    p.waitingForRoom = !p.out.empty();
    const int id = p.id;
    p.channel->watch(
        [this, id] {
            if (Peer* q = find(id)) onReady(*q);
        },
        p.waitingForRoom);
}

void MonitoredConsole::present(const screen::TextScreen& screen) {
    inner_.present(screen);
    screen_ = &screen;
    if (peers_.empty()) return;
    std::vector<int> ids;
    for (auto& p : peers_)
        if (p->attached) ids.push_back(p->id);
    for (int id : ids)
        if (Peer* p = find(id)) update(*p, screen);
}

std::string MonitoredConsole::readKey() {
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
std::optional<screen::ShellResult> MonitoredConsole::runShellElsewhere() {
    Peer* p = lastKeyFrom_ != 0 ? find(lastKeyFrom_) : nullptr;
    if (!p || !p->attached) return std::nullopt;
    const int id = p->id;
    p->inShell = true;
    p->shellResult.reset();
    p->out += monitor::Encode(monitor::Type::kShell);
    flush(*p);
    transport_->serveUntil([&] {
        const Peer* q = find(id);
        return !q || !q->inShell;
    });
    const Peer* q = find(id);
    return q && q->shellResult ? *q->shellResult : screen::ShellResult::kRan;
}

}  // namespace galeview::monitor
