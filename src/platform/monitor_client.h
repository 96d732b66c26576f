// `galeview --monitor`: the sysop's monitor of running sessions.
//
// Without a node it lists the nodes that run now (node, caller, minutes
// left, what the caller is doing). With one it attaches the terminal it runs
// on to that node: the node's local screen is drawn live through the same
// curses view as the sysop's own terminal, and every key goes to the session
// as a key of the local keyboard. The monitor's own key, Ctrl-], detaches
// and leaves the session as it was. When the session asks for the sysop's
// shell (F5), it runs here, on the monitor's terminal.
#pragma once

#include <cstdio>
#include <string>

namespace galeview::platform {

// The key that detaches a monitor (Ctrl-]); never sent to the session.
inline constexpr char kDetachKey = '\x1d';

// Prints the list of running nodes in dir (one door directory's folder) to
// out. Returns the exit status: 0, or 1 when dir cannot be read.
int ListMonitoredNodes(const std::string& dir, std::FILE* out);

// `galeview --monitor`: the running nodes of every door directory whose
// folder is in base, each door directory named above its nodes. The hint
// to attach carries givenDir (the --monitor-dir the list was asked with;
// empty for none), so that it works as printed.
int ListMonitors(const std::string& base, std::FILE* out, const std::string& givenDir = {});

// The command that attaches to a node, as the hints print it: with the
// --monitor-dir given (quoted when it holds a blank), or without.
std::string AttachCommand(const std::string& givenDir);

// `galeview --monitor NODE`: attaches to NODE of the door directory doorDir
// (the directory the monitor runs in) when it runs there, else of the one
// door directory that runs such a node; when several do, says which and how
// to choose. Exit status as AttachMonitor.
int AttachMonitorNode(const std::string& base, const std::string& doorDir, int node, const std::string& givenDir = {});

// Attaches this process's terminal (standard input and output) to node in
// dir until the sysop detaches or the session ends. Returns the exit
// status: 0 for either end, 1 when the node cannot be reached or the session
// breaks the protocol.
int AttachMonitor(const std::string& dir, int node);

}  // namespace galeview::platform
