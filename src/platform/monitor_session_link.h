// What the monitor's client needs of a backend: the nodes offered in a door
// folder, the door folders in the monitor directory, and a connection to one
// node's session that moves the monitor's frames.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/monitor_protocol.h"
#include "screen/sysop_console.h"
#include "screen/text_screen.h"

namespace galeview::platform {

// A door folder of the monitor directory, with the door directory it names
// (empty when it names none).
struct DoorFolder {
    std::string path;
    std::string doorDir;
};
// The door folders in base, in the order of their door directories.
std::vector<DoorFolder> DoorFolders(const std::string& base);

// The node numbers offered in dir (one door folder), in order. A node of a
// session that has gone may be listed: connecting tells.
std::vector<int> OfferedNodes(const std::string& dir);

class SessionLink {
public:
    virtual ~SessionLink() = default;
    // Sends all of bytes; false when the session has gone.
    virtual bool sendAll(std::string_view bytes) = 0;
    // Waits up to ms for bytes: how many arrived, 0 when none did in time,
    // -1 when the session hung up.
    virtual long receive(char* buf, std::size_t n, int ms) = 0;
};

// Connects to node's session in dir, checked to run as this user: the link,
// or null with error set.
std::unique_ptr<SessionLink> ConnectNode(const std::string& dir, int node, std::string& error);

// Applies one message of an attached session to the screen. False when it
// breaks the protocol.
bool Apply(const monitor::Message& m, screen::TextScreen& screen);

// How an attached monitor ended; prints what the sysop is told and returns
// the exit status.
enum class AttachEnd { kDetached, kSessionEnded, kBroken };
int ReportAttachEnd(AttachEnd end, int node);

// Runs attach (the backend's console and waits, until the attachment ends)
// and reports how it ended; an exception is a monitor that cannot run.
// Returns the exit status.
int RunAttachment(int node, const std::function<AttachEnd()>& attach);

// An attached monitor's work between its waits, the same over every
// transport: the session's messages applied to the screen and drawn, the
// sysop's shell run on this terminal when the session asks for it, the
// sysop's keys sent on (Ctrl-] detaches). The backend waits on its link and
// its console, and hands over what came.
class Attachment {
public:
    Attachment(SessionLink& link, screen::SysopConsole& view) : link_(link), view_(view) {}
    // Bytes from the session. False when the attachment ends with them.
    bool received(std::string_view bytes);
    // After every wake: the keys the console holds (curses may hold one
    // already taken from the terminal). False when the attachment ends.
    bool sendKeys();
    // The monitor's own terminal has gone: it counts as detached.
    void terminalGone() { end_ = AttachEnd::kDetached; }
    // How it ended: the session's end unless broken or detached.
    AttachEnd end() const { return end_; }

private:
    SessionLink& link_;
    screen::SysopConsole& view_;
    screen::TextScreen screen_;
    monitor::Reader reader_;
    AttachEnd end_ = AttachEnd::kSessionEnded;
};

}  // namespace galeview::platform
