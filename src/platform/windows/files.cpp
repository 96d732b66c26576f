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
#include <chrono>
#include <limits>
#include <string>

#include "platform/files_os.h"

namespace galeview::platform {
namespace fs = std::filesystem;
using files_os::SetErr;
namespace {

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
        case ERROR_DIRECTORY: return ENOTDIR;
        default: return EIO;
    }
}

bool Exists(const fs::path& p) { return ::GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A path in its full form: drive, folders and name, with backslashes.
// Wine's ReplaceFileW refuses (ERROR_DIRECTORY) a name with no folder before
// it in backslashes: a bare name given relative to the working folder, or a
// path written with forward slashes only, as a BBS on a Unix folder hands
// over. The full form always has one, on any Windows.
fs::path FullPath(const fs::path& p) {
    const DWORD n = ::GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
    if (n == 0) return p;
    std::wstring full(n, L'\0');
    const DWORD got = ::GetFullPathNameW(p.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n) return p;
    full.resize(got);
    return fs::path(full);
}

int Open(const fs::path& p, int flags, int mode = _S_IREAD | _S_IWRITE) {
    return ::_wopen(p.c_str(), flags | _O_BINARY | _O_NOINHERIT, mode);
}

HANDLE OsHandle(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// The largest piece one call reads or writes.
constexpr std::size_t kChunk = 1u << 30;

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ov;
}

// A range of len 0 is the whole file and beyond.
std::uint64_t RangeLength(std::uint64_t start, std::uint64_t len) {
    return len == 0 ? std::numeric_limits<std::uint64_t>::max() - start : len;
}

// A reparse point (a symbolic link or junction) at p, when links are refused.
bool RefusedLink(const fs::path& p, Links links) {
    if (links == Links::kFollow) return false;
    const DWORD attrs = ::GetFileAttributesW(p.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Opens p with flags, unless it is a link and links are refused (ELOOP).
int OpenUnlessRefused(const fs::path& p, int flags, Links links) {
    if (RefusedLink(p, links)) {
        errno = ELOOP;
        return -1;
    }
    return Open(p, flags);
}

}  // namespace

// A device (NUL, CON, a COM port), a pipe or a directory is refused unread.
int files_os::OpenRegularForReading(const fs::path& path, std::size_t cap, Links links) {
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
    return err != 0 ? files_os::Refuse(fd, err) : fd;
}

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

std::optional<FileIdentity> files_os::IdentityOfOpen(int fd) { return IdentityOfHandle(OsHandle(fd)); }

std::optional<FileIdentity> IdentityOf(const fs::path& path, Links links) {
    // Opened for its attributes only, sharing everything, so that no
    // other program's use of the file is disturbed; a link refused is
    // opened as the link itself.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (links == Links::kRefuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   flags, nullptr);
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

bool files_os::ReplaceWhole(const fs::path& given, std::string_view bytes, int* errnoOut, const WriteStep& write,
                            Links links) {
    const fs::path path = FullPath(given);
    if (RefusedLink(path, links)) {
        SetErr(errnoOut, ELOOP);
        return false;
    }
    const DWORD attrs = ::GetFileAttributesW(path.c_str());
    const bool hadOriginal = attrs != INVALID_FILE_ATTRIBUTES;
    if (hadOriginal && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        SetErr(errnoOut, EISDIR);
        return false;
    }
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");

    // A new name in the same directory, so the replacement is atomic; made
    // exclusively, so another node's temporary file is never taken over.
    fs::path temp;
    const std::uint64_t seed =
        ::GetTickCount64() ^ (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 20);
    int fd = CreateTemporary(
        dir, path.filename().string(), seed, [](const fs::path& p) { return Open(p, _O_WRONLY | _O_CREAT | _O_EXCL); },
        temp);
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

int files_os::OpenForAppending(const fs::path& path, Links links) {
    return OpenUnlessRefused(path, _O_WRONLY | _O_APPEND | _O_CREAT, links);
}

int files_os::OpenRecordsForReading(const fs::path& path) { return Open(path, _O_RDONLY); }

int files_os::OpenRecordsForWriting(const fs::path& path) { return Open(path, _O_RDWR | _O_CREAT); }

int files_os::OpenLockFile(const fs::path& path, Links links) {
    return OpenUnlessRefused(path, _O_RDWR | _O_CREAT, links);
}

int files_os::Close(int fd) { return ::_close(fd); }

// A lock is let go of when its handle is closed only some time later, so it
// is let go of first.
int files_os::CloseLocked(int fd, std::uint64_t start, std::uint64_t len) {
    UnlockRange(fd, start, len);
    return ::_close(fd);
}

std::size_t files_os::SizeOf(int fd) {
    const long long n = ::_filelengthi64(fd);
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

long files_os::ReadSome(int fd, char* buf, std::size_t n) {
    return ::_read(fd, buf, static_cast<unsigned int>(std::min(n, kChunk)));
}

long files_os::WriteSome(int fd, const char* data, std::size_t n) {
    return ::_write(fd, data, static_cast<unsigned int>(std::min(n, kChunk)));
}

// Reads and writes at an offset go through the file's handle, like pread
// and pwrite.
long files_os::ReadAt(int fd, char* buf, std::size_t n, std::uint64_t offset) {
    OVERLAPPED ov = At(offset);
    DWORD done = 0;
    if (!::ReadFile(OsHandle(fd), buf, static_cast<DWORD>(std::min(n, kChunk)), &done, &ov)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
        errno = ErrnoOfLastError();
        return -1;
    }
    return static_cast<long>(done);
}

long files_os::WriteAt(int fd, const char* data, std::size_t n, std::uint64_t offset) {
    OVERLAPPED ov = At(offset);
    DWORD done = 0;
    if (!::WriteFile(OsHandle(fd), data, static_cast<DWORD>(std::min(n, kChunk)), &done, &ov)) {
        errno = ErrnoOfLastError();
        return -1;
    }
    return static_cast<long>(done);
}

bool files_os::LockRange(int fd, bool exclusive, std::uint64_t start, std::uint64_t len) {
    len = RangeLength(start, len);
    OVERLAPPED ov = At(start);
    if (::LockFileEx(OsHandle(fd), exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, static_cast<DWORD>(len),
                     static_cast<DWORD>(len >> 32), &ov))
        return true;
    errno = ErrnoOfLastError();
    return false;
}

void files_os::UnlockRange(int fd, std::uint64_t start, std::uint64_t len) {
    len = RangeLength(start, len);
    OVERLAPPED ov = At(start);
    ::UnlockFileEx(OsHandle(fd), 0, static_cast<DWORD>(len), static_cast<DWORD>(len >> 32), &ov);
}

// The lock is on the file's first byte, which need not exist.
FileLock::Result files_os::TakeLock(int fd, bool wait) {
    OVERLAPPED ov{};
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (::LockFileEx(OsHandle(fd), flags, 0, 1, 0, &ov)) return FileLock::Result::kTaken;
    const DWORD err = ::GetLastError();
    errno = ErrnoOfLastError();
    return err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING ? FileLock::Result::kBusy
                                                                  : FileLock::Result::kFailed;
}

std::optional<std::string> files_os::RefusalText(const fs::path& path, int err) {
    if (err == EISDIR) return "is a directory, not a regular file";
    if (err == kNotRegularFile) {
        const DWORD attrs = ::GetFileAttributesW(path.c_str());
        return attrs == INVALID_FILE_ATTRIBUTES ? "is a device, not a regular file" : "is not a regular file";
    }
    return std::nullopt;
}

// The standard library's file times are 64-bit on Windows.
std::optional<std::int64_t> ModifiedSeconds(const fs::path& path) {
    std::error_code ec;
    const auto t = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    const auto sys = std::chrono::file_clock::to_sys(t);
    return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

bool SetModifiedSeconds(const fs::path& path, std::int64_t seconds) {
    std::error_code ec;
    fs::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds))),
                        ec);
    return !ec;
}

}  // namespace galeview::platform
