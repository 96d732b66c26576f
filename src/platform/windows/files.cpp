// Files on Windows. The file systems there ignore letter case themselves,
// so a name resolves to the file that exists under any spelling; locks are
// LockFileEx byte ranges, an atomic replacement is ReplaceFileW (which keeps
// the original's attributes and security) or MoveFileExW for a new file.
// Descriptors are the C runtime's, over handles that are never inherited.
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace galeview::platform {
namespace fs = std::filesystem;
namespace {

void SetErr(int* out, int err) {
    if (out) *out = err;
}

// errno for the last Win32 error, for callers that report errno.
int ErrnoOfLastError() {
    switch (::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME: return EINVAL;
        default: return EIO;
    }
}

bool Exists(const fs::path& p) { return ::GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

int Open(const fs::path& p, int flags, int mode = _S_IREAD | _S_IWRITE) {
    return ::_wopen(p.c_str(), flags | _O_BINARY | _O_NOINHERIT, mode);
}

HANDLE OsHandle(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool WriteAll(int fd, std::string_view bytes, const WriteStep& write) {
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

long PlainWrite(int fd, const char* data, std::size_t n) {
    const unsigned int chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(n);
    return ::_write(fd, data, chunk);
}

// Locks (or unlocks) bytes [start, start + len) of fd, waiting for another
// node that holds them; len 0 means the whole file and beyond.
bool LockRange(int fd, bool exclusive, std::uint64_t start, std::uint64_t len, bool lock = true) {
    if (len == 0) len = std::numeric_limits<std::uint64_t>::max() - start;
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(start);
    ov.OffsetHigh = static_cast<DWORD>(start >> 32);
    const DWORD lo = static_cast<DWORD>(len), hi = static_cast<DWORD>(len >> 32);
    if (!lock) return ::UnlockFileEx(OsHandle(fd), 0, lo, hi, &ov) != 0;
    return ::LockFileEx(OsHandle(fd), exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, lo, hi, &ov) != 0;
}

// Reads or writes n bytes at offset through the file's handle, like pread
// and pwrite: the count done, or -1 (errno set).
long AtOffset(int fd, bool writing, char* data, std::size_t n, std::uint64_t offset) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    const DWORD len = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    const BOOL ok = writing ? ::WriteFile(OsHandle(fd), data, len, &done, &ov)
                            : ::ReadFile(OsHandle(fd), data, len, &done, &ov);
    if (!ok) {
        if (!writing && ::GetLastError() == ERROR_HANDLE_EOF) return 0;
        errno = ErrnoOfLastError();
        return -1;
    }
    return static_cast<long>(done);
}

// A reparse point (a symbolic link or junction) at p, when links are refused.
bool RefusedLink(const fs::path& p, Links links) {
    if (links == Links::kFollow) return false;
    const DWORD attrs = ::GetFileAttributesW(p.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Opens path for reading when it is a regular file within cap: a device
// (NUL, CON, a COM port), a pipe or a directory is refused unread, as is a
// link when links are refused. -1 with errno set otherwise.
int OpenRegularForReading(const fs::path& path, std::size_t cap, Links links) {
    const DWORD attrs = ::GetFileAttributesW(path.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) {
        if (RefusedLink(path, links)) {
            errno = ELOOP;
            return -1;
        }
        if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
            errno = EISDIR;
            return -1;
        }
    }
    const int fd = Open(path, _O_RDONLY);
    if (fd < 0) return -1;
    int err = 0;
    struct _stat64 st {};
    if (::GetFileType(OsHandle(fd)) != FILE_TYPE_DISK) err = kNotRegularFile;
    else if (::_fstat64(fd, &st) != 0) err = errno;
    else if (static_cast<std::uintmax_t>(st.st_size) > cap) err = kOverCap;
    if (err != 0) {
        ::_close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

std::optional<std::uint64_t> RecordOffset(std::int64_t index, std::size_t size) {
    if (index < 0) return std::nullopt;
    const auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (size != 0 && (static_cast<std::uint64_t>(index) > max / size - 1)) return std::nullopt;
    return static_cast<std::uint64_t>(index) * size;
}

}  // namespace

std::optional<fs::path> ResolveCaseInsensitive(const fs::path& dir, std::string_view name) {
    const fs::path rel(name);
    const fs::path p = rel.is_absolute() || dir.empty() ? rel : dir / rel;
    if (!dir.empty() && !rel.is_absolute() && !Exists(dir)) return std::nullopt;
    return Exists(p) ? std::optional(p) : std::nullopt;
}

fs::path PathFor(const fs::path& dir, std::string_view name) {
    const fs::path rel(name);
    return rel.is_absolute() ? rel : dir / rel;
}

std::string ReadFailureText(const fs::path& path, int err, std::size_t cap) {
    if (err == kOverCap) return "is longer than " + std::to_string(cap) + " bytes";
    if (err == ELOOP) return "is a symbolic link";
    if (err == EISDIR) return "is a directory, not a regular file";
    if (err == kNotRegularFile) {
        const DWORD attrs = ::GetFileAttributesW(path.c_str());
        return attrs == INVALID_FILE_ATTRIBUTES ? "is a device, not a regular file" : "is not a regular file";
    }
    return std::strerror(err);
}

FileReader::FileReader(const fs::path& path, std::size_t cap, Links links) : cap_(cap) {
    fd_ = OpenRegularForReading(path, cap, links);
    if (fd_ < 0) error_ = errno;
}

FileReader::~FileReader() {
    if (fd_ >= 0) ::_close(fd_);
}

std::size_t FileReader::size() const {
    if (fd_ < 0) return 0;
    const long long n = ::_filelengthi64(fd_);
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

long FileReader::read(char* buf, std::size_t n) {
    if (fd_ < 0) return -1;
    std::size_t got = 0;
    while (got < n) {
        const std::size_t want = n - got > (1u << 30) ? (1u << 30) : n - got;
        const int r = ::_read(fd_, buf + got, static_cast<unsigned int>(want));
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

namespace {

// The volume and file index of an open file: what stays with the file
// through a rename, and differs for a file put in its place.
std::optional<FileIdentity> IdentityOfHandle(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const fs::path& path) {
    // Opened for its attributes only, sharing everything, so that no
    // other program's use of the file is disturbed.
    const HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = ErrnoOfLastError();
        return std::nullopt;
    }
    auto id = IdentityOfHandle(h);
    if (!id) errno = ErrnoOfLastError();
    ::CloseHandle(h);
    return id;
}

bool RewriteFileInPlace(const fs::path& path, std::string_view bytes, const FileIdentity* expected, int* errnoOut) {
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        SetErr(errnoOut, ErrnoOfLastError());
        return false;
    }
    auto fail = [&](int err) {
        ::CloseHandle(h);
        SetErr(errnoOut, err);
        return false;
    };
    if (::GetFileType(h) != FILE_TYPE_DISK) return fail(EINVAL);
    // Not the file start-up read: Windows has no ESTALE, and EIO gives the
    // same error number.
    if (expected && IdentityOfHandle(h) != std::optional(*expected)) return fail(EIO);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD n = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD wrote = 0;
        if (!::WriteFile(h, bytes.data() + done, n, &wrote, nullptr)) return fail(ErrnoOfLastError());
        if (wrote == 0) return fail(EIO);
        done += wrote;
    }
    if (!::SetEndOfFile(h) || !::FlushFileBuffers(h)) return fail(ErrnoOfLastError());
    ::CloseHandle(h);
    return true;
}

bool ReplaceFileAtomically(const fs::path& path, std::string_view bytes, int* errnoOut) {
    return ReplaceFileAtomically(path, bytes, errnoOut, PlainWrite);
}

bool ReplaceFileAtomically(const fs::path& path, std::string_view bytes, int* errnoOut, Links links) {
    if (RefusedLink(path, links)) {
        SetErr(errnoOut, ELOOP);
        return false;
    }
    return ReplaceFileAtomically(path, bytes, errnoOut, PlainWrite);
}

bool ReplaceFileAtomically(const fs::path& path, std::string_view bytes, int* errnoOut, const WriteStep& write) {
    const DWORD attrs = ::GetFileAttributesW(path.c_str());
    const bool hadOriginal = attrs != INVALID_FILE_ATTRIBUTES;
    if (hadOriginal && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        SetErr(errnoOut, EISDIR);
        return false;
    }
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");

    // A new name in the same directory, so the replacement is atomic; made
    // exclusively, so another node's temporary file is never taken over.
    int fd = -1;
    fs::path temp;
    unsigned long long seed = ::GetTickCount64() ^ (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20);
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        temp = dir / ("." + path.filename().string() + "." + std::to_string(seed % 1000000000ULL) + ".tmp");
        fd = Open(temp, _O_WRONLY | _O_CREAT | _O_EXCL);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        SetErr(errnoOut, errno);
        return false;
    }
    auto fail = [&](int err) {
        if (fd >= 0) ::_close(fd);
        ::DeleteFileW(temp.c_str());
        SetErr(errnoOut, err);
        return false;
    };
    if (!WriteAll(fd, bytes, write)) return fail(errno);
    if (::_commit(fd) != 0) return fail(errno);
    const int closed = ::_close(fd);
    fd = -1;
    if (closed != 0) return fail(errno);
    BOOL moved;
    if (hadOriginal) {
        // The replaced file keeps its attributes, security and creation time.
        moved = ::ReplaceFileW(path.c_str(), temp.c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr);
        if (!moved && ::GetLastError() == ERROR_FILE_NOT_FOUND)  // gone meanwhile
            moved = ::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    } else {
        moved = ::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!moved) return fail(ErrnoOfLastError());
    return true;
}

bool AppendToFile(const fs::path& path, std::string_view bytes, int* errnoOut, Links links) {
    if (RefusedLink(path, links)) {
        SetErr(errnoOut, ELOOP);
        return false;
    }
    const int fd = Open(path, _O_WRONLY | _O_APPEND | _O_CREAT);
    if (fd < 0) {
        SetErr(errnoOut, errno);
        return false;
    }
    // Other nodes may append to the same log: hold the whole file while
    // this entry goes in, so lines never interleave.
    const bool locked = LockRange(fd, true, 0, 0);
    const bool ok = WriteAll(fd, bytes, PlainWrite);
    const int err = errno;
    if (locked) LockRange(fd, true, 0, 0, false);
    if (::_close(fd) != 0 && ok) {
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
    const int fd = Open(path, _O_RDONLY);
    if (fd < 0) return std::nullopt;
    std::string rec(size, fill);
    if (size == 0) {
        ::_close(fd);
        return rec;
    }
    if (!LockRange(fd, false, *offset, size)) {
        const int err = ErrnoOfLastError();
        ::_close(fd);
        errno = err;
        return std::nullopt;
    }
    std::size_t done = 0;
    while (done < size) {
        const long n = AtOffset(fd, false, rec.data() + done, size - done, *offset + done);
        if (n < 0) {
            const int err = errno;
            ::_close(fd);
            errno = err;
            return std::nullopt;
        }
        if (n == 0) break;  // past the end: the rest stays fill
        done += static_cast<std::size_t>(n);
    }
    LockRange(fd, false, *offset, size, false);
    ::_close(fd);
    return rec;
}

bool WriteRecord(const fs::path& path, std::int64_t index, std::string_view bytes, int* errnoOut) {
    const auto offset = RecordOffset(index, bytes.size());
    if (!offset) {
        SetErr(errnoOut, EINVAL);
        return false;
    }
    const int fd = Open(path, _O_RDWR | _O_CREAT);
    if (fd < 0) {
        SetErr(errnoOut, errno);
        return false;
    }
    if (!bytes.empty() && !LockRange(fd, true, *offset, bytes.size())) {
        SetErr(errnoOut, ErrnoOfLastError());
        ::_close(fd);
        return false;
    }
    std::string copy(bytes);
    std::size_t done = 0;
    while (done < copy.size()) {
        const long n = AtOffset(fd, true, copy.data() + done, copy.size() - done, *offset + done);
        if (n <= 0) {
            SetErr(errnoOut, n < 0 ? errno : EIO);
            ::_close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!bytes.empty()) LockRange(fd, true, *offset, bytes.size(), false);
    if (::_close(fd) != 0) {
        SetErr(errnoOut, errno);
        return false;
    }
    return true;
}

// operation: 1 to try once, 0 to wait.
FileLock::Result FileLock::tryTake(const fs::path& lockFile, int* errnoOut) { return lock(lockFile, 1, errnoOut); }

FileLock::Result FileLock::take(const fs::path& lockFile, int* errnoOut, Links links) {
    return lock(lockFile, 0, errnoOut, links);
}

FileLock::Result FileLock::lock(const fs::path& lockFile, int operation, int* errnoOut, Links links) {
    release();
    if (RefusedLink(lockFile, links)) {
        SetErr(errnoOut, ELOOP);
        return Result::kFailed;
    }
    const int fd = Open(lockFile, _O_RDWR | _O_CREAT);
    if (fd < 0) {
        SetErr(errnoOut, errno);
        return Result::kFailed;
    }
    // The lock is on the file's first byte, which need not exist.
    OVERLAPPED ov{};
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (operation == 1 ? LOCKFILE_FAIL_IMMEDIATELY : 0);
    if (!::LockFileEx(OsHandle(fd), flags, 0, 1, 0, &ov)) {
        const DWORD err = ::GetLastError();
        const int errnoValue = ErrnoOfLastError();
        ::_close(fd);
        if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return Result::kBusy;
        SetErr(errnoOut, errnoValue);
        return Result::kFailed;
    }
    fd_ = fd;
    return Result::kTaken;
}

void FileLock::release() {
    if (fd_ < 0) return;
    ::_close(fd_);  // closing the handle lets the lock go
    fd_ = -1;
}

}  // namespace galeview::platform
