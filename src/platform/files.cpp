// The parts of the file services that are the same on every system, built
// on each backend's FileReader and FileLock::release.
#include "platform/files.h"

#include <cerrno>

namespace galeview::platform {

namespace fs = std::filesystem;

std::optional<std::string> ReadWholeFile(const fs::path& path, std::size_t cap, Links links) {
    FileReader file(path, cap, links);
    if (!file.isOpen()) {
        errno = file.error();
        return std::nullopt;
    }
    // Read straight into a string of the file's size, so that reading it
    // costs its size in memory and no more; one byte more than that tells
    // the end of the file from a file that has grown since (the reader
    // holds a growing file to the cap).
    std::string out(file.size() + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        const long n = file.read(out.data() + got, out.size() - got);
        if (n < 0) {
            errno = file.error();
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
        if (got < out.size()) break;  // a short read: the end of the file
        out.resize(out.size() * 2);
    }
    out.resize(got);
    return out;
}

FileLock::~FileLock() { release(); }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

}  // namespace galeview::platform
