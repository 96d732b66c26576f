#include "platform/files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

namespace galeview::platform {
namespace fs = std::filesystem;
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// File names compare as the door's original system compared them: letters
// A-Z equal to a-z, every other byte as it is.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(x) == Lower(y);
           });
}

bool Exists(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// The entry of dir named like component: the exact spelling when it exists,
// else the entry that matches ignoring case. Should several match, the
// first by byte order is taken, so the answer does not depend on the order
// the directory happens to list them in.
std::optional<fs::path> ResolveComponent(const fs::path& dir, const std::string& component) {
    const fs::path base = dir.empty() ? fs::path(".") : dir;
    const fs::path exact = dir.empty() ? fs::path(component) : dir / component;
    if (component == "." || component == "..") return Exists(base / component) ? std::optional(exact) : std::nullopt;
    if (Exists(exact)) return exact;
    std::error_code ec;
    std::optional<std::string> best;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (SameIgnoringCase(name, component) && (!best || name < *best)) best = name;
    }
    if (!best) return std::nullopt;
    return dir.empty() ? fs::path(*best) : dir / *best;
}

// Walks the components of rel from start; nullopt when one is missing.
std::optional<fs::path> ResolvePath(fs::path start, const fs::path& rel) {
    fs::path at = std::move(start);
    for (const fs::path& part : rel) {
        const std::string c = part.string();
        if (c.empty()) continue;  // a trailing slash
        auto next = ResolveComponent(at, c);
        if (!next) return std::nullopt;
        at = std::move(*next);
    }
    return at;
}

void SetErr(int* out, int err) {
    if (out) *out = err;
}

// Writes all of bytes through write; false with errno set on failure.
bool WriteAll(int fd, std::string_view bytes, const WriteStep& write) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

long PlainWrite(int fd, const char* data, std::size_t n) { return ::write(fd, data, n); }

// Holds back every signal that can be held (all but those of a fault in the
// program itself) while it lives, and lets through afterwards the ones that
// came meanwhile. A handler that ends the process at once then never runs
// between a temporary file's creation and its rename or removal. The
// program's thread is its only one.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&all, s);
        held_ = ::pthread_sigmask(SIG_BLOCK, &all, &old_) == 0;
    }
    ~SignalsHeld() { release(); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    void release() {
        if (held_) ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        held_ = false;
    }

private:
    sigset_t old_{};
    bool held_ = false;
};

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Locks (or unlocks) bytes [start, start + len) of fd, waiting for another
// node that holds them.
bool LockRange(int fd, short type, off_t start, off_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    int r;
    do {
        r = ::fcntl(fd, F_SETLKW, &fl);
    } while (r == -1 && errno == EINTR);
    return r == 0;
}

// The offset of record index, or nullopt when it does not fit in a file offset.
std::optional<off_t> RecordOffset(std::int64_t index, std::size_t size) {
    if (index < 0) return std::nullopt;
    const auto max = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (size != 0 && (static_cast<std::uint64_t>(index) > max / size - 1)) return std::nullopt;
    return static_cast<off_t>(static_cast<std::uint64_t>(index) * size);
}

}  // namespace

std::optional<fs::path> ResolveCaseInsensitive(const fs::path& dir, std::string_view name) {
    const fs::path rel(name);
    if (rel.is_absolute()) return ResolvePath(rel.root_path(), rel.relative_path());
    if (!dir.empty() && !Exists(dir)) return std::nullopt;
    return ResolvePath(dir, rel);
}

fs::path PathFor(const fs::path& dir, std::string_view name) {
    if (auto found = ResolveCaseInsensitive(dir, name)) return *found;
    // A new file: its directories as they exist, its own name as spelt.
    const fs::path rel(name);
    const fs::path parent = rel.parent_path();
    if (!rel.filename().empty() && !parent.empty()) {
        if (auto at = ResolveCaseInsensitive(dir, parent.string())) return *at / rel.filename();
    }
    return rel.is_absolute() ? rel : dir / rel;
}

