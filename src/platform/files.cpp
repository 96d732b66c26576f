// The parts of the file services that are the same on every system: the
// readers' loops and caps, the overloads of the atomic replacement and its
// temporary file's name, appends, records and the lock file's moves, each
// built on the backend's narrow steps (files_os.h).
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/files_os.h"

namespace galeview::platform {

namespace fs = std::filesystem;
using files_os::SetErr;

namespace {

// The offset of record index, or nullopt when it does not fit in a file offset.
std::optional<std::uint64_t> RecordOffset(std::int64_t index, std::size_t size) {
    if (index < 0) return std::nullopt;
    const auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (size != 0 && (static_cast<std::uint64_t>(index) > max / size - 1)) return std::nullopt;
    return static_cast<std::uint64_t>(index) * size;
}

// Closes fd after a failed step without losing that step's errno.
void CloseKeepingErrno(int fd) {
    const int err = errno;
    files_os::Close(fd);
    errno = err;
}

}  // namespace

int files_os::Refuse(int fd, int err) {
    Close(fd);
    errno = err;
    return -1;
}

bool files_os::WriteAll(int fd, std::string_view bytes, const WriteStep& write) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int files_os::CreateTemporary(const fs::path& dir, const std::string& name, std::uint64_t seed,
                              const std::function<int(const fs::path&)>& create, fs::path& temp) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        temp = dir / ("." + name + "." + std::to_string(seed % 1000000000ULL) + ".tmp");
        fd = create(temp);
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

std::string ReadFailureText(const fs::path& path, int err, std::size_t cap) {
    if (err == kOverCap) return "is longer than " + std::to_string(cap) + " bytes";
    if (err == ELOOP) return "is a symbolic link";
    if (auto refused = files_os::RefusalText(path, err)) return *refused;
    return std::strerror(err);
}

namespace {

// The rest of an open file, read straight into a string of the file's size,
// so that reading it costs its size in memory and no more; one byte more
// than that tells the end of the file from a file that has grown since (the
// reader holds a growing file to the cap).
std::optional<std::string> ReadAll(FileReader& file) {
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

}  // namespace

std::optional<std::string> ReadWholeFile(const fs::path& path, std::size_t cap, Links links) {
    FileReader file(path, cap, links);
    if (!file.isOpen()) {
        errno = file.error();
        return std::nullopt;
    }
    return ReadAll(file);
}

std::optional<std::string> ReadWholeFileIf(const fs::path& path, std::size_t cap,
                                           const std::function<bool(const FileIdentity&)>& accept) {
    FileReader file(path, cap, Links::kFollow);
    if (!file.isOpen()) {
        errno = file.error();
        return std::nullopt;
    }
    const auto id = file.identity();
    if (!id || !accept(*id)) {
        errno = EACCES;
        return std::nullopt;
    }
    return ReadAll(file);
}

FileReader::FileReader(const fs::path& path, std::size_t cap, Links links) : cap_(cap) {
    fd_ = files_os::OpenRegularForReading(path, cap, links);
    if (fd_ < 0) error_ = errno;
}

FileReader::~FileReader() {
    if (fd_ >= 0) files_os::Close(fd_);
}

std::size_t FileReader::size() const { return fd_ < 0 ? 0 : files_os::SizeOf(fd_); }

std::optional<FileIdentity> FileReader::identity() const {
    if (fd_ < 0) return std::nullopt;
    return files_os::IdentityOfOpen(fd_);
}

long FileReader::read(char* buf, std::size_t n) {
    if (fd_ < 0) return -1;
    std::size_t got = 0;
    while (got < n) {
        const long r = files_os::ReadSome(fd_, buf + got, n - got);
        if (r < 0) {
            error_ = errno;
            return -1;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
        // A file that grows while it is read is still held to the cap.
        if (taken_ + got > cap_) {
            error_ = kOverCap;
            return -1;
        }
    }
    taken_ += got;
    return static_cast<long>(got);
}

bool ReplaceFileAtomically(const fs::path& path, std::string_view bytes, int* errnoOut) {
    return files_os::ReplaceWhole(path, bytes, errnoOut, files_os::WriteSome, Links::kFollow);
}

bool ReplaceFileAtomically(const fs::path& path, std::string_view bytes, int* errnoOut, Links links) {
    return files_os::ReplaceWhole(path, bytes, errnoOut, files_os::WriteSome, links);
}

bool ReplaceFileAtomically(const fs::path& path, std::string_view bytes, int* errnoOut, const WriteStep& write) {
    return files_os::ReplaceWhole(path, bytes, errnoOut, write, Links::kFollow);
}

bool AppendToFile(const fs::path& path, std::string_view bytes, int* errnoOut, Links links) {
    const int fd = files_os::OpenForAppending(path, links);
    if (fd < 0) {
        SetErr(errnoOut, errno);
        return false;
    }
    // Other nodes may append to the same log: hold the whole file while
    // this entry goes in, so lines never interleave.
    const bool locked = files_os::LockRange(fd, true, 0, 0);
    const bool ok = files_os::WriteAll(fd, bytes, files_os::WriteSome);
    const int err = errno;
    if (locked) files_os::UnlockRange(fd, 0, 0);
    if (files_os::Close(fd) != 0 && ok) {
        SetErr(errnoOut, errno);
        return false;
    }
    if (!ok) SetErr(errnoOut, err);
    return ok;
}

std::optional<std::string> ReadRecord(const fs::path& path, std::int64_t index, std::size_t size, char fill) {
    const auto offset = RecordOffset(index, size);
    if (!offset) {
        errno = EINVAL;
        return std::nullopt;
    }
    const int fd = files_os::OpenRecordsForReading(path);
    if (fd < 0) return std::nullopt;
    std::string rec(size, fill);
    if (size == 0) {
        files_os::Close(fd);
        return rec;
    }
    if (!files_os::LockRange(fd, false, *offset, size)) {
        CloseKeepingErrno(fd);
        return std::nullopt;
    }
    std::size_t done = 0;
    while (done < size) {
        const long n = files_os::ReadAt(fd, rec.data() + done, size - done, *offset + done);
        if (n < 0) {
            CloseKeepingErrno(fd);
            return std::nullopt;
        }
        if (n == 0) break;  // past the end: the rest stays fill
        done += static_cast<std::size_t>(n);
    }
    files_os::CloseLocked(fd, *offset, size);
    return rec;
}

bool WriteRecord(const fs::path& path, std::int64_t index, std::string_view bytes, int* errnoOut) {
    const auto offset = RecordOffset(index, bytes.size());
    if (!offset) {
        SetErr(errnoOut, EINVAL);
        return false;
    }
    const int fd = files_os::OpenRecordsForWriting(path);
    if (fd < 0) {
        SetErr(errnoOut, errno);
        return false;
    }
    if (!bytes.empty() && !files_os::LockRange(fd, true, *offset, bytes.size())) {
        SetErr(errnoOut, errno);
        files_os::Close(fd);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long n = files_os::WriteAt(fd, bytes.data() + done, bytes.size() - done, *offset + done);
        if (n <= 0) {
            SetErr(errnoOut, n < 0 ? errno : EIO);
            files_os::Close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    const int closed = bytes.empty() ? files_os::Close(fd) : files_os::CloseLocked(fd, *offset, bytes.size());
    if (closed != 0) {
        SetErr(errnoOut, errno);
        return false;
    }
    return true;
}

// The operation of FileLock::lock: whether it waits for the lock.
namespace {
constexpr int kTryOnce = 1;
constexpr int kWait = 0;
}  // namespace

FileLock::~FileLock() { release(); }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::Result FileLock::tryTake(const fs::path& lockFile, int* errnoOut) {
    return lock(lockFile, kTryOnce, errnoOut);
}

FileLock::Result FileLock::take(const fs::path& lockFile, int* errnoOut, Links links) {
    return lock(lockFile, kWait, errnoOut, links);
}

FileLock::Result FileLock::lock(const fs::path& lockFile, int operation, int* errnoOut, Links links) {
    release();
    const int fd = files_os::OpenLockFile(lockFile, links);
    if (fd < 0) {
        SetErr(errnoOut, errno);
        return Result::kFailed;
    }
    const Result taken = files_os::TakeLock(fd, operation == kWait);
    if (taken != Result::kTaken) {
        const int err = errno;
        files_os::Close(fd);
        if (taken == Result::kFailed) SetErr(errnoOut, err);
        return taken;
    }
    fd_ = fd;
    return Result::kTaken;
}

void FileLock::release() {
    if (fd_ < 0) return;
    files_os::Close(fd_);  // closing the only descriptor of it lets the lock go
    fd_ = -1;
}

}  // namespace galeview::platform
