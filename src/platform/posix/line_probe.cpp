#include "platform/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace galeview::platform {

bool DescriptorIsOpen(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) != -1; }

PathKind KindOfPath(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return PathKind::kMissing;
    if (S_ISCHR(st.st_mode)) return PathKind::kCharDevice;
    if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
    return PathKind::kOther;
}

bool DirectoryWritable(const std::string& dir) { return ::access(dir.c_str(), W_OK | X_OK) == 0; }

bool FileWritable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

bool DescriptorIsSocket(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace galeview::platform