namespace {

// What a file of this mode is, in words; empty for a regular file.
const char* KindOf(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

int RefusalFor(mode_t mode) { return S_ISDIR(mode) ? EISDIR : kNotRegularFile; }

// Opens a file the door writes (the error log, a lock file, a shared record
// file), creating it if need be, or -1 with errno set. The open does not
// wait and takes no terminal, and anything but a regular file found there is
// refused: a FIFO left in the error log's place would otherwise hold the door
// at its end, and a device would take whatever it is sent.
int OpenRegularForWriting(const fs::path& path, int flags, mode_t mode, Links links) {
    const int fd = OpenRetrying(path.c_str(), flags | O_CREAT | O_NONBLOCK | O_NOCTTY |
                                                  (links == Links::kRefuse ? O_NOFOLLOW : 0),
                                mode);
    if (fd < 0) return -1;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0) err = errno;
    else if (!S_ISREG(st.st_mode)) err = RefusalFor(st.st_mode);
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// Opens a regular file of at most cap bytes for reading, or -1 with errno
// set. What the name denotes is looked at before it is opened, so a device
// is never opened at all; the open itself does not wait (a FIFO put there
// meanwhile opens at once and is then refused) and takes no terminal.
int OpenRegularForReading(const fs::path& path, std::size_t cap, Links links = Links::kFollow) {
    const bool follow = links == Links::kFollow;
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return -1;
    if (S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = RefusalFor(st.st_mode);
        return -1;
    }
    const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return -1;
    int err = 0;
    if (::fstat(fd, &st) != 0) err = errno;
    else if (!S_ISREG(st.st_mode)) err = RefusalFor(st.st_mode);
    else if (static_cast<std::uintmax_t>(st.st_size) > cap) err = kOverCap;
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

}  // namespace

std::string ReadFailureText(const fs::path& path, int err, std::size_t cap) {
    if (err == kOverCap) return "is longer than " + std::to_string(cap) + " bytes";
    if (err == ELOOP) return "is a symbolic link";
    if (err == kNotRegularFile || err == EISDIR) {
        struct stat st {};
        const char* kind = ::stat(path.c_str(), &st) == 0 ? KindOf(st.st_mode) : "";
        return std::string("is ") + (*kind ? kind : "not a regular file") + ", not a regular file";
    }
    return std::strerror(err);
}

FileReader::FileReader(const fs::path& path, std::size_t cap, Links links) : cap_(cap) {
    fd_ = OpenRegularForReading(path, cap, links);
    if (fd_ < 0) error_ = errno;
}

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t FileReader::size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return static_cast<std::size_t>(st.st_size);
}

long FileReader::read(char* buf, std::size_t n) {
    if (fd_ < 0) return -1;
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd_, buf + got, n - got);
        if (r < 0 && errno == EINTR) continue;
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

std::optional<FileIdentity> IdentityOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool RewriteFileInPlace(const fs::path& path, std::string_view bytes, const FileIdentity* expected, int* errnoOut) {
    const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK, 0);
    if (fd < 0) {
        SetErr(errnoOut, errno);
        return false;
    }
    auto fail = [&](int err) {
        ::close(fd);
        SetErr(errnoOut, err);
        return false;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errno);
    if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (expected && (static_cast<std::uint64_t>(st.st_dev) != expected->device ||
                     static_cast<std::uint64_t>(st.st_ino) != expected->inode))
        return fail(ESTALE);
    // From the first byte written to the last flushed no signal can end the
    // program: the file is never left part old, part new by one.
    SignalsHeld held;
    // Blocking again for the writes of a regular file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!WriteAll(fd, bytes, PlainWrite)) return fail(errno);
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return fail(errno);
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        SetErr(errnoOut, errno);
        return false;
    }
    return true;
}

namespace {
bool ReplaceFile(const fs::path& path, std::string_view bytes, int* errnoOut, const WriteStep& write, Links links);
}  // namespace

bool ReplaceFileAtomically(const fs::path& path, std::string_view bytes, int* errnoOut) {
    return ReplaceFileAtomically(path, bytes, errnoOut, PlainWrite);
}

bool ReplaceFileAtomically(const fs::path& path, std::string_view bytes, int* errnoOut, Links links) {
    return ReplaceFile(path, bytes, errnoOut, PlainWrite, links);
}

bool ReplaceFileAtomically(const fs::path& path, std::string_view bytes, int* errnoOut, const WriteStep& write) {
    return ReplaceFile(path, bytes, errnoOut, write, Links::kFollow);
}

