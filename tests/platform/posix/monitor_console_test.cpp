// The session's side of the monitor on real Unix sockets in a temporary
// directory, driven by the real waiter.
#include "platform/posix/monitor_console.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <thread>

#include "line/null_line.h"
#include "platform/monitor_client.h"
#include "support/door_dir_test.h"

namespace galeview::platform {
namespace {

using namespace galeview::monitor;

// The local keyboard, scripted.
class ScriptedConsole final : public screen::SysopConsole {
public:
    std::deque<std::string> keys;
    int presents = 0;
    void present(const screen::TextScreen&) override { ++presents; }
    std::string readKey() override {
        if (keys.empty()) return {};
        std::string k = keys.front();
        keys.pop_front();
        return k;
    }
};

// A monitor's end of the socket, read without blocking.
struct Client {
    int fd = -1;
    Reader reader;
    screen::TextScreen screen;
    std::vector<Message> got;
    explicit Client(const std::string& dir, int node) {
        std::string error;
        fd = Connect(dir, node, error);
        EXPECT_GE(fd, 0) << error;
    }
    ~Client() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    void send(const std::string& bytes) const { ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
    // Takes what has arrived; false once the session has hung up.
    bool take() {
        for (;;) {
            char buf[8192];
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n == 0) return false;
            if (n < 0) return true;
            for (auto& m : reader.feed({buf, static_cast<std::size_t>(n)})) {
                if (auto r = DecodeRow(m.payload); m.type == Type::kRow && r) {
                    int col = r->col;
                    for (const screen::Cell& c : r->cells) screen.setCell(r->row, col++, c);
                }
                got.push_back(std::move(m));
            }
        }
    }
};

class MonitorConsoleTest : public testing::DoorDirTest {
protected:
    void SetUp() override {
        DoorDirTest::SetUp();
        dir = (this->DoorDirTest::dir() / "mon").string();
    }
    // Lets the session serve its sockets for a moment.
    void pump(int times = 5) {
        for (int i = 0; i < times; ++i) waiter.wait(std::chrono::milliseconds(5));
    }
    void write(int row, int col, const std::string& text, std::uint8_t attr = 0x1F) {
        for (char c : text) screen.setCell(row, col++, {static_cast<std::uint8_t>(c), attr});
    }

    std::string dir;
    line::NullLine line;
    ScriptedConsole local;
    PollWaiter waiter{line, local};
    MonitorConsole console{local, waiter};
    screen::TextScreen screen;
    NodeSummary summary{4, "Ann Oakes", 57, "main menu"};
    std::string offer() {
        return console.offer(dir, 4, [this] { return summary; });
    }
};

TEST_F(MonitorConsoleTest, MonitorsSeeTheScreenAndTypeAsTheSysop) {
    ASSERT_EQ(offer(), "");
    write(24, 1, "4 (38400) Ann Oakes");
    console.present(screen);
    Client a(dir, 4), b(dir, 4);
    a.send(Encode(Type::kAttach));
    b.send(Encode(Type::kAttach));
    pump();
    ASSERT_EQ(console.attached(), 2);
    for (Client* c : {&a, &b}) {
        ASSERT_TRUE(c->take());
        EXPECT_EQ(c->screen.dump(), screen.dump());  // the whole screen on attaching
    }
    EXPECT_EQ(local.presents, 1);  // the terminal behind is still shown the screen

    // Afterwards only what changed: one cell is one short run.
    a.got.clear();
    write(10, 40, "X");
    screen.setCursor(10, 41);
    console.present(screen);
    console.present(screen);  // nothing new: nothing sent
    ASSERT_TRUE(a.take());
    ASSERT_EQ(a.got.size(), 2u);
    EXPECT_EQ(a.got[0].payload, EncodeRow({10, 40, {{'X', 0x1F}}}));
    EXPECT_EQ(a.got[1].payload, EncodeCursor({10, 41, true}));

    // Keys: the local keyboard's first, then the monitors' in the order they came.
    a.send(Encode(Type::kKey, "q"));
    pump();
    b.send(Encode(Type::kKey, std::string("\0D", 2)));  // F10
    pump();
    local.keys.push_back("L");
    EXPECT_EQ(console.readKey(), "L");
    EXPECT_EQ(console.readKey(), "q");
    EXPECT_EQ(console.readKey(), std::string("\0D", 2));
    EXPECT_EQ(console.readKey(), "");

    // A monitor that goes away changes nothing for the others; a key it
    // sent just before it went still counts.
    a.send(Encode(Type::kKey, "z"));
    a.close();
    pump();
    EXPECT_EQ(console.readKey(), "z");
    EXPECT_EQ(console.attached(), 1);
    write(1, 1, "still here");
    console.present(screen);
    ASSERT_TRUE(b.take());
    EXPECT_EQ(b.screen.rowText(1).substr(0, 10), "still here");
}

// A monitor that stops reading never holds the session up, costs it one
// screen of bytes at most, and is caught up with the latest screen once it
// reads again.
TEST_F(MonitorConsoleTest, AMonitorThatFallsBehindCatchesUp) {
    ASSERT_EQ(offer(), "");
    console.present(screen);
    Client c(dir, 4);
    c.send(Encode(Type::kAttach));
    pump();
    for (int i = 0; i < 400; ++i) {  // far more than a socket buffer holds
        for (int row = 1; row <= 25; ++row) write(row, 1, std::string(80, static_cast<char>('a' + i % 26)), 0x07);
        write(1, 1, std::to_string(i));
        console.present(screen);
    }
    for (int i = 0; i < 200 && c.screen.dump() != screen.dump(); ++i) {
        c.take();
        waiter.wait(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(c.screen.rowText(1).substr(0, 3), "399");
    EXPECT_EQ(c.screen.dump(), screen.dump());
    EXPECT_EQ(console.attached(), 1);
}

TEST_F(MonitorConsoleTest, AListQueryGetsTheSummaryAndAHangUp) {
    ASSERT_EQ(offer(), "");
    Client c(dir, 4);
    c.send(Encode(Type::kQuery));
    pump();
    EXPECT_FALSE(c.take());
    ASSERT_EQ(c.got.size(), 1u);
    const auto s = DecodeSummary(c.got[0].payload);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->caller, "Ann Oakes");
    EXPECT_EQ(s->minutesLeft, 57);
}

// The list of running nodes, as `galeview --monitor` prints it: the live
// session with its summary, and nothing for the socket a dead one left.
TEST_F(MonitorConsoleTest, TheListShowsRunningNodesOnly) {
    ASSERT_EQ(offer(), "");
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", SocketPath(dir, 9).c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);  // node 9's session has gone; its socket stayed
    }
    std::FILE* out = std::tmpfile();
    std::atomic<bool> done = false;
    std::thread list([&] {
        ListMonitoredNodes(dir, out);
        done = true;
    });
    while (!done) waiter.wait(std::chrono::milliseconds(5));  // the session answers from its wait
    list.join();
    std::rewind(out);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), out));
    std::fclose(out);
    EXPECT_NE(text.find("    4 Ann Oakes"), std::string::npos) << text;
    EXPECT_NE(text.find("57  main menu"), std::string::npos) << text;
    EXPECT_EQ(text.find("    9 "), std::string::npos) << text;
}

