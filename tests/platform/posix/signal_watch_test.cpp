// Signals taken into the wait: the pipe a handler writes, the real waiter
// serving it while it waits and while it sleeps, and the exit at once that
// a second signal asks for, with the kept terminal settings put back.
#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "line/null_line.h"
#include "platform/posix/poll_waiter.h"
#include "platform/posix/signal_watch.h"
#include "screen/sysop_console.h"

using namespace galeview;
using namespace galeview::platform;

namespace {

struct Woken {
    int signo;
};

}  // namespace

TEST(SignalWatch, SignalsReachTheWaiterWhileItWaitsAndWhileItSleeps) {
    line::NullLine line;
    screen::HeadlessConsole console;
    PollWaiter waiter(line, console);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        for (bool sleeping : {false, true}) {
            SCOPED_TRACE(std::to_string(sig) + (sleeping ? " sleeping" : " waiting"));
            // A fresh watch each time: a second signal to one watch would end this process.
            SignalWatch signals;
            waiter.watch(signals.fd(), [&] { throw Woken{signals.take()}; });
            EXPECT_EQ(signals.take(), 0);
            ::raise(sig);
            try {
                if (sleeping) waiter.sleep(std::chrono::hours(1));
                else waiter.wait(std::chrono::hours(1));
                ADD_FAILURE() << "the waiter returned without serving the signal";
            } catch (const Woken& w) {
                EXPECT_EQ(w.signo, sig);
            }
            EXPECT_EQ(signals.take(), 0);
            waiter.unwatch(signals.fd());
        }
    }
    waiter.wait(std::chrono::milliseconds(0));  // nothing watched any more: nothing thrown
}

TEST(SignalWatch, SleepServesAWatchedDescriptor) {
    line::NullLine line;
    screen::HeadlessConsole console;
    PollWaiter waiter(line, console);
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    ASSERT_EQ(::write(p[1], "x", 1), 1);
    int served = 0;
    waiter.watch(p[0], [&] {
        char c;
        ASSERT_EQ(::read(p[0], &c, 1), 1);
        if (++served == 1) throw Woken{0};
    });
    EXPECT_THROW(waiter.sleep(std::chrono::hours(1)), Woken);
    EXPECT_EQ(served, 1);
    ::close(p[0]);
    ::close(p[1]);
}

TEST(SignalWatch, ASecondSignalExitsAtOnceWithTheTerminalPutBack) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios cooked{};
    ASSERT_EQ(::tcgetattr(slave, &cooked), 0);
    ASSERT_TRUE(cooked.c_lflag & ECHO);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SignalWatch signals;
        signals.keepTerminal(slave);
        termios raw = cooked;
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
        ::raise(SIGTERM);  // taken into the pipe: the door would begin its end
        ::raise(SIGINT);   // the second: out at once
        ::_exit(99);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_TRUE(after.c_lflag & ICANON);
    ::close(master);
    ::close(slave);
}

// In a child, as the door would see them: a hang-up signalled again and a
// SIGPIPE change nothing (the first hang-up waits in the pipe, once); any
// other signal after the first still exits at once.
TEST(SignalWatch, AHangUpAgainOrASigpipeIsNoSecondSignal) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SignalWatch signals;
        ::raise(SIGHUP);
        ::raise(SIGHUP);
        ::raise(SIGPIPE);
        if (signals.take() != SIGHUP || signals.take() != 0) ::_exit(98);
        ::raise(SIGUSR1);
        ::_exit(99);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGUSR1);
}

// A watch put away gives the signals back as they were; one kept until the
// exit still takes a hang-up after it is gone, where the default would
// kill the process on its way out.
TEST(SignalWatch, AKeptWatchStillTakesAHangUpAfterItIsGone) {
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "not kept");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::signal(SIGHUP, SIG_DFL);
            {
                SignalWatch signals;
                if (kept) signals.keepUntilExit();
                ::raise(SIGHUP);  // the session's end
            }
            ::raise(SIGHUP);  // signalled again while the program winds down
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (kept) {
            ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 0);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGHUP);
        }
    }
}

// While the sysop's shell has the terminal, the interrupt key typed there
// (the terminal's own SIGINT to its foreground group) does not reach the
// door, but SIGINT sent by another program still does; once the shell is
// gone the key counts again. In a child that leads its own session on a
// fresh pseudo-terminal.
TEST(SignalWatch, DuringTheShellOnlyTheTerminalsOwnInterruptsAreDropped) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setsid();
        if (::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(90);
        termios t{};
        ::tcgetattr(slave, &t);
        t.c_lflag |= ISIG | ICANON;
        ::tcsetattr(slave, TCSANOW, &t);
        SignalWatch signals;
        // Typed: a ^C, then a line read back, so the ^C has been dealt with.
        auto typeInterrupt = [&] {
            if (::write(master, "\x03ok\n", 4) != 4) ::_exit(91);
            char buf[16];
            if (::read(slave, buf, sizeof buf) <= 0) ::_exit(92);
        };
        {
            TerminalInterruptsDropped shellRuns;
            typeInterrupt();
            if (signals.take() != 0) ::_exit(93);
            ::kill(::getpid(), SIGINT);
            if (signals.take() != SIGINT) ::_exit(94);
        }
        // The shell gone, a typed ^C counts again: here a second signal.
        typeInterrupt();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    ::close(master);
    ::close(slave);
}