namespace {

bool ReplaceFile(const fs::path& path, std::string_view bytes, int* errnoOut, const WriteStep& write, Links links) {
    // Through a symbolic link, the file it names is the one replaced; or the
    // link is refused. (The rename itself never goes through a link: it
    // puts the new file in the link's place.)
    fs::path target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (links == Links::kRefuse) {
            SetErr(errnoOut, ELOOP);
            return false;
        }
        std::error_code ec;
        const fs::path real = fs::canonical(path, ec);
        if (!ec) target = real;
    }
    const bool hadOriginal = ::stat(target.c_str(), &st) == 0;
    if (hadOriginal && !S_ISREG(st.st_mode)) {
        SetErr(errnoOut, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return false;
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");

    // A new name in the same directory, so the rename is atomic; O_EXCL
    // so another node's temporary file is never taken over. From its
    // creation to its rename (or removal) no signal can end the program:
    // one that asks for an exit at once waits until the name is gone.
    SignalsHeld held;
    int fd = -1;
    fs::path temp;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(::getpid()) << 16);
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        temp = dir / ("." + target.filename().string() + "." + std::to_string(seed % 1000000000ULL) + ".tmp");
        // A new file gets the mode an ordinary create gives; a replacement
        // starts private and takes the original's mode below.
        fd = OpenRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, hadOriginal ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        SetErr(errnoOut, errno);
        return false;
    }

    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        SetErr(errnoOut, err);
        return false;
    };
    if (!WriteAll(fd, bytes, write)) return fail(errno);
    if (hadOriginal) {
        if (::fchmod(fd, st.st_mode & 07777) != 0) return fail(errno);
        // Keep the owner too where allowed (a sysop's tool run as root).
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            if (::fchown(fd, st.st_uid, st.st_gid) != 0) { /* not ours to give away: keep ours */ }
        }
    }
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        SetErr(errnoOut, err);
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        SetErr(errnoOut, err);
        return false;
    }
    held.release();
    // Make the rename itself last; some file systems cannot sync a
    // directory, and the new contents are in place either way.
    const int dfd = OpenRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace

bool AppendToFile(const fs::path& path, std::string_view bytes, int* errnoOut, Links links) {
    const int fd = OpenRegularForWriting(path, O_WRONLY | O_APPEND, 0666, links);
    if (fd < 0) {
        SetErr(errnoOut, errno);
        return false;
    }
    // Other nodes may append to the same log: hold the whole file while
    // this entry goes in, so lines never interleave.
    const bool locked = LockRange(fd, F_WRLCK, 0, 0);
    const bool ok = WriteAll(fd, bytes, PlainWrite);
    const int err = errno;
    if (locked) LockRange(fd, F_UNLCK, 0, 0);
    if (::close(fd) != 0 && ok) {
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
    // A user file of any length, but a regular one: a FIFO or device put in
    // its place would hold the door up or never end.
    const int fd = OpenRegularForReading(path, std::numeric_limits<std::size_t>::max());
    if (fd < 0) return std::nullopt;
    std::string rec(size, fill);
    if (size == 0) {
        ::close(fd);
        return rec;
    }
    if (!LockRange(fd, F_RDLCK, *offset, static_cast<off_t>(size))) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return std::nullopt;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, rec.data() + done, size - done, *offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return std::nullopt;
        }
        if (n == 0) break;  // past the end: the rest stays fill
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);  // also lets go of the lock
    return rec;
}

bool WriteRecord(const fs::path& path, std::int64_t index, std::string_view bytes, int* errnoOut) {
    const auto offset = RecordOffset(index, bytes.size());
    if (!offset) {
        SetErr(errnoOut, EINVAL);
        return false;
    }
    const int fd = OpenRegularForWriting(path, O_RDWR, 0666, Links::kFollow);
    if (fd < 0) {
        SetErr(errnoOut, errno);
        return false;
    }
    if (!bytes.empty() && !LockRange(fd, F_WRLCK, *offset, static_cast<off_t>(bytes.size()))) {
        SetErr(errnoOut, errno);
        ::close(fd);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, *offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SetErr(errnoOut, n < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        SetErr(errnoOut, errno);
        return false;
    }
    return true;
}

FileLock::Result FileLock::tryTake(const fs::path& lockFile, int* errnoOut) {
    return lock(lockFile, LOCK_EX | LOCK_NB, errnoOut);
}

FileLock::Result FileLock::take(const fs::path& lockFile, int* errnoOut, Links links) {
    return lock(lockFile, LOCK_EX, errnoOut, links);
}

FileLock::Result FileLock::lock(const fs::path& lockFile, int operation, int* errnoOut, Links links) {
    release();
    const int fd = OpenRegularForWriting(lockFile, O_RDWR, 0644, links);
    if (fd < 0) {
        if (errnoOut) *errnoOut = errno;
        return Result::kFailed;
    }
    int r;
    do {
        r = ::flock(fd, operation);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::kBusy;
        if (errnoOut) *errnoOut = err;
        return Result::kFailed;
    }
    fd_ = fd;
    return Result::kTaken;
}

void FileLock::release() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing the only descriptor of it lets the lock go
    fd_ = -1;
}

}  // namespace galeview::platform