TEST_F(MonitorConsoleTest, AMonitorThatBreaksTheProtocolIsDropped) {
    ASSERT_EQ(offer(), "");
    const std::string breaks[] = {
        Encode(Type::kKey, "x"),                                  // a key before attaching
        Encode(Type::kAttach) + Encode(Type::kKey, "xy"),         // not a key
        Encode(Type::kAttach) + std::string("Z\x00\x00", 3),      // no such message
        Encode(Type::kAttach) + std::string("K\x7f\xff", 3),      // too long
        Encode(Type::kAttach) + Encode(Type::kRow, "\x01\x01" "ab"),  // only the session sends the screen
    };
    for (const auto& bytes : breaks) {
        Client c(dir, 4);
        c.send(bytes);
        pump();
        EXPECT_FALSE(c.take()) << ::testing::PrintToString(bytes);
        EXPECT_EQ(console.readKey(), "");
    }
    EXPECT_EQ(console.attached(), 0);
}

TEST_F(MonitorConsoleTest, TheSocketIsTheOwnersAloneAndAStaleOneIsReplaced) {
    // A socket left by a session that died: nobody answers, so it is replaced.
    std::filesystem::create_directory(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", SocketPath(dir, 4).c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    ASSERT_EQ(offer(), "");
    struct stat st {};
    ASSERT_EQ(::stat(SocketPath(dir, 4).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A live one is not taken over.
    line::NullLine line2;
    ScriptedConsole local2;
    PollWaiter waiter2{line2, local2};
    MonitorConsole second{local2, waiter2};
    EXPECT_NE(second.offer(dir, 4, {}).find("already offers node 4"), std::string::npos);
    EXPECT_EQ(second.offer(dir, 5, {}), "");
    EXPECT_EQ(ListedNodes(dir), (std::vector<int>{4, 5}));

    // A file that is not a socket is never removed.
    {
        std::ofstream(SocketPath(dir, 6)) << "mine";
    }
    MonitorConsole third{local2, waiter2};
    EXPECT_NE(third.offer(dir, 6, {}).find("not a socket"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(SocketPath(dir, 6)));
}

TEST_F(MonitorConsoleTest, ADirectoryOthersMayEnterIsRefused) {
    const std::string open = (DoorDirTest::dir() / "open").string();
    std::filesystem::create_directory(open);
    std::filesystem::permissions(open, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_exec);
    EXPECT_NE(console.offer(open, 4, {}).find("mode 0700"), std::string::npos);
    const std::string link = (DoorDirTest::dir() / "link").string();
    std::filesystem::create_directory_symlink(open, link);
    EXPECT_NE(console.offer(link, 4, {}).find("not a directory"), std::string::npos);
    EXPECT_FALSE(console.offered());

    ASSERT_EQ(offer(), "");  // made here: the owner's alone
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Another user is kept out twice: by the directory's mode, and, should a
// sysop open the directory and the socket to everyone, by the session
// checking each peer's credentials.
TEST_F(MonitorConsoleTest, AnotherUserCannotConnect) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody";
    ASSERT_EQ(offer(), "");
    console.present(screen);
    const std::string path = SocketPath(dir, 4);
    ::chmod(DoorDirTest::dir().c_str(), 0755);  // the test's own directory, so nobody can reach "mon"

    // The child's exit: 10 connect refused, 11 connected but hung up on, 12 served.
    auto asNobody = [&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(10);
            const std::string attach = Encode(Type::kAttach) + Encode(Type::kKey, "x");
            (void)!::send(fd, attach.data(), attach.size(), MSG_NOSIGNAL);
            char buf[64];
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 5000);
            ::_exit(::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0 ? 12 : 11);
        }
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) waiter.wait(std::chrono::milliseconds(5));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(asNobody(), 10);
    ::chmod(dir.c_str(), 0755);
    ::chmod(path.c_str(), 0777);
    EXPECT_EQ(asNobody(), 11);
    EXPECT_EQ(console.readKey(), "");  // its key never arrived
    EXPECT_EQ(console.attached(), 0);
}

TEST_F(MonitorConsoleTest, TheShellRunsOnTheMonitorThatAskedForIt) {
    ASSERT_EQ(offer(), "");
    Client c(dir, 4);
    c.send(Encode(Type::kAttach) + Encode(Type::kKey, std::string("\0?", 2)));  // F5
    pump();
    local.keys.push_back("L");
    EXPECT_EQ(console.readKey(), "L");
    EXPECT_FALSE(console.runShellElsewhere());  // the local keyboard's key: the shell is local
    EXPECT_EQ(console.readKey(), std::string("\0?", 2));

    // The monitor is told to run it, and the session waits for its end,
    // still answering a list meanwhile.
    std::optional<NodeSummary> listed;
    std::thread shell([&] {
        pollfd p{c.fd, POLLIN, 0};
        while (::poll(&p, 1, 5000) == 1 && c.take()) {
            if (!c.got.empty() && c.got.back().type == Type::kShell) {
                Client q(dir, 4);
                q.send(Encode(Type::kQuery));
                pollfd pq{q.fd, POLLIN, 0};
                ::poll(&pq, 1, 5000);
                q.take();
                if (!q.got.empty()) listed = DecodeSummary(q.got[0].payload);
                c.send(Encode(Type::kShellDone, std::string(1, '\1')));
                return;
            }
        }
    });
    const auto result = console.runShellElsewhere();
    shell.join();
    EXPECT_EQ(result, screen::ShellResult::kFailed);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->caller, "Ann Oakes");

    // A monitor that goes away during its shell ends the wait.
    Client d(dir, 4);
    d.send(Encode(Type::kAttach) + Encode(Type::kKey, std::string("\0?", 2)));
    pump();
    EXPECT_EQ(console.readKey(), std::string("\0?", 2));
    std::thread gone([&] {
        pollfd p{d.fd, POLLIN, 0};
        ::poll(&p, 1, 5000);
        d.close();
    });
    EXPECT_EQ(console.runShellElsewhere(), screen::ShellResult::kRan);
    gone.join();
    EXPECT_EQ(console.attached(), 1);
}

// Each door directory's sessions have a folder of their own in the monitor
// directory: the same door directory always the same folder, two of one
// last name different ones, and the name readable and short enough for a
// socket's path.
TEST(MonitorDirectory, EachDoorDirectoryHasAFolderOfItsOwn) {
    struct Case {
        const char* doorDir;
        const char* starts;  // the folder name's readable part and its '-'
    } const cases[] = {
        {"/opt/galeview/door", "door-"},
        {"/home/bbs2/galeview/door", "door-"},
        {"/opt/galeview/door/", "door-"},
        {"/srv/BBS Doors/Galeview (node dir)", "Galeview__node_dir_-"},
        {"/srv/a-very-long-door-directory-name-indeed", "a-very-long-door-directo-"},
        {"/", "door-"},
    };
    std::set<std::string> names;
    for (const Case& c : cases) {
        const std::string name = DoorFolderName(c.doorDir);
        EXPECT_EQ(name.rfind(c.starts, 0), 0u) << name;
        EXPECT_EQ(name.size(), std::string(c.starts).size() + 12) << name;
        EXPECT_EQ(name, DoorFolderName(c.doorDir));
        names.insert(name);
    }
    EXPECT_EQ(names.size(), std::size(cases));  // the trailing slash included: a different string, its own folder
    EXPECT_EQ(DoorFolderPath("/run/user/1000/galeview", "/opt/galeview/door"),
              "/run/user/1000/galeview/" + DoorFolderName("/opt/galeview/door"));
}

}  // namespace
}  // namespace galeview::platform
