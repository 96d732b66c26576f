// A local session on a real terminal: the sysop runs `galeview LOCAL` in a
// terminal (tmux here) and sees the door's screens with the status line,
// and can use the menu from the keyboard.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "support/door_dir.h"

using namespace galeview::testing;

namespace {

// Runs a shell command and returns its standard output.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

class Tmux {
public:
    explicit Tmux(const std::string& cmd) : socket_("galeview-test-" + std::to_string(::getpid())) {
        run(tmux() + " new-session -d -x 80 -y 25 -s door " + quote(cmd));
    }
    ~Tmux() { run(tmux() + " kill-server 2>/dev/null"); }
    std::string pane() const { return run(tmux() + " capture-pane -p -t door"); }
    void keys(const std::string& k) const { run(tmux() + " send-keys -t door " + k); }
    // Waits (bounded) until the pane shows text.
    bool waitFor(const std::string& text, int tenths = 100) const {
        for (int i = 0; i < tenths; ++i) {
            if (pane().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    static std::string quote(const std::string& s) { return "'" + s + "'"; }
    std::string tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
    std::string socket_;
};

}  // namespace

TEST(LocalSession, RunsOnTheSysopsTerminal) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    DoorDir dir("tmux");
    const std::string exitFile = dir.str() + "/exit-code";
    Tmux t("cd " + dir.str() + " && TERM=screen-256color " + GALEVIEW_BINARY + " LOCAL; echo $? > " + exitFile +
           "; sleep 60");
    ASSERT_TRUE(t.waitFor("Press (ENTER) to Continue")) << t.pane();
    EXPECT_NE(t.pane().find("1 (LOCAL) SysOp"), std::string::npos) << t.pane();  // the status line
    EXPECT_NE(t.pane().find("HOME=Help"), std::string::npos) << t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("DISCLAIMER")) << t.pane();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("Main Menu")) << t.pane();
    EXPECT_NE(t.pane().find("[I] Return To BBS"), std::string::npos) << t.pane();
    t.keys("i");
    std::string code;
    for (int i = 0; i < 100 && code.empty(); ++i) {
        code = dir.read("exit-code");
        if (code.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(code, "0\n");
}
