// The transport of the sysop's monitor on Windows: one named pipe per node
// and door folder, that only this user may open.
//
// A node's pipe is \\.\pipe\galeview-SID-FOLDER-nodeN: SID is this user's
// security identifier, FOLDER the door folder's name as DoorFolderName makes
// it from the folder's whole path (so each door directory, and each monitor
// directory, has pipes of its own). The pipe is made with a DACL that grants
// this user alone, refuses remote clients, and is the first instance of its
// name (a pipe of that name made by anyone else first is refused). Either
// end also asks the system which process is on the other end and hangs up
// when that process's user is not this one. Windows keeps no file for a
// pipe that lists can walk, so a session also leaves an empty marker file
// "nodeN.pipe" in the door folder for as long as it offers the node.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/windows/wait_handle.h"

namespace galeview::platform::windows {

// This user's security identifier in its text form ("S-1-5-21-..."), "" when
// the system cannot tell.
std::wstring OwnUserSid();

std::wstring MonitorPipeName(const std::string& folder, int node);
std::string MonitorMarkerPath(const std::string& folder, int node);

// The nodes that have a marker in folder, in order. A marker left by a
// session that has gone is listed too: connecting tells.
std::vector<int> MarkedNodes(const std::string& folder);

// True when the process on the other end of a connected pipe runs as this
// user: the client's, when this end is the server.
bool PipePeerIsOwnUser(HANDLE pipe, bool thisEndIsServer);

// The session's end: one pipe instance at a time waits for a monitor, with
// an overlapped connect whose event the waiter watches.
class PipeListener {
public:
    PipeListener() = default;
    ~PipeListener() { close(); }
    PipeListener(const PipeListener&) = delete;
    PipeListener& operator=(const PipeListener&) = delete;

    // Starts offering node in folder (made when missing): "" or why not.
    std::string listen(const std::string& folder, int node);
    bool listening() const { return pipe_ != INVALID_HANDLE_VALUE; }
    // Signalled when a monitor has connected to the waiting instance.
    HANDLE event() const { return connected_.get(); }
    // The connected instance, now the caller's (overlapped, for the caller
    // to close), or INVALID_HANDLE_VALUE when none is; a new instance waits
    // in its place. A client of another user is hung up on here.
    HANDLE take();
    // Stops offering the node and removes its marker.
    void close();

private:
    HANDLE makeInstance(bool first);
    bool startConnect();

    std::wstring name_;
    std::string marker_;
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    Event connected_;
    OVERLAPPED overlapped_{};
    bool ready_ = false;  // the instance connected at once
};

// A monitor's end: connects to node's pipe in folder and checks the
// session's user. Returns the pipe (overlapped), or INVALID_HANDLE_VALUE
// with error set.
HANDLE ConnectMonitorPipe(const std::string& folder, int node, std::string& error);

}  // namespace galeview::platform::windows
