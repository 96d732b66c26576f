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
#include <limits>
#include <optional>
#include <string>
#include <vector>
#include <system_error>

#include "platform/files_os.h"

namespace galeview::platform {
namespace fs = std::filesystem;
using files_os::SetErr;

// Record offsets reach the portable core as 64-bit numbers.
static_assert(std::numeric_limits<off_t>::max() >= std::numeric_limits<std::int64_t>::max(),
              "file offsets must be 64-bit");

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

// A name not there as spelt costs a listing of its directory. What the
// listing found for it (or that it found nothing) is kept per directory and
// name while the directory is the same one with the same time of change, so
// a lookup repeated on each menu draw lists the directory once. A directory
// changed in the last two seconds is listed each time: a change within the
// file system's clock step would leave its time as it was.
class ListedNames {
public:
    // The kept answer for component in the directory with this status.
    std::optional<std::optional<std::string>> find(const std::string& dir, const std::string& component,
                                                   const struct stat& st) {
        for (const Entry& e : entries_)
            if (e.dir == dir && e.component == component && same(e, st)) return e.found;
        return std::nullopt;
    }
    void keep(const std::string& dir, const std::string& component, const struct stat& st,
              std::optional<std::string> found) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_sec - st.st_mtim.tv_sec < kFileClockStepSeconds) return;
        for (Entry& e : entries_) {
            if (e.dir == dir && e.component == component) {
                e = {dir, component, st.st_dev, st.st_ino, st.st_mtim, std::move(found)};
                return;
            }
        }
        if (entries_.size() >= kMaxEntries) entries_.erase(entries_.begin());
        entries_.push_back({dir, component, st.st_dev, st.st_ino, st.st_mtim, std::move(found)});
    }

private:
    static constexpr std::size_t kMaxEntries = 16;
    struct Entry {
        std::string dir, component;
        dev_t device;
        ino_t inode;
        timespec changed;
        std::optional<std::string> found;
    };
    static bool same(const Entry& e, const struct stat& st) {
        return e.device == st.st_dev && e.inode == st.st_ino && e.changed.tv_sec == st.st_mtim.tv_sec &&
               e.changed.tv_nsec == st.st_mtim.tv_nsec;
    }
    std::vector<Entry> entries_;
};

