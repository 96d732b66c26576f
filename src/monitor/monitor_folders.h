// Where in the monitor directory each door directory's sessions offer
// their sockets: a folder of the door directory's own, so that two BBS
// packages on one machine, each with a door directory and a node 1, never
// take each other's socket name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace galeview::monitor {

// The folder's name: the door directory's last name (letters, digits, '-',
// '_' and '.' kept, anything else '_', at most 24 characters, "door" when
// there is none), a '-' and 12 hex digits of a hash of the whole path. The
// name tells the sysop whose it is; the hash keeps two of one name apart.
std::string DoorFolderName(const std::string& doorDir);

// Where the sessions of doorDir offer their sockets: base/DoorFolderName.
std::string DoorFolderPath(const std::string& base, const std::string& doorDir);

// The name of node's socket in a door folder.
std::string NodeSocketName(int node);

// The nodes a door folder's file names offer, in order: "node", 1 to 5
// digits and suffix (".sock" for a socket, ".pipe" for a pipe's marker);
// other names are passed over.
std::vector<int> NodesNamed(const std::vector<std::string>& names, std::string_view suffix);

// The file in a door folder that names its door directory, for the list.
inline constexpr const char* kDoorDirectoryFile = "door-directory";

}  // namespace galeview::monitor
