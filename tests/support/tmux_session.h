// A tmux server of the test's own (its own socket, no configuration) with
// one session of cols x rows running one command; the server goes when the
// test ends. The tests that need a real terminal drive programs through it.
#pragma once

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace galeview::testing {

class TmuxSession {
public:
    TmuxSession(int cols, int rows, const std::string& command) {
        static int counter = 0;
        socket_ = "galeview-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        run("new-session -d -s demo -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
            Quote(command) + " \\; set-option -w -t demo remain-on-exit on");
    }
    ~TmuxSession() { run("kill-server"); }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    static bool Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }
    static std::string Quote(const std::string& s) {
        std::string q = "'";
        for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }

    std::string run(const std::string& args) const {
        const std::string cmd =
            "env -u TMUX LC_ALL=C.UTF-8 tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null";
        std::string out;
        if (std::FILE* p = ::popen(cmd.c_str(), "r")) {
            std::array<char, 4096> buf;
            for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
            ::pclose(p);
        }
        return out;
    }
    // The pane's text, one line a row.
    std::string text() const { return run("capture-pane -p -t demo"); }
    void keys(const std::string& args) const { run("send-keys -t demo " + args); }

    // Polls the pane (bounded) until pred holds on its text.
    bool waitUntil(const std::function<bool(const std::string&)>& pred,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (pred(text())) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    bool waitFor(const std::string& shown, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        return waitUntil([&](const std::string& t) { return t.find(shown) != std::string::npos; }, timeout);
    }

private:
    std::string socket_;
};

}  // namespace galeview::testing
