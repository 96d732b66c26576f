// The session's monitored console over the node's named pipe, and the
// monitor's client side (its link to a node, the list): a monitor attached
// in the same process sees the screen and its changes, and its
// keys come out as the sysop's; the list's query is answered and hung up;
// a monitor that goes is dropped.
#include "platform/windows/monitor_pipe_console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "line/null_line.h"
#include "monitor/monitor_folders.h"
#include "monitor/monitor_protocol.h"
#include "platform/monitor_client.h"
#include "platform/monitor_session_link.h"
#include "platform/windows/event_waiter.h"
#include "platform/windows/monitor_pipe.h"
#include "platform/windows/wait_handle.h"
#include "screen/text_screen.h"

namespace galeview::platform::windows {
namespace {

using monitor::Type;

std::string TempFolder(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / ("galeview-pipecon-test-" + std::to_string(::GetCurrentProcessId())) / name;
    std::filesystem::remove_all(dir);
    return dir.string();
}

class ScriptedConsole final : public screen::SysopConsole {
public:
    std::deque<std::string> keys;
    void present(const screen::TextScreen&) override {}
    std::string readKey() override {
        if (keys.empty()) return {};
        std::string k = keys.front();
        keys.pop_front();
        return k;
    }
};

// A monitor's end, over the client's own link to a node.
struct Monitor {
    std::unique_ptr<SessionLink> link;
    monitor::Reader reader;
    screen::TextScreen screen;
    bool hungUp = false;
    Monitor(const std::string& folder, int node) {
        std::string error;
        link = ConnectNode(folder, node, error);
        EXPECT_TRUE(link) << error;
    }
    void close() { link.reset(); }
    bool send(const std::string& bytes) const { return link->sendAll(bytes); }
    // Everything that arrives until the session has been quiet for ms.
    std::vector<monitor::Message> drain(DWORD ms) {
        std::vector<monitor::Message> all;
        for (auto got = take(ms); !got.empty(); got = take(ms))
            for (auto& m : got) all.push_back(std::move(m));
        return all;
    }
    // One read of what has arrived (up to ms), applied to screen.
    std::vector<monitor::Message> take(DWORD ms) {
        std::vector<monitor::Message> got;
        char buf[8192];
        const long n = link->receive(buf, sizeof buf, static_cast<int>(ms));
        if (n < 0) hungUp = true;
        if (n <= 0) return got;
        for (auto& m : reader.feed({buf, static_cast<std::size_t>(n)})) {
            if (m.type == Type::kRow || m.type == Type::kCursor) {
                EXPECT_TRUE(Apply(m, screen));
            }
            got.push_back(std::move(m));
        }
        return got;
    }
};

struct Session {
    line::NullLine line;
    ScriptedConsole local;
    EventWaiter waiter{line, local};
    PipeMonitorConsole console{local, waiter};
    screen::TextScreen screen;
    // Serves the pipe for a moment, as the door's input loop does.
    void serve() {
        for (int i = 0; i < 5; ++i) waiter.wait(std::chrono::milliseconds(20));
    }
};

std::string Row(const screen::TextScreen& s, int row, int from, int n) {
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
    for (int i = 0; const char c : std::string("STORM")) s.screen.setCell(2, 5 + i++, screen::Cell{static_cast<std::uint8_t>(c), 0x1e});
    s.console.present(s.screen);

    Monitor m(folder, 3);
    s.serve();
    ASSERT_TRUE(m.send(monitor::Encode(Type::kAttach)));
    s.serve();
    EXPECT_EQ(s.console.attached(), 1);
    m.drain(500);
    EXPECT_EQ(Row(m.screen, 2, 5, 5), "STORM");
    EXPECT_EQ(m.screen.cell(2, 5).attr, 0x1e);

    // A change goes out as that change alone.
    s.screen.setCell(2, 5, screen::Cell{'W', 0x1e});
    s.console.present(s.screen);
    const auto changes = m.drain(500);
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
    again.drain(500);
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

// A monitor that stops reading holds the session up nowhere: presents go on
// while the pipe is full, and once it reads again it catches up with the
// screen as it is now.
TEST(PipeMonitorConsole, AMonitorThatStopsReadingCatchesUpWithTheLatestScreen) {
    const std::string folder = TempFolder("slow");
    Session s;
    ASSERT_EQ(s.console.offer(folder, 4, {}), "");
    Monitor m(folder, 4);
    s.serve();
    ASSERT_TRUE(m.send(monitor::Encode(Type::kAttach)));
    s.serve();
    ASSERT_EQ(s.console.attached(), 1);
    for (int round = 0; round < 60; ++round) {
        for (int row = 1; row <= screen::kScreenRows; ++row)
            for (int col = 1; col <= screen::kScreenCols; ++col)
                s.screen.setCell(row, col, screen::Cell{static_cast<std::uint8_t>('A' + (round + row + col) % 26), 0x07});
        s.console.present(s.screen);
        s.waiter.wait(std::chrono::milliseconds(0));
    }
    for (int i = 0; i < 20; ++i) {
        m.drain(100);
        s.serve();
    }
    EXPECT_EQ(s.console.attached(), 1);
    for (int row = 1; row <= screen::kScreenRows; ++row)
        ASSERT_EQ(Row(m.screen, row, 1, screen::kScreenCols), Row(s.screen, row, 1, screen::kScreenCols)) << "row " << row;
}

// The monitor's list, as `galeview --monitor` prints it: the session serves
// its pipe on a thread of its own while the list asks it.
TEST(PipeMonitorConsole, TheListAsksEachOfferedNodeOfEachDoorDirectory) {
    const std::string base = TempFolder("list");
    const std::string doorDir = "C:\\bbs\\doors\\galeview";
    const std::string folder = monitor::DoorFolderPath(base, doorDir);
    const auto read = [](std::FILE* f) {
        std::string text(4096, '\0');
        std::rewind(f);
        text.resize(std::fread(text.data(), 1, text.size(), f));
        std::fclose(f);
        return text;
    };
    {
        Session s;
        ASSERT_EQ(s.console.offer(folder, 7, [] { return monitor::NodeSummary{7, "Ada Byrne", 42, "Storm list"}; }), "");
        std::ofstream(std::filesystem::path(folder) / monitor::kDoorDirectoryFile) << doorDir << "\r\n";
        std::atomic<bool> done{false};
        std::thread serving([&] {
            while (!done) s.waiter.wait(std::chrono::milliseconds(20));
        });
        std::FILE* out = std::tmpfile();
        const int status = ListMonitors(base, out);
        done = true;
        serving.join();
        EXPECT_EQ(status, 0);
        const std::string text = read(out);
        EXPECT_NE(text.find("Door directory " + doorDir + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("    7 Ada Byrne                         42  Storm list\n"), std::string::npos) << text;
    }
    std::FILE* out = std::tmpfile();
    EXPECT_EQ(ListMonitoredNodes(folder, out), 0);
    EXPECT_NE(read(out).find("No session is running"), std::string::npos);
}

}  // namespace
}  // namespace galeview::platform::windows
