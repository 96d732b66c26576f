// Reading the drop file at start-up and writing it back at exit, by the
// format the session was started from.
#pragma once

#include "doorkit/door.h"

namespace galeview::doorkit {

enum class DropWrite {
    kWritten,         // the drop file was replaced with the session's values
    kNothingToWrite,  // the format is never written back
    kUnknownFormat,   // no drop file was read, or its format is not known
};

// Writes the session back by DropType. A failure to write is a run-time
// error (ErrorTrap); the original file is then left as it was.
DropWrite WriteDropFile(Door& d);

}  // namespace galeview::doorkit
