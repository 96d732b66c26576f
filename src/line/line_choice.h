// What carries the caller's line, as a description: the backend and the
// layers stacked on it. The command line gives one; start-up may replace it
// (for example from the drop file) before the line is first opened.
#pragma once

#include <string>

namespace galeview::line {

// Which backend carries the caller's line (--line).
enum class LineKind {
    NotGiven,  // no --line: none for a local session, else the COM port's device
    None,      // --line none
    Stdio,     // --line stdio: read descriptor 0, write descriptor 1
    Fd,        // --line fd:N: an inherited socket or tty, N both ways
    Tty,       // --line tty:PATH: a serial device or terminal by path
    Tcp,       // --line tcp:HOST:PORT: a connection to a port the BBS opened
};

// How the door's CP437 bytes travel on the line (--charset).
enum class Charset {
    Cp437,  // as they are
    Utf8,   // text as UTF-8, controls as they are
    Auto,   // one or the other, as the door finds the caller's terminal at start
};

struct LineChoice {
    LineKind kind = LineKind::NotGiven;
    int fd = -1;       // for Fd; for Tcp the socket once connected
    std::string path{};  // for Tty
    std::string host{};  // for Tcp: a name or address (IPv6 without brackets)
    int port = 0;      // for Tcp
    // Only loopback hosts are connected to unless this is set (--allow-remote).
    bool allowRemote = false;
    // Telnet framing on the backend (--telnet, or a BBS's telnet socket).
    bool telnet = false;
    // With telnet: the door talks first and offers its options (a fresh
    // connection); otherwise it only answers what the peer asks, because
    // the BBS has negotiated already.
    bool telnetOffer = false;
    Charset charset = Charset::Cp437;
};

}  // namespace galeview::line
