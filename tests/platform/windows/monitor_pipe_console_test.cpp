// The session's monitored console over the node's named pipe: a monitor
// attached in the same process sees the screen and its changes, and its
// keys come out as the sysop's; the list's query is answered and hung up;
// a monitor that goes is dropped.
#include "platform/windows/monitor_pipe_console.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/monitor_protocol.h"
#include "platform/null_line.h"
#include "platform/text_screen.h"
#include "platform/windows/event_waiter.h"
#include "platform/windows/monitor_pipe.h"
#include "platform/windows/wait_handle.h"

namespace galeview::platform::windows {
namespace {

using monitor::Type;

std::string TempFolder(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / ("galeview-pipecon-test-" + std::to_string(::GetCurrentProcessId())) / name;
    std::filesystem::remove_all(dir);
    return dir.string();
}

class ScriptedConsole final : public SysopConsole {
public:
    std::deque<std::string> keys;
    void present(const TextScreen&) override {}
    std::string readKey() override {
        if (keys.empty()) return {};
        std::string k = keys.front();
        keys.pop_front();
        return k;
    }
};

// A monitor's end: blocking writes, reads that give up after a while.
struct Monitor {
    HANDLE h = INVALID_HANDLE_VALUE;
    monitor::Reader reader;
    TextScreen screen;
    bool hungUp = false;
    Monitor(const std::string& folder, int node) {
        std::string error;
        h = ConnectMonitorPipe(folder, node, error);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << error;
    }
    ~Monitor() { close(); }
    void close() {
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
    bool send(const std::string& bytes) const {
        Event done;
        OVERLAPPED o{};
        o.hEvent = done.get();
        DWORD n = 0;
        if (!::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &o) && ::GetLastError() != ERROR_IO_PENDING)
            return false;
        return ::GetOverlappedResult(h, &o, &n, TRUE) && n == bytes.size();
    }
    // One read of what has arrived (up to ms), applied to screen.
    std::vector<monitor::Message> take(DWORD ms) {
        std::vector<monitor::Message> got;
        Event done;
        OVERLAPPED o{};
        o.hEvent = done.get();
        char buf[8192];
        DWORD n = 0;
        if (!::ReadFile(h, buf, sizeof buf, nullptr, &o) && ::GetLastError() != ERROR_IO_PENDING) {
            hungUp = true;
            return got;
        }
        if (::WaitForSingleObject(done.get(), ms) != WAIT_OBJECT_0) {
            ::CancelIo(h);
            ::GetOverlappedResult(h, &o, &n, TRUE);
            return got;
        }
        if (!::GetOverlappedResult(h, &o, &n, FALSE) || n == 0) {
            hungUp = true;
            return got;
        }
        for (auto& m : reader.feed({buf, n})) {
            if (auto r = monitor::DecodeRow(m.payload); m.type == Type::kRow && r) {
                int col = r->col;
                for (const Cell& c : r->cells) screen.setCell(r->row, col++, c);
            }
            got.push_back(std::move(m));
        }
        return got;
    }
};

struct Session {
    NullLine line;
    ScriptedConsole local;
    EventWaiter waiter{line, local};
    PipeMonitorConsole console{local, waiter};
    TextScreen screen;
    // Serves the pipe for a moment, as the door's input loop does.
    void serve() {
        for (int i = 0; i < 5; ++i) waiter.wait(std::chrono::milliseconds(20));
    }
};

std::string Row(const TextScreen& s, int row, int from, int n) {
    std::string out;
    for (int col = from; col < from + n; ++col) out += static_cast<char>(s.cell(row, col).ch);
    return out;
}

TEST(PipeMonitorConsole, AMonitorSeesTheScreenAndItsChangesAndTypesAsTheSysop) {
    const std::string folder = TempFolder("attach");
    Session s;
    ASSERT_EQ(s.console.offer(folder, 3, {}), "");
    EXPECT_TRUE(s.console.offered());
    EXPECT_NE(s.console.pipeName().find("node3"), std::string::npos);
    EXPECT_EQ(MarkedNodes(folder), std::vector<int>{3});
    for (int i = 0; const char c : std::string("STORM")) s.screen.setCell(2, 5 + i++, Cell{static_cast<std::uint8_t>(c), 0x1e});
    s.console.present(s.screen);

    Monitor m(folder, 3);
    s.serve();
    ASSERT_TRUE(m.send(monitor::Encode(Type::kAttach)));
    s.serve();
    EXPECT_EQ(s.console.attached(), 1);
    m.take(2000);
    EXPECT_EQ(Row(m.screen, 2, 5, 5), "STORM");
    EXPECT_EQ(m.screen.cell(2, 5).attr, 0x1e);

    // A change goes out as that change alone.
    s.screen.setCell(2, 5, Cell{'W', 0x1e});
    s.console.present(s.screen);
    const auto changes = m.take(2000);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].type, Type::kRow);
    EXPECT_EQ(Row(m.screen, 2, 5, 5), "WTORM");

    // The monitor's keys come after the local keyboard's.
    s.local.keys.push_back("L");
    ASSERT_TRUE(m.send(monitor::Encode(Type::kKey, "q") + monitor::Encode(Type::kKey, std::string("\0\x3b", 2))));
    s.serve();
    EXPECT_EQ(s.console.readKey(), "L");
    EXPECT_EQ(s.console.readKey(), "q");
    EXPECT_EQ(s.console.readKey(), std::string("\0\x3b", 2));
    EXPECT_EQ(s.console.readKey(), "");

    // The monitor goes: the session drops it and goes on serving the node.
    m.close();
    s.serve();
    EXPECT_EQ(s.console.attached(), 0);
    Monitor again(folder, 3);
    ASSERT_TRUE(again.send(monitor::Encode(Type::kAttach)));
    s.serve();
    EXPECT_EQ(s.console.attached(), 1);
    again.take(2000);
    EXPECT_EQ(Row(again.screen, 2, 5, 5), "WTORM");
}

TEST(PipeMonitorConsole, TheListsQueryIsAnsweredThenHungUpAndTheMarkerGoesWithTheSession) {
    const std::string folder = TempFolder("query");
    {
        Session s;
        ASSERT_EQ(s.console.offer(folder, 5, [] { return monitor::NodeSummary{5, "Ada Byrne", 42, "Storm list"}; }), "");
        Monitor m(folder, 5);
        s.serve();
        ASSERT_TRUE(m.send(monitor::Encode(Type::kQuery)));
        s.serve();
        std::vector<monitor::Message> got;
        for (int i = 0; i < 5 && !m.hungUp; ++i)
            for (auto& msg : m.take(500)) got.push_back(std::move(msg));
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got[0].type, Type::kSummary);
        const auto summary = monitor::DecodeSummary(got[0].payload);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->caller, "Ada Byrne");
        EXPECT_EQ(summary->minutesLeft, 42);
        EXPECT_TRUE(m.hungUp);
        EXPECT_EQ(s.console.attached(), 0);
    }
    EXPECT_TRUE(MarkedNodes(folder).empty());
    std::string error;
    EXPECT_EQ(ConnectMonitorPipe(folder, 5, error), INVALID_HANDLE_VALUE);
}

}  // namespace
}  // namespace galeview::platform::windows
