// Files as the door's original system saw them: names are not case-sensitive.
//
// Lookup takes the exact name when it exists, else the one entry of the
// directory that matches ignoring case; a path is resolved component by
// component. New files are created with the spelling the door gives.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/runtime_error.h"

namespace galeview::platform {

// The existing file or directory that name (relative to dir, or absolute)
// denotes, ignoring letter case where the exact spelling does not exist;
// nullopt when there is none.
std::optional<std::filesystem::path> ResolveCaseInsensitive(const std::filesystem::path& dir,
                                                            std::string_view name);

// The path to open for name in dir: the resolved existing file, or dir/name
// as spelt when there is none (for creating it).
std::filesystem::path PathFor(const std::filesystem::path& dir, std::string_view name);

// How long after a file or directory changed its time of change may still
// hide a later change (the file system's clock step, with a margin): what
// is kept by that time is looked at again until this has passed.
inline constexpr int kFileClockStepSeconds = 2;

// What a reader or writer does with a symbolic link where the file should
// be: goes through it to the file it names, or refuses it (errno ELOOP) and
// touches nothing. A program that writes the door's files for the sysop
// refuses them, so that a link planted there never has it write elsewhere.
enum class Links { kFollow, kRefuse };

// The most the readers below take of a file unless told otherwise: more than
// any data file of the door's holds.
inline constexpr std::size_t kReadCapDefault = 4u << 20;

// The errno values of a file the readers refuse to read (runtime_error.h).
using base::kNotRegularFile;
using base::kOverCap;

// Words for the sysop on why a read or write of path failed with err: "is a
// FIFO, not a regular file", "is longer than 65536 bytes", "is a symbolic
// link" (ELOOP), or the system's text.
std::string ReadFailureText(const std::filesystem::path& path, int err, std::size_t cap = kReadCapDefault);

// Which file a path leads to: the same identity is the same file, wherever
// it was renamed; a file put in its place (a new one renamed over it) has
// another, even at the same path.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Reads a whole regular file of at most cap bytes. The file is opened
// without waiting (a FIFO never holds the door up) and never becomes the
// controlling terminal; anything but a regular file is refused unread.
// nullopt when it cannot be opened or is refused; errno says why.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::size_t cap = kReadCapDefault,
                                         Links links = Links::kFollow);

// The same read, of a file accept takes by the identity of the file that
// was opened (told on the open file, so a name switched to another file
// between a look at it and the read cannot slip that file in); a file it
// does not take is closed unread: nullopt with errno EACCES.
std::optional<std::string> ReadWholeFileIf(const std::filesystem::path& path, std::size_t cap,
                                           const std::function<bool(const FileIdentity&)>& accept);

// A regular file read from its start in pieces, for what need not be held
// whole; opened and refused as ReadWholeFile opens and refuses.
class FileReader {
public:
    // Opens the file; isOpen() tells whether it could be, error() why not.
    explicit FileReader(const std::filesystem::path& path, std::size_t cap = kReadCapDefault,
                        Links links = Links::kFollow);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The errno of the failed open or read (0: none).
    int error() const { return error_; }
    // The file's size when it was looked at (0 when not open).
    std::size_t size() const;
    // Which file was opened (nullopt when none, or the system cannot tell).
    std::optional<FileIdentity> identity() const;
    // Reads the next bytes into buf, up to n; fewer only at the end of the
    // file. The count read, or -1 on a read error or once the file has
    // grown past the cap (error() says which).
    long read(char* buf, std::size_t n);

private:
    int fd_ = -1;
    int error_ = 0;
    std::size_t cap_;
    std::size_t taken_ = 0;
};

// Replaces a file whole, safely: writes a temporary file in the same
// directory, flushes it to disk, keeps the original's permissions and renames
// it over the original. On any failure the original is left untouched and
// false is returned (errnoOut holds the reason).
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes, int* errnoOut = nullptr);

// The write step of ReplaceFileAtomically: writes up to n bytes of data to
// fd and returns how many it wrote, or -1 with errno set, like write(2).
// Tests pass one that fails part-way to show that the original survives.
using WriteStep = std::function<long(int fd, const char* data, std::size_t n)>;
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes, int* errnoOut,
                           const WriteStep& write);
// With Links::kRefuse, a symbolic link at path is refused (ELOOP) rather
// than the file it names replaced.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes, int* errnoOut, Links links);

// The identity of the file at path (through symbolic links); nullopt when
// there is none, errno saying why (ENOENT: no file there). With
// Links::kRefuse, the identity of the entry itself: a symbolic link's own,
// never the file it names.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path, Links links = Links::kFollow);

// Rewrites an existing file in place, for one whose directory cannot be
// written (so no file can be put beside it): opens it for writing, never
// creating it, checks through the open file that it is still the file
// expected (ESTALE when not), writes bytes from its start, cuts it to their
// length and flushes it to disk. The owner, mode and identity stay; a signal
// that would end the program waits until the file is whole. False (errnoOut
// holds the reason) on any failure; a failed write (a full disk) can leave
// the file part old, part new.
bool RewriteFileInPlace(const std::filesystem::path& path, std::string_view bytes, const FileIdentity* expected,
                        int* errnoOut = nullptr);

// A file's modification time in seconds since 1970-01-01 00:00 UTC (through
// symbolic links); nullopt when it cannot be read. Read and set through the
// system's own calls, so a time past 2038 is right on a 32-bit system too.
std::optional<std::int64_t> ModifiedSeconds(const std::filesystem::path& path);
// Sets it; false when it cannot be set.
bool SetModifiedSeconds(const std::filesystem::path& path, std::int64_t seconds);

// Appends bytes to a file, creating it; false on failure.
bool AppendToFile(const std::filesystem::path& path, std::string_view bytes, int* errnoOut = nullptr,
                  Links links = Links::kFollow);

// Reads or writes one fixed-length record (0-based index) in place, under a
// byte-range lock of that record, so several nodes can share the file. A
// short read fills the missing bytes with fill.
std::optional<std::string> ReadRecord(const std::filesystem::path& path, std::int64_t index, std::size_t size,
                                      char fill = '\0');
bool WriteRecord(const std::filesystem::path& path, std::int64_t index, std::string_view bytes, int* errnoOut = nullptr);

// An exclusive advisory lock (flock) on a lock file, held while the object
// lives. It serialises writers of a file across processes (and across
// threads, each with its own FileLock); readers that never take it are
// never blocked. The lock file is created when missing and never removed,
// since removing it would let two writers hold locks on two files.
class FileLock {
public:
    enum class Result { kTaken, kBusy, kFailed };
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Tries once, without waiting: kBusy when another holder has it,
    // kFailed (errnoOut set) when the lock file cannot be opened or made.
    Result tryTake(const std::filesystem::path& lockFile, int* errnoOut = nullptr);
    // Waits until the lock is had: kTaken, or kFailed as above.
    Result take(const std::filesystem::path& lockFile, int* errnoOut = nullptr, Links links = Links::kFollow);
    bool held() const { return fd_ >= 0; }
    void release();

private:
    Result lock(const std::filesystem::path& lockFile, int operation, int* errnoOut, Links links = Links::kFollow);
    int fd_ = -1;
};

}  // namespace galeview::platform
