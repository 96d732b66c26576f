// What the monitor's client needs of a backend: the nodes offered in a door
// folder, the door folders in the monitor directory, and a connection to one
// node's session that moves the monitor's frames.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/monitor_protocol.h"
#include "platform/text_screen.h"

namespace galeview::platform::monitor {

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
bool Apply(const Message& m, TextScreen& screen);

// How an attached monitor ended; prints what the sysop is told and returns
// the exit status.
enum class AttachEnd { kDetached, kSessionEnded, kBroken };
int ReportAttachEnd(AttachEnd end, int node);

}  // namespace galeview::platform::monitor
