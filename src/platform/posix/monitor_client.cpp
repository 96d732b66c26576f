#include "platform/monitor_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/posix/curses_console.h"
#include "platform/monitor_protocol.h"
#include "platform/posix/monitor_socket.h"
#include "platform/shell.h"

namespace galeview::platform {

namespace {

// How long a list waits for one session's answer: a session in its shell or
// in a timed pause answers late, and is listed as busy.
constexpr int kQueryTimeoutMs = 2000;

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// One node's summary, or nullopt when it does not answer in time.
std::optional<monitor::NodeSummary> Query(int fd) {
    if (!SendAll(fd, monitor::Encode(monitor::Type::kQuery))) return std::nullopt;
    monitor::Reader reader;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQueryTimeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd pfd{fd, POLLIN, 0};
        const int r = ::poll(&pfd, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        char buf[1024];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return std::nullopt;
        for (const auto& m : reader.feed({buf, static_cast<std::size_t>(n)}))
            if (m.type == monitor::Type::kSummary) return monitor::DecodeSummary(m.payload);
        if (reader.failed()) return std::nullopt;
    }
}

// Applies one message of an attached session to the screen. False when it
// breaks the protocol.
bool Apply(const monitor::Message& m, TextScreen& screen) {
    switch (m.type) {
        case monitor::Type::kRow: {
            const auto r = monitor::DecodeRow(m.payload);
            if (!r) return false;
            int col = r->col;
            for (const Cell& c : r->cells) screen.setCell(r->row, col++, c);
            return true;
        }
        case monitor::Type::kCursor: {
            const auto c = monitor::DecodeCursor(m.payload);
            if (!c) return false;
            screen.setCursor(c->row, c->col);
            screen.setCursorVisible(c->visible);
            return true;
        }
        default: return false;
    }
}

}  // namespace

namespace {

// The list's heading, and the rows of the live nodes in one door folder.
constexpr const char* kListHeading = "Node  Caller                          Left  Doing\n";
std::string nodeRows(const std::string& dir) {
    std::string rows;
    for (int node : monitor::ListedNodes(dir)) {
        std::string error;
        const int fd = monitor::Connect(dir, node, error);
        if (fd < 0) continue;  // the socket of a session that has gone
        const auto s = Query(fd);
        ::close(fd);
        char row[256];
        if (s) std::snprintf(row, sizeof row, "%5d %-30s %5d  %s\n", node, s->caller.c_str(), s->minutesLeft, s->activity.c_str());
        else std::snprintf(row, sizeof row, "%5d %-30s %5s  %s\n", node, "?", "?", "busy (no answer)");
        rows += row;
    }
    return rows;
}

// Whether a session answers on node's socket in dir.
bool nodeRuns(const std::string& dir, int node) {
    std::string error;
    const int fd = monitor::Connect(dir, node, error);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

int ListMonitoredNodes(const std::string& dir, std::FILE* out) {
    if (const std::string err = monitor::PrepareDirectory(dir); !err.empty()) {
        std::fprintf(stderr, "galeview: %s\n", err.c_str());
        return 1;
    }
    const std::string rows = nodeRows(dir);
    if (rows.empty()) std::fprintf(out, "No session is running (monitor directory %s).\n", dir.c_str());
    else std::fprintf(out, "%s%sAttach with: galeview --monitor NODE   (Ctrl-] detaches)\n", kListHeading, rows.c_str());
    return 0;
}

int ListMonitors(const std::string& base, std::FILE* out) {
    if (const std::string err = monitor::PrepareDirectory(base); !err.empty()) {
        std::fprintf(stderr, "galeview: %s\n", err.c_str());
        return 1;
    }
    int doors = 0;
    for (const auto& f : monitor::DoorFolders(base)) {
        const std::string rows = nodeRows(f.path);
        if (rows.empty()) continue;
        if (doors++ == 0) std::fputs(kListHeading, out);
        std::fprintf(out, "Door directory %s\n%s", f.doorDir.empty() ? f.path.c_str() : f.doorDir.c_str(), rows.c_str());
    }
    if (doors == 0) std::fprintf(out, "No session is running (monitor directory %s).\n", base.c_str());
    else if (doors == 1) std::fputs("Attach with: galeview --monitor NODE   (Ctrl-] detaches)\n", out);
    else std::fputs("Attach with: galeview --monitor NODE, in the node's door directory   (Ctrl-] detaches)\n", out);
    return 0;
}

int AttachMonitorNode(const std::string& base, const std::string& doorDir, int node) {
    const std::string own = monitor::DoorFolderPath(base, doorDir);
    if (nodeRuns(own, node)) return AttachMonitor(own, node);
    std::vector<monitor::DoorFolder> running;
    for (auto& f : monitor::DoorFolders(base))
        if (nodeRuns(f.path, node)) running.push_back(f);
    if (running.size() == 1) return AttachMonitor(running[0].path, node);
    if (running.empty()) {
        std::fprintf(stderr, "galeview: no session runs on node %d (monitor directory %s)\n", node, base.c_str());
        return 1;
    }
    std::fprintf(stderr, "galeview: node %d runs in %zu door directories:\n", node, running.size());
    for (const auto& f : running) std::fprintf(stderr, "  %s\n", f.doorDir.empty() ? f.path.c_str() : f.doorDir.c_str());
    std::fprintf(stderr, "Run galeview --monitor %d in the one you mean.\n", node);
    return 1;
}

int AttachMonitor(const std::string& dir, int node) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fputs("galeview: --monitor NODE needs a terminal\n", stderr);
        return 1;
    }
    std::string error;
    const int fd = monitor::Connect(dir, node, error);
    if (fd < 0) {
        std::fprintf(stderr, "galeview: %s\n", error.c_str());
        return 1;
    }
    enum class End { kDetached, kSessionEnded, kBroken } end = End::kSessionEnded;
    try {
        CursesConsole view(stdin, stdout);
        TextScreen screen;
        monitor::Reader reader;
        if (!SendAll(fd, monitor::Encode(monitor::Type::kAttach))) throw std::runtime_error("send");
        bool running = true;
        while (running) {
            pollfd pfd[2] = {{fd, POLLIN, 0}, {view.pollFd(), POLLIN, 0}};
            if (::poll(pfd, 2, -1) < 0 && errno != EINTR) break;
            if (pfd[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {  // the monitor's own terminal is gone
                end = End::kDetached;
                break;
            }
            if (pfd[0].revents) {
                char buf[4096];
                const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;  // the session has ended
                for (const auto& m : reader.feed({buf, n > 0 ? static_cast<std::size_t>(n) : 0})) {
                    if (m.type == monitor::Type::kShell && m.payload.empty()) {
                        // The sysop's shell, on this terminal; the session waits for it.
                        const ShellResult r = RunShell(view);
                        const char code = r == ShellResult::kRan ? 0 : r == ShellResult::kNoTerminal ? 2 : 1;
                        if (!SendAll(fd, monitor::Encode(monitor::Type::kShellDone, std::string(1, code)))) break;
                    } else if (!Apply(m, screen)) {
                        end = End::kBroken;
                        running = false;
                        break;
                    }
                }
                if (reader.failed()) {
                    end = End::kBroken;
                    break;
                }
                view.present(screen);
            }
            // Keys are read after every wake: curses may hold a key already
            // taken from the terminal.
            for (std::string k; running && !(k = view.readKey()).empty();) {
                if (k.size() == 1 && k[0] == kDetachKey) {
                    end = End::kDetached;
                    running = false;
                } else if (!SendAll(fd, monitor::Encode(monitor::Type::kKey, k))) {
                    running = false;
                }
            }
        }
    } catch (const std::exception& e) {
        ::close(fd);
        std::fprintf(stderr, "galeview: the monitor cannot run: %s\n", e.what());
        return 1;
    }
    ::close(fd);
    switch (end) {
        case End::kDetached: std::printf("Detached from node %d; the session goes on.\n", node); return 0;
        case End::kSessionEnded: std::printf("The session on node %d has ended.\n", node); return 0;
        case End::kBroken: break;
    }
    std::fprintf(stderr, "galeview: node %d sent something the monitor does not understand\n", node);
    return 1;
}

}  // namespace galeview::platform
