#include "base/runtime_error.h"

#include <cerrno>


namespace galeview::base {

int ErrorNumberForErrno(int err) {
    switch (err) {
        case ENOENT: return 53;   // file not found
        case ENOTDIR: return 76;  // path not found
        case EACCES:
        case EPERM:
        case EROFS: return 70;    // permission denied
        case ENOSPC: return 61;   // disk full
        case EEXIST: return 58;   // file already exists
        case ENAMETOOLONG:
        case EINVAL: return 64;   // bad file name
        case kNotRegularFile:   // a FIFO, device or socket where a file was wanted
        case kOverCap: return 75;  // or longer than the door reads of it: path/file access error
        case EMFILE:
        case ENFILE: return 67;   // too many files
        default: return 57;       // device I/O error
    }
}

}  // namespace galeview::base
