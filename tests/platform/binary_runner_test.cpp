// The end-to-end runner itself, against the shell: the line is a raw pty,
// input reaches the child, exit codes come back, the cursor query is
// answered, and a child left running is killed.
#include "support/binary_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <stdexcept>

namespace galeview::testing {
namespace {

RunOptions Shell(const std::string& script) {
    RunOptions o;
    o.program = "/bin/sh";
    o.emulator.clear();  // the machine's own shell
    o.args = {"-c", script};
    return o;
}

TEST(BinaryRunner, RawLineBothWaysAndExitCode) {
    BinaryRunner r(Shell("printf 'ready\\n'; read x; printf 'got:%s\\n' \"$x\"; exit 3"));
    ASSERT_TRUE(r.readUntilContains("ready\n"));
    // No CR is added to LF on the way out, and nothing typed is echoed.
    EXPECT_EQ(r.takeOutput(), "ready\n");
    r.write("abc\n");
    const auto status = r.waitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 3);
    EXPECT_EQ(r.takeOutput(), "got:abc\n");
    EXPECT_FALSE(r.running());
}

TEST(BinaryRunner, StdinStdoutAndStderrAreTheLine) {
    BinaryRunner r(Shell("test -t 0 && test -t 1 && test -t 2 && echo tty; echo err >&2"));
    ASSERT_TRUE(r.waitExit().has_value());
    EXPECT_EQ(r.output(), "tty\nerr\n");
}

TEST(BinaryRunner, WorkingDirectoryAndEnvironment) {
    RunOptions o = Shell("echo \"$GV_ONE:$HOME:$(pwd)\"");
    o.workDir = "/tmp";
    o.env = {{"GV_ONE", "1"}, {"HOME", "/nowhere"}};
    BinaryRunner r(o);
    ASSERT_TRUE(r.waitExit().has_value());
    EXPECT_EQ(r.output(), "1:/nowhere:/tmp\n");
}

TEST(BinaryRunner, AnswersTheCursorQueryFromTheCallersScreen) {
    // The reply is 6 bytes: ESC [ 3 ; 5 R. The query is split over two writes.
    BinaryRunner r(Shell("printf '\\033[3;5H\\033['; sleep 0.1; printf '6n'; head -c 6 | tr '\\033' E"));
    ASSERT_TRUE(r.waitExit().has_value());
    EXPECT_EQ(r.cursorQueries(), 1);
    EXPECT_NE(r.output().find("E[3;5R"), std::string::npos) << r.output();
}

TEST(BinaryRunner, QueryLeftUnansweredWhenAsked) {
    RunOptions o = Shell("printf '\\033[6n'; read x; echo done");
    o.answerCursorQuery = false;
    BinaryRunner r(o);
    EXPECT_FALSE(r.readUntilContains("done", std::chrono::milliseconds(200)));
    EXPECT_EQ(r.cursorQueries(), 0);
}

TEST(BinaryRunner, TerminalRendersWhatWasSent) {
    BinaryRunner r(Shell("printf '\\033[2;3H\\033[1;33;44mHi'"));
    ASSERT_TRUE(r.waitExit().has_value());
    EXPECT_EQ(r.terminal().cell(2, 3).ch, 'H');
    EXPECT_EQ(r.terminal().cell(2, 3).fg, 14);
    EXPECT_EQ(r.terminal().cell(2, 3).bg, 1);
}

TEST(BinaryRunner, KillsAChildLeftRunning) {
    pid_t pid;
    {
        BinaryRunner r(Shell("exec cat"));
        pid = r.pid();
        r.write("echo\n");
        ASSERT_TRUE(r.readUntilContains("echo\n"));
        EXPECT_FALSE(r.waitExit(std::chrono::milliseconds(50)).has_value());
        EXPECT_TRUE(r.running());
    }
    EXPECT_NE(::kill(pid, 0), 0);
    EXPECT_EQ(errno, ESRCH);

    BinaryRunner r(Shell("exec cat"));
    r.kill(SIGTERM);
    const auto status = r.waitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, SIGTERM);
}

TEST(BinaryRunner, AProgramThatCannotStartThrows) {
    RunOptions o;
    o.program = "/nonexistent/galeview";
    o.emulator.clear();
    EXPECT_THROW(BinaryRunner r(o), std::runtime_error);
    o = Shell("true");
    o.workDir = "/nonexistent-directory";
    EXPECT_THROW(BinaryRunner r(o), std::runtime_error);
}

TEST(BinaryRunner, SocketLineOnDescriptor3) {
    RunOptions o = Shell("echo hello >&3; head -n 1 <&3; echo local-only");
    o.line = RunOptions::Line::Socket;
    BinaryRunner r(o);
    ASSERT_TRUE(r.readUntilContains("hello\n"));
    r.write("ping\n");
    ASSERT_TRUE(r.waitExit().has_value());
    EXPECT_EQ(r.output(), "hello\n");
    EXPECT_EQ(r.localOutput(), "ping\nlocal-only\n");
}

TEST(BinaryRunner, CpuTimeIsCounted) {
    BinaryRunner r(Shell("i=0; while [ $i -lt 30000 ]; do i=$((i+1)); done; echo done; read x"));
    ASSERT_TRUE(r.readUntilContains("done"));
    const auto running = r.cpuTime();
    r.write("\n");
    ASSERT_TRUE(r.waitExit().has_value());
    EXPECT_GT(r.cpuTime().count(), 0);
    EXPECT_GE(r.cpuTime(), running);
}

}  // namespace
}  // namespace galeview::testing
