// The narrow steps of the file services that each backend's files.cpp
// carries out with its own system's calls, and the helpers of the portable
// files.cpp that the backends use too. Only src/platform includes this.
//
// Descriptors are the C runtime's; a step that fails returns -1 (or false)
// with errno set, whatever the system reported its error in. Offsets and
// lengths are 64-bit and known to fit the system's file offsets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace galeview::platform::files_os {

// --- provided by the backend

// Opens a regular file of at most cap bytes for reading, refusing anything
// else unread (and a link, with links refused).
int OpenRegularForReading(const std::filesystem::path& path, std::size_t cap, Links links);
// Opens, creating it if need be, a file the door appends to, a shared record
// file or a lock file.
int OpenForAppending(const std::filesystem::path& path, Links links);
int OpenRecordsForReading(const std::filesystem::path& path);
int OpenRecordsForWriting(const std::filesystem::path& path);
int OpenLockFile(const std::filesystem::path& path, Links links);

// Closes fd: 0, or -1 when the close reported an error.
int Close(int fd);
// Closes fd holding a lock on [start, start + len), letting the lock go.
int CloseLocked(int fd, std::uint64_t start, std::uint64_t len);
// The size of the open file fd; 0 when it cannot be told.
std::size_t SizeOf(int fd);
// The identity of the open file fd; nullopt when it cannot be told.
std::optional<FileIdentity> IdentityOfOpen(int fd);

// Reads up to n bytes from fd's position: the count, 0 at the end, or -1.
long ReadSome(int fd, char* buf, std::size_t n);
// Writes up to n bytes at fd's position: the count or -1 (a WriteStep).
long WriteSome(int fd, const char* data, std::size_t n);
// Reads or writes up to n bytes at offset, leaving fd's position alone.
long ReadAt(int fd, char* buf, std::size_t n, std::uint64_t offset);
long WriteAt(int fd, const char* data, std::size_t n, std::uint64_t offset);

// Locks (or unlocks) bytes [start, start + len) of fd, waiting for another
// node that holds them; len 0 means the whole file and beyond.
bool LockRange(int fd, bool exclusive, std::uint64_t start, std::uint64_t len);
void UnlockRange(int fd, std::uint64_t start, std::uint64_t len);
// Takes the lock of a lock file open on fd, waiting for it or not: kBusy
// when another holder has it, kFailed with errno set.
FileLock::Result TakeLock(int fd, bool wait);

// The words of ReadFailureText for a file refused as not a regular one
// (err EISDIR or kNotRegularFile), as the system tells what path is;
// nullopt for any other err.
std::optional<std::string> RefusalText(const std::filesystem::path& path, int err);

// ReplaceFileAtomically, all of it but the choice of overload.
bool ReplaceWhole(const std::filesystem::path& path, std::string_view bytes, int* errnoOut, const WriteStep& write,
                  Links links);

// --- provided by the portable core

inline void SetErr(int* out, int err) {
    if (out) *out = err;
}

// Closes fd, an open file found unfit for use, and gives -1 with errno err.
int Refuse(int fd, int err);

// Writes all of bytes through write; false with errno set on failure (EIO
// when a step writes nothing).
bool WriteAll(int fd, std::string_view bytes, const WriteStep& write);

// Creates, by create (which makes a file that must not exist yet: -1 with
// errno set, EEXIST when the name is taken), a temporary file beside name
// in dir: ".NAME.NUMBER.tmp", numbers drawn from seed, trying another while
// the name is taken. The descriptor (temp holds its path), or -1 with errno
// set.
int CreateTemporary(const std::filesystem::path& dir, const std::string& name, std::uint64_t seed,
                    const std::function<int(const std::filesystem::path&)>& create, std::filesystem::path& temp);

}  // namespace galeview::platform::files_os
