// The sysop's shell: the console is handed away only around the shell, never
// without a terminal, and the process part starts what $SHELL names on a
// terminal only, and a shell asked to end when the session is. No
// interactive shell is ever started here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/posix/interactive_shell.h"

using namespace galeview;
using namespace galeview::platform;

namespace {

class CountingConsole final : public screen::SysopConsole {
public:
    explicit CountingConsole(bool terminal) : terminal_(terminal) {}
    void present(const screen::TextScreen&) override {}
    std::string readKey() override { return {}; }
    int pollFd() const override { return 42; }
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }
    bool interactive() const override { return terminal_; }
    int suspends = 0;
    int resumes = 0;

private:
    bool terminal_;
};

// $SHELL set for one test, and put back.
class ShellVariable {
public:
    explicit ShellVariable(const char* value) {
        if (const char* old = ::getenv("SHELL")) old_ = old;
        ::setenv("SHELL", value, 1);
    }
    ~ShellVariable() {
        if (old_) ::setenv("SHELL", old_->c_str(), 1);
        else ::unsetenv("SHELL");
    }

private:
    std::optional<std::string> old_;
};

// The terminal side of a fresh pseudo-terminal.
struct Pty {
    int master = -1, slave = -1;
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~Pty() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
};

}  // namespace

TEST(RunShell, WithoutATerminalNothingStarts) {
    CountingConsole console(false);
    int runs = 0;
    EXPECT_EQ(RunShell(console, [&](int) { ++runs; return screen::ShellResult::kRan; }), screen::ShellResult::kNoTerminal);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(console.suspends, 0);
}

TEST(RunShell, TheConsoleIsSuspendedExactlyAroundTheShell) {
    CountingConsole console(true);
    int fdSeen = -1;
    bool suspended = false;
    EXPECT_EQ(RunShell(console,
                       [&](int fd) {
                           fdSeen = fd;
                           suspended = console.suspends == 1 && console.resumes == 0;
                           return screen::ShellResult::kRan;
                       }),
              screen::ShellResult::kRan);
    EXPECT_EQ(fdSeen, 42);
    EXPECT_TRUE(suspended);
    EXPECT_EQ(console.resumes, 1);

    // A failure inside still gives the terminal back.
    EXPECT_THROW(RunShell(console, [](int) -> screen::ShellResult { throw std::runtime_error("x"); }), std::runtime_error);
    EXPECT_EQ(console.suspends, 2);
    EXPECT_EQ(console.resumes, 2);
}

TEST(RunInteractiveShell, NeedsATerminal) {
    ShellVariable shell("/bin/true");
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    EXPECT_EQ(RunInteractiveShell(-1), screen::ShellResult::kNoTerminal);
    EXPECT_EQ(RunInteractiveShell(p[0]), screen::ShellResult::kNoTerminal);
    ::close(p[0]);
    ::close(p[1]);
}

// What $SHELL names is started on the terminal and waited for; a program that
// cannot be started is told apart from one that ran.
TEST(RunInteractiveShell, StartsWhatShellNamesAndWaits) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    {
        ShellVariable shell("/bin/true");
        EXPECT_EQ(RunInteractiveShell(pty.slave), screen::ShellResult::kRan);
    }
    {
        ShellVariable shell("/bin/false");  // its own exit status is no failure to start
        EXPECT_EQ(RunInteractiveShell(pty.slave), screen::ShellResult::kRan);
    }
    {
        ShellVariable shell("/nonexistent/galeview-shell");
        EXPECT_EQ(RunInteractiveShell(pty.slave), screen::ShellResult::kFailed);
    }
}

// The wake descriptor readable (a signal asks the session to end) while the
// shell runs: the shell is hung up and the wait ends; one that ignores the
// hang-up is killed a little later. The wake event is left for the door.
TEST(RunInteractiveShell, ASignalToEndTheSessionEndsTheShellsWait) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    char dirTemplate[] = "/tmp/galeview-shell-XXXXXX";
    ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    struct Case {
        const char* name;
        const char* script;
    } cases[] = {
        {"a shell", ""},
        {"a shell that ignores hang-ups", "trap '' HUP\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/shell";
        const std::string ready = dir + "/ready";
        {
            // It says when it runs, then waits as a shell at its prompt does.
            std::FILE* f = std::fopen(path.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fprintf(f, "#!/bin/sh\n%secho > %s\nexec sleep 600\n", c.script, ready.c_str());
            std::fclose(f);
        }
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
        ShellVariable shell(path.c_str());
        int wake[2];
        ASSERT_EQ(::pipe(wake), 0);
        // The signal comes once the shell runs.
        std::thread signal([&] {
            struct stat st {};
            for (int i = 0; i < 1000 && ::stat(ready.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            [[maybe_unused]] const auto n = ::write(wake[1], "x", 1);
        });
        EXPECT_EQ(RunInteractiveShellUntil(pty.slave, wake[0]), screen::ShellResult::kRan);
        signal.join();
        char b = 0;
        EXPECT_EQ(::read(wake[0], &b, 1), 1);
        ::close(wake[0]);
        ::close(wake[1]);
        ::unlink(path.c_str());
        ::unlink(ready.c_str());
    }
    ::rmdir(dir.c_str());
}
