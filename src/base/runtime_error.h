// Run-time errors, numbered as the door's runtime numbers them: 5 illegal
// function call, 6 overflow, 11 division by zero, 53 file not found, 62 input
// past end, 64 bad file name, 70 permission denied, 76 path not found ...
// Each module that has an error handler catches them and logs them.
#pragma once

#include <cerrno>
#include <string>

namespace galeview::base {

// The errno values of a file the file readers refuse to read: kNotRegularFile
// for a FIFO, device or socket (a directory gives EISDIR), kOverCap for a
// file longer than the reader's cap. The error number for either is 75.
inline constexpr int kNotRegularFile = ENODEV;
inline constexpr int kOverCap = EOVERFLOW;

struct RuntimeError {
    int number = 0;
    std::string detail;  // for the sysop's log; never caller data such as passwords
};

// The runtime's error number for an errno value (ENOENT 53, EACCES 70, ...).
int ErrorNumberForErrno(int err);

}  // namespace galeview::base
