// Signals to the real binary, as a BBS or the kernel sends them: the caller
// on a pseudo-terminal at the main menu, then a hang-up or a request to stop.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <csignal>

#include "support/binary_runner.h"
#include "support/door_dir.h"

using namespace galeview::testing;
using namespace std::chrono_literals;

namespace {

bool reachMenu(BinaryRunner& door) {
    for (int i = 0; i < 2; ++i) {
        if (!door.waitForScreen("Press (ENTER) to Continue")) return false;
        door.write("\r");
        door.readFor(200ms);
    }
    return door.waitForScreen("Use [ or ]  Keys or Press Highlighted Letters");
}

time_t modified(const DoorDir& dir, const char* name) {
    struct stat st {};
    return ::stat((dir.path() / name).c_str(), &st) == 0 ? st.st_mtime : 0;
}

}  // namespace

TEST(Signals, EachSignalAtTheMenuOrDuringOutputEndsTheSessionInOrder) {
    struct Case {
        int signo;
        int status;
        bool logged;
        const char* typed;  // what the caller types just before the signal
    } cases[] = {{SIGHUP, 0, false, ""},   {SIGTERM, 143, true, ""},   {SIGINT, 130, true, ""},
                 {SIGQUIT, 131, true, ""}, {SIGTERM, 143, true, "h"}, {SIGHUP, 0, false, "h"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signo) + " after '" + c.typed + "'");
        DoorDir dir("signal-" + std::to_string(c.signo) + c.typed);
        dir.copyFixture("dropfiles/doorsys_full.sys", "door.sys");
        dir.configure("door.sys");
        // An old modification time shows whether the door wrote the file back.
        const utimbuf old{1000000000, 1000000000};
        ASSERT_EQ(::utime((dir.path() / "door.sys").c_str(), &old), 0);

        RunOptions o;
        o.args = {"--line", "stdio", "door.cfg"};
        o.workDir = dir.str();
        BinaryRunner door(o);
        ASSERT_TRUE(reachMenu(door)) << door.terminal().dump();
        // "h" starts a screen of several pages: the signal comes while it is sent.
        if (*c.typed) door.write(c.typed);
        door.kill(c.signo);
        const auto status = door.waitExit(10s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
        EXPECT_EQ(status->code, c.status);
        EXPECT_NE(modified(dir, "door.sys"), old.modtime);
        const std::string log = dir.read("PORTICO.ERR");
        EXPECT_EQ(log.find("Portico: ERROR #  " + std::to_string(c.status) + "  AT LINE  0  ON ") == 0, c.logged) << log;
    }
}
