// Looking at the caller's line and the door's files without touching them,
// for galeview --check: nothing here opens, creates or changes anything.
#pragma once

#include <string>

namespace galeview::platform {

// Whether descriptor fd is open in this process.
bool DescriptorIsOpen(int fd);

// What a path is, from its attributes alone.
enum class PathKind { kMissing, kCharDevice, kDirectory, kOther };
PathKind KindOfPath(const std::string& path);

// Whether this user may create and replace files in dir.
bool DirectoryWritable(const std::string& dir);

}  // namespace galeview::platform
