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
#include "support/tmux_session.h"

using namespace galeview::testing;

TEST(LocalSession, RunsOnTheSysopsTerminal) {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    DoorDir dir("tmux");
    const std::string exitFile = dir.str() + "/exit-code";
    TmuxSession t(80, 25, "cd " + dir.str() + " && TERM=screen-256color " + GALEVIEW_BINARY + " LOCAL; echo $? > " + exitFile +
           "; sleep 60");
    ASSERT_TRUE(t.waitFor("Press (ENTER) to Continue")) << t.text();
    EXPECT_NE(t.text().find("1 (LOCAL) SysOp"), std::string::npos) << t.text();  // the status line
    EXPECT_NE(t.text().find("HOME=Help"), std::string::npos) << t.text();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("DISCLAIMER")) << t.text();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("Main Menu")) << t.text();
    EXPECT_NE(t.text().find("[I] Return To BBS"), std::string::npos) << t.text();
    t.keys("i");
    std::string code;
    for (int i = 0; i < 100 && code.empty(); ++i) {
        code = dir.read("exit-code");
        if (code.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(code, "0\n");
}
