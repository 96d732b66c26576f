// Runs a program (by default the real galeview binary) as a BBS would, with
// the caller on a pseudo-terminal, so end-to-end tests can type as the
// caller and read what the door sent.
//
// Two ways to hand over the caller's line:
//   - Line::Pty: the child's stdin, stdout and stderr are the slave side of
//     a pty in raw mode (no echo, no line editing, no CR/LF translation), as
//     for `--line stdio`. Its controlling terminal is that pty.
//   - Line::Socket: the caller is one end of a socketpair, given to the child
//     as descriptor 3 (for `--line fd:3`); stdin, stdout and stderr are then a
//     second pty, the sysop's terminal, readable through localOutput().
//   - Line::ConnectBack: the runner listens on a loopback TCP port, as a BBS
//     does for connect-back, and starts the child with
//     `--line tcp:127.0.0.1:PORT` before the other arguments; the child's
//     stdin, stdout and stderr are the sysop's terminal, as with Socket.
//
// With telnet, the caller speaks telnet (a TelnetCaller): the door's bytes
// are run through it before they are kept and rendered (wire() keeps them as
// sent), its negotiation answers go back at once, and write() doubles 255.
//
// Every wait blocks in poll() on the child's output and a pidfd of the child;
// none sleeps. Everything the child writes is kept and also rendered by a
// CallerTerminal, which also answers the ANSI cursor query ESC [ 6 n when
// asked to.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caller_terminal.h"
#include "telnet_caller.h"

namespace galeview::testing {

struct RunOptions {
    enum class Line { Pty, Socket, ConnectBack };

    std::string program = GALEVIEW_BINARY;
    // What runs program when it is built for another machine (qemu-user for
    // a cross build's door); empty when the program runs as it is.
    std::string emulator = GALEVIEW_EMULATOR;
    std::vector<std::string> args;                            // after argv[0]
    std::string workDir;                                      // empty: the test's own
    std::vector<std::pair<std::string, std::string>> env;     // added to (or replacing in) the test's environment
    Line line = Line::Pty;
    // Answer ESC [ 6 n with ESC [ row ; col R, the caller terminal's cursor.
    bool answerCursorQuery = true;
    // The caller's client speaks telnet.
    bool telnet = false;
    // With Line::Socket: descriptor 3 is a loopback TCP connection rather
    // than one end of a socketpair, as a BBS hands over a caller's socket.
    bool loopbackTcp = false;
    // The caller's terminal reads UTF-8 rather than code page 437.
    bool utf8Terminal = false;
    // A parent like WWIV's: it reads the caller's output slowly (a small
    // piece at a time, with a pause between) and stops reading the moment it
    // notices the child has exited; what the child sent but the parent had
    // not read by then is lost.
    bool stopReadingAtExit = false;
    // The child's standard error goes to this file (a BBS's log) rather than
    // to the terminal of its standard input and output; empty: that terminal.
    std::string stderrFile;
    // Run the child as this user and group (a test run as root that needs
    // the rights of an ordinary user); -1: as the test runs.
    int runAsUid = -1;
    int runAsGid = -1;
};

struct ExitStatus {
    bool exited = false;  // true: ended by exit(code); false: killed by signal
    int code = 0;
    int signal = 0;
};

class BinaryRunner {
public:
    using Clock = std::chrono::steady_clock;
    using Predicate = std::function<bool(std::string_view output)>;

    // Starts the child; throws std::runtime_error if it cannot be started
    // (the exec failure's errno included).
    explicit BinaryRunner(RunOptions options);
    // Kills the child (and its process group) if it still runs, and reaps it.
    ~BinaryRunner();
    BinaryRunner(const BinaryRunner&) = delete;
    BinaryRunner& operator=(const BinaryRunner&) = delete;

    pid_t pid() const { return pid_; }

    // Sends bytes as the caller types them. Output keeps being read while
    // writing so neither side can block the other. Throws on failure.
    void write(std::string_view bytes);
    // Sends bytes exactly as given, even on a telnet line (IAC commands).
    void writeRaw(std::string_view bytes);
    // With telnet: the caller's telnet client, and the bytes as the door sent
    // them, protocol included (without telnet, the same as output()).
    const TelnetCaller* telnet() const { return telnet_.get(); }
    const std::string& wire() const { return telnet_ ? wire_ : caller_.out; }

    // Reads the caller's output until pred(all output so far) holds, the
    // line closes or the timeout passes; returns whether pred held.
    bool readUntil(const Predicate& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool readUntilContains(std::string_view needle, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Reads whatever arrives within the timeout (0: only what is there now).
    void readFor(std::chrono::milliseconds timeout);

    // Everything the child sent to the caller so far; takeOutput() returns the
    // part not taken before (output() keeps all of it).
    const std::string& output() const { return caller_.out; }
    std::string takeOutput();
    // What the caller's terminal shows.
    const CallerTerminal& terminal() const { return terminal_; }
    // True when some row of the caller's screen shows text.
    bool screenShows(std::string_view text) const;
    // Reads until the caller's screen shows text; false at the timeout.
    bool waitForScreen(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // How many cursor queries were answered.
    int cursorQueries() const { return queries_; }

    // With Line::Socket: the child's stdin/stdout (the sysop's terminal).
    const std::string& localOutput() const { return local_.out; }
    void writeLocal(std::string_view bytes);

    // Waits for the child to end; nullopt if it still runs at the timeout.
    std::optional<ExitStatus> waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool running() const { return !status_.has_value(); }
    // Hangs up the caller's end of the line (the door sees its carrier go).
    void hangUp();
    // Sends a signal to the child's process group.
    void kill(int sig);

    // CPU time (user + system) the child used: from /proc while it runs, from
    // its resource usage once it has ended. For benchmarks.
    std::chrono::microseconds cpuTime() const;

private:
    struct Channel {
        int fd = -1;
        bool socket = false;
        bool open = false;
        std::string out;
    };
    // One poll pass over both channels and the child; false when there was
    // nothing left to wait for (channels closed and the child reaped) or the
    // deadline passed.
    bool pump(Clock::time_point deadline, bool wantWrite = false);
    void drain(Channel& ch);
    void onCallerBytes(std::string_view bytes);
    void reap(bool block);
    static void writeAll(Channel& ch, std::string_view bytes, BinaryRunner& self);

    RunOptions options_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
    Channel caller_, local_;
    std::size_t taken_ = 0;
    CallerTerminal terminal_;
    std::unique_ptr<TelnetCaller> telnet_;
    std::string wire_;
    int queryMatch_ = 0;  // bytes of ESC [ 6 n matched so far
    int queries_ = 0;
    std::optional<ExitStatus> status_;
    std::chrono::microseconds finalCpu_{0};
};

}  // namespace galeview::testing
