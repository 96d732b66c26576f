// Where a session offers its local side to monitors, and the checks that keep
// it to the door's own user.
//
// Each node's socket is "nodeN.sock" in the monitor directory: by default
// $XDG_RUNTIME_DIR/galeview (or /tmp/galeview-UID when the login set no
// runtime directory). The directory is created 0700 and refused when it is
// not a directory of this user's that nobody else may enter; the socket is
// made 0600; and either side hangs up on a peer whose credentials
// (SO_PEERCRED) name another user.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "monitor/monitor_folders.h"
#include "platform/monitor_session_link.h"
#include "platform/system.h"  // MonitorDirectory: dir when given, else the default above

namespace galeview::platform {

// DoorFolders (monitor_session_link.h) walks base's door folders.

// Creates dir (0700) when missing, and checks it: a real directory (not a
// link), owned by this user, with no access for group or others. Returns an
// error text, or "" when it may be used.
std::string PrepareDirectory(const std::string& dir);

// The checks PrepareDirectory makes, making nothing: "" when dir may be used
// as it is, or made (then *missing is set), else why not.
std::string InspectDirectory(const std::string& dir, bool* missing);

std::string SocketPath(const std::string& dir, int node);

// The node numbers that have a socket in dir, in order.
std::vector<int> ListedNodes(const std::string& dir);

// True when the peer on a connected Unix-domain socket runs as this user.
bool PeerIsOwnUser(int fd);

// A listening socket for node in dir, non-blocking and close-on-exec. A
// socket file left by a session that has gone (nobody answers on it) is
// replaced; a live one, or any other file of that name, is left alone.
struct Listener {
    int fd = -1;
    std::string path;
    std::string error;  // why there is none, when fd is -1
    unsigned long long device = 0, inode = 0;  // the socket file made
};
Listener Listen(const std::string& dir, int node);
// Closes the listener and removes its socket file, if the file is still the
// one it made.
void CloseListener(Listener& l);

// Connects to node's socket in dir and checks the peer's user. Returns the
// descriptor (blocking, close-on-exec), or -1 with error set.
int Connect(const std::string& dir, int node, std::string& error);

}  // namespace galeview::platform
