#include "platform/monitor_client.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

#include "monitor/monitor_folders.h"
#include "monitor/monitor_protocol.h"
#include "platform/monitor_session_link.h"
#include "platform/shell.h"
#include "platform/system.h"

namespace galeview::platform {


bool Apply(const monitor::Message& m, screen::TextScreen& screen) {
    switch (m.type) {
        case monitor::Type::kRow: {
            const auto r = monitor::DecodeRow(m.payload);
            if (!r) return false;
            int col = r->col;
            for (const screen::Cell& c : r->cells) screen.setCell(r->row, col++, c);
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

int ReportAttachEnd(AttachEnd end, int node) {
    switch (end) {
        case AttachEnd::kDetached: std::printf("Detached from node %d; the session goes on.\n", node); return 0;
        case AttachEnd::kSessionEnded: std::printf("The session on node %d has ended.\n", node); return 0;
        case AttachEnd::kBroken: break;
    }
    std::fprintf(stderr, "galeview: node %d sent something the monitor does not understand\n", node);
    return 1;
}

int RunAttachment(int node, const std::function<AttachEnd()>& attach) {
    AttachEnd end = AttachEnd::kSessionEnded;
    try {
        end = attach();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "galeview: the monitor cannot run: %s\n", e.what());
        return 1;
    }
    return ReportAttachEnd(end, node);
}

bool Attachment::received(std::string_view bytes) {
    bool going = true;
    for (const auto& m : reader_.feed(bytes)) {
        if (m.type == monitor::Type::kShell && m.payload.empty()) {
            // The sysop's shell, on this terminal; the session waits for it.
            const screen::ShellResult r = RunShell(view_);
            const char code = r == screen::ShellResult::kRan ? 0 : r == screen::ShellResult::kNoTerminal ? 2 : 1;
            going = link_.sendAll(monitor::Encode(monitor::Type::kShellDone, std::string(1, code)));
        } else if (!Apply(m, screen_)) {
            end_ = AttachEnd::kBroken;
            going = false;
        }
        if (!going) break;
    }
    if (reader_.failed()) {
        end_ = AttachEnd::kBroken;
        return false;
    }
    view_.present(screen_);
    return going;
}

bool Attachment::sendKeys() {
    for (std::string k; !(k = view_.readKey()).empty();) {
        if (k.size() == 1 && k[0] == kDetachKey) {
            end_ = AttachEnd::kDetached;
            return false;
        }
        if (!link_.sendAll(monitor::Encode(monitor::Type::kKey, k))) return false;
    }
    return true;
}


namespace {

// How long a list waits for one session's answer: a session in its shell or
// in a timed pause answers late, and is listed as busy.
constexpr int kQueryTimeoutMs = 2000;

// One node's summary, or nullopt when it does not answer in time.
std::optional<monitor::NodeSummary> Query(SessionLink& link) {
    if (!link.sendAll(monitor::Encode(monitor::Type::kQuery))) return std::nullopt;
    monitor::Reader reader;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kQueryTimeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return std::nullopt;
        char buf[1024];
        const long n = link.receive(buf, sizeof buf, static_cast<int>(left));
        if (n <= 0) return std::nullopt;
        for (const auto& m : reader.feed({buf, static_cast<std::size_t>(n)}))
            if (m.type == monitor::Type::kSummary) return monitor::DecodeSummary(m.payload);
        if (reader.failed()) return std::nullopt;
    }
}

// The list's heading, and the rows of the live nodes in one door folder.
constexpr const char* kListHeading = "Node  Caller                          Left  Doing\n";
std::string nodeRows(const std::string& dir) {
    std::string rows;
    for (int node : OfferedNodes(dir)) {
        std::string error;
        auto link = ConnectNode(dir, node, error);
        if (!link) continue;  // the node of a session that has gone
        const auto s = Query(*link);
        link.reset();
        char row[256];
        if (s) std::snprintf(row, sizeof row, "%5d %-30s %5d  %s\n", node, s->caller.c_str(), s->minutesLeft, s->activity.c_str());
        else std::snprintf(row, sizeof row, "%5d %-30s %5s  %s\n", node, "?", "?", "busy (no answer)");
        rows += row;
    }
    return rows;
}

// Whether a session answers on node in dir.
bool nodeRuns(const std::string& dir, int node) {
    std::string error;
    return ConnectNode(dir, node, error) != nullptr;
}

}  // namespace

int ListMonitoredNodes(const std::string& dir, std::FILE* out) {
    if (const std::string err = PrepareMonitorDirectory(dir); !err.empty()) {
        std::fprintf(stderr, "galeview: %s\n", err.c_str());
        return 1;
    }
    const std::string rows = nodeRows(dir);
    if (rows.empty()) std::fprintf(out, "No session is running (monitor directory %s).\n", dir.c_str());
    else std::fprintf(out, "%s%sAttach with: galeview --monitor NODE   (Ctrl-] detaches)\n", kListHeading, rows.c_str());
    return 0;
}

std::string AttachCommand(const std::string& givenDir) {
    if (givenDir.empty()) return "galeview --monitor NODE";
    const bool quote = givenDir.find_first_of(" \t") != std::string::npos;
    return "galeview --monitor-dir " + (quote ? "\"" + givenDir + "\"" : givenDir) + " --monitor NODE";
}

int ListMonitors(const std::string& base, std::FILE* out, const std::string& givenDir) {
    if (const std::string err = PrepareMonitorDirectory(base); !err.empty()) {
        std::fprintf(stderr, "galeview: %s\n", err.c_str());
        return 1;
    }
    int doors = 0;
    for (const auto& f : DoorFolders(base)) {
        const std::string rows = nodeRows(f.path);
        if (rows.empty()) continue;
        if (doors++ == 0) std::fputs(kListHeading, out);
        std::fprintf(out, "Door directory %s\n%s", f.doorDir.empty() ? f.path.c_str() : f.doorDir.c_str(), rows.c_str());
    }
    if (doors == 0) std::fprintf(out, "No session is running (monitor directory %s).\n", base.c_str());
    else if (doors == 1) std::fprintf(out, "Attach with: %s   (Ctrl-] detaches)\n", AttachCommand(givenDir).c_str());
    else
        std::fprintf(out, "Attach with: %s, in the node's door directory   (Ctrl-] detaches)\n",
                     AttachCommand(givenDir).c_str());
    return 0;
}

int AttachMonitorNode(const std::string& base, const std::string& doorDir, int node, const std::string& givenDir) {
    const std::string own = monitor::DoorFolderPath(base, doorDir);
    if (nodeRuns(own, node)) return AttachMonitor(own, node);
    std::vector<DoorFolder> running;
    for (auto& f : DoorFolders(base))
        if (nodeRuns(f.path, node)) running.push_back(f);
    if (running.size() == 1) return AttachMonitor(running[0].path, node);
    if (running.empty()) {
        std::fprintf(stderr, "galeview: no session runs on node %d (monitor directory %s)\n", node, base.c_str());
        return 1;
    }
    std::fprintf(stderr, "galeview: node %d runs in %zu door directories:\n", node, running.size());
    for (const auto& f : running) std::fprintf(stderr, "  %s\n", f.doorDir.empty() ? f.path.c_str() : f.doorDir.c_str());
    std::string command = AttachCommand(givenDir);
    command.replace(command.size() - 4, 4, std::to_string(node));
    std::fprintf(stderr, "Run %s in the one you mean.\n", command.c_str());
    return 1;
}

}  // namespace galeview::platform
