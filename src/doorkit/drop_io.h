// Reading the drop file at start-up and writing it back at exit, by the
// format the session was started from. The formats themselves are in
// dropfiles/; this is where they meet the file system.
#pragma once

#include "doorkit/door.h"
#include "doorkit/door_config.h"

namespace galeview::doorkit {

// The most read of a drop file (and of PCBOARD.SYS and PCBOARD.DAT beside
// it): the largest of them is a few kilobytes.
inline constexpr std::size_t kDropFileCap = 64 * 1024;

// Reads the drop file the configuration names, in the format its name
// gives, into the session record. A missing drop file shows "Error reading
// System File!!" and ends through ErrorTrap; nothing is written back then.
// So does one that is no regular file or is longer than kDropFileCap
// (error 75, and the reason among the door's diagnostics).
// PCBOARD.DAT is taken from the environment's PCBDAT when set. A node
// given on the command line is the session's node when the drop file names
// none (and GTUSER.BBS's when the configuration file has no line 6).
// The format of a drop file whose name fits none, told by what it holds:
// kDropNone when it cannot be read or is not beyond doubt one format.
dropfiles::DropFormat DropFormatByContent(const DoorConfig& config);

// The drop file to start with when the one named is not there and its
// name says no format (a BBS may name one file and write another, as
// node1/XTRN.DAT for a DOOR.SYS): the one file of its folder whose name is
// a drop file's, when there is exactly one; nullopt otherwise. A missing
// file whose name gives its format is never stood in for: another drop
// file beside it is a stale one of another door.
std::optional<std::string> StandInDropFile(const std::string& named);

void ReadDropFile(Door& d, const DoorConfig& config, dropfiles::DropFormat format, const EnvLookup& env,
                  std::optional<int> node = std::nullopt);

enum class DropWrite {
    kWritten,         // the drop file was replaced with the session's values
    kNothingToWrite,  // the format is never written back
    kUnknownFormat,   // no drop file was read, or its format is not known
    kChangedMeanwhile,  // a file to write was changed, replaced or deleted by
                        // another program since start-up: nothing was written,
                        // and the log says which and how
};

// Writes the session back by DropType. First every file it writes over is
// checked to be still the one start-up read (the same file, the same bytes);
// if one is not, nothing is written at all. Each file is replaced whole and
// atomically, so a failure leaves the original as it was; where its
// directory cannot be written (no file can be made beside it), it is
// rewritten in place instead, the log saying so. A failure goes to ErrorTrap.
DropWrite WriteDropFile(Door& d);

}  // namespace galeview::doorkit