ListedNames& Listed() {
    static ListedNames names;
    return names;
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
    struct stat dirStat {};
    const bool listable = ::stat(base.c_str(), &dirStat) == 0;
    std::optional<std::string> best;
    std::optional<std::optional<std::string>> kept;
    if (listable) kept = Listed().find(base.string(), component, dirStat);
    if (kept) {
        best = *kept;
    } else {
        std::error_code ec;
        for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (SameIgnoringCase(name, component) && (!best || name < *best)) best = name;
        }
        if (listable && !ec) Listed().keep(base.string(), component, dirStat, best);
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

// Calls call again while a signal interrupts it before it has done anything
// (a negative result with errno EINTR).
template <typename Call>
auto Retried(Call call) {
    decltype(call()) r;
    do {
        r = call();
    } while (r < 0 && errno == EINTR);
    return r;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    return Retried([&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

// Retries a write step that a signal interrupted before it wrote anything.
WriteStep RetryingInterrupted(const WriteStep& write) {
    return [&write](int fd, const char* data, std::size_t n) { return Retried([&] { return write(fd, data, n); }); };
}

// Locks, waiting, or unlocks (type F_UNLCK) bytes [start, start + len) of
// fd; len 0 is the whole file and beyond.
bool SetRangeLock(int fd, short type, std::uint64_t start, std::uint64_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(len);
    return Retried([&] { return ::fcntl(fd, F_SETLKW, &fl); }) == 0;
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
    return err != 0 ? files_os::Refuse(fd, err) : fd;
}

}  // namespace

// What the name denotes is looked at before it is opened, so a device is
// never opened at all; the open itself does not wait (a FIFO put there
// meanwhile opens at once and is then refused) and takes no terminal.
int files_os::OpenRegularForReading(const fs::path& path, std::size_t cap, Links links) {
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
    return err != 0 ? files_os::Refuse(fd, err) : fd;
}

int files_os::OpenForAppending(const fs::path& path, Links links) {
    return OpenRegularForWriting(path, O_WRONLY | O_APPEND, 0666, links);
}

// A user file of any length, but a regular one: a FIFO or device put in its
// place would hold the door up or never end.
int files_os::OpenRecordsForReading(const fs::path& path) {
    return OpenRegularForReading(path, std::numeric_limits<std::size_t>::max(), Links::kFollow);
}

int files_os::OpenRecordsForWriting(const fs::path& path) {
    return OpenRegularForWriting(path, O_RDWR, 0666, Links::kFollow);
}

int files_os::OpenLockFile(const fs::path& path, Links links) { return OpenRegularForWriting(path, O_RDWR, 0644, links); }

int files_os::Close(int fd) { return ::close(fd); }

// Closing the descriptor also lets go of its locks.
int files_os::CloseLocked(int fd, std::uint64_t, std::uint64_t) { return ::close(fd); }

std::size_t files_os::SizeOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return 0;
    return static_cast<std::size_t>(st.st_size);
}

long files_os::ReadSome(int fd, char* buf, std::size_t n) {
    return static_cast<long>(Retried([&] { return ::read(fd, buf, n); }));
}

long files_os::WriteSome(int fd, const char* data, std::size_t n) {
    return static_cast<long>(Retried([&] { return ::write(fd, data, n); }));
}

long files_os::ReadAt(int fd, char* buf, std::size_t n, std::uint64_t offset) {
    return static_cast<long>(Retried([&] { return ::pread(fd, buf, n, static_cast<off_t>(offset)); }));
}

long files_os::WriteAt(int fd, const char* data, std::size_t n, std::uint64_t offset) {
    return static_cast<long>(Retried([&] { return ::pwrite(fd, data, n, static_cast<off_t>(offset)); }));
}

bool files_os::LockRange(int fd, bool exclusive, std::uint64_t start, std::uint64_t len) {
    return SetRangeLock(fd, exclusive ? F_WRLCK : F_RDLCK, start, len);
}

void files_os::UnlockRange(int fd, std::uint64_t start, std::uint64_t len) { SetRangeLock(fd, F_UNLCK, start, len); }

FileLock::Result files_os::TakeLock(int fd, bool wait) {
    if (Retried([&] { return ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB); }) == 0) return FileLock::Result::kTaken;
    return errno == EWOULDBLOCK ? FileLock::Result::kBusy : FileLock::Result::kFailed;
}

std::optional<std::string> files_os::RefusalText(const fs::path& path, int err) {
    if (err != kNotRegularFile && err != EISDIR) return std::nullopt;
    struct stat st {};
    const char* kind = ::stat(path.c_str(), &st) == 0 ? KindOf(st.st_mode) : "";
    return std::string("is ") + (*kind ? kind : "not a regular file") + ", not a regular file";
}

std::optional<FileIdentity> IdentityOf(const fs::path& path, Links links) {
    struct stat st {};
    if ((links == Links::kFollow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<FileIdentity> files_os::IdentityOfOpen(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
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
    if (!files_os::WriteAll(fd, bytes, files_os::WriteSome)) return fail(errno);
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return fail(errno);
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        SetErr(errnoOut, errno);
        return false;
    }
    return true;
}

bool files_os::ReplaceWhole(const fs::path& path, std::string_view bytes, int* errnoOut, const WriteStep& write,
                            Links links) {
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
    fs::path temp;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::uint64_t seed =
        static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(::getpid()) << 16);
    // A new file gets the mode an ordinary create gives; a replacement
    // starts private and takes the original's mode below.
    const int fd = CreateTemporary(
        dir, target.filename().string(), seed,
        [&](const fs::path& p) { return OpenRetrying(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, hadOriginal ? 0600 : 0666); },
        temp);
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
    if (!WriteAll(fd, bytes, RetryingInterrupted(write))) return fail(errno);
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

std::optional<std::int64_t> ModifiedSeconds(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec);
}

bool SetModifiedSeconds(const fs::path& path, std::int64_t seconds) {
    if (seconds < std::numeric_limits<time_t>::min() || seconds > std::numeric_limits<time_t>::max()) {
        errno = EOVERFLOW;
        return false;
    }
    timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = static_cast<time_t>(seconds);
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace galeview::platform
