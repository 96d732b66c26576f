#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace galeview::platform {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/galeview-files-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    void put(const fs::path& rel, const std::string& bytes) {
        fs::create_directories((dir_ / rel).parent_path());
        std::ofstream(dir_ / rel, std::ios::binary) << bytes;
    }
    // The names in dir_, so a test can see that nothing was left behind.
    std::vector<std::string> names(const fs::path& sub = {}) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_ / sub)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
};

TEST_F(Files, LookupIgnoresLetterCase) {
    put("city.dat", "lower");
    put("MENU.GVW", "upper");
    put("Screens/OpenG.ans", "mixed");
    put("data/storms/andrew.trk", "deep");
    put("Exact.txt", "one");
    put("EXACT.TXT", "two");

    const struct {
        const char* name;
        std::optional<fs::path> want;  // relative to dir_
    } cases[] = {
        {"city.dat", "city.dat"},
        {"CITY.DAT", "city.dat"},        // a DOS-style name of a lower-case file
        {"menu.gvw", "MENU.GVW"},        // a lower-case name of an upper-case file
        {"SCREENS/openg.ANS", "Screens/OpenG.ans"},  // each component on its own
        {"DATA/Storms/ANDREW.TRK", "data/storms/andrew.trk"},
        {"Exact.txt", "Exact.txt"},      // the exact spelling wins
        {"EXACT.TXT", "EXACT.TXT"},
        {"exact.txt", "EXACT.TXT"},      // several match: the first by byte order
        {"citydat", std::nullopt},
        {"nosuch/city.dat", std::nullopt},
        {"city.dat/x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = ResolveCaseInsensitive(dir_, c.name);
        if (!c.want) {
            EXPECT_FALSE(got.has_value()) << *got;
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, dir_ / *c.want);
        }
    }

    // An absolute name ignores dir and is resolved the same way.
    const std::string absolute = (dir_ / "SCREENS" / "OPENG.ANS").string();
    EXPECT_EQ(ResolveCaseInsensitive("/nonexistent", absolute), dir_ / "Screens/OpenG.ans");
    EXPECT_FALSE(ResolveCaseInsensitive(dir_ / "missing", "city.dat").has_value());
}

// A name found (or not found) by listing its directory is kept while the
// directory stays as it was; any entry made, renamed or removed there since
// is seen at the next lookup.
TEST_F(Files, LookupByListingSeesEveryChangeOfTheDirectory) {
    const auto age = [this] {  // an old time: the kept answer is then trusted
        fs::last_write_time(dir_, fs::file_time_type::clock::now() - std::chrono::hours(1));
    };
    put("other.txt", "x");
    age();
    EXPECT_FALSE(ResolveCaseInsensitive(dir_, "live.gvw").has_value());
    EXPECT_FALSE(ResolveCaseInsensitive(dir_, "live.gvw").has_value());
    put("LIVE.GVW", "made");
    EXPECT_EQ(ResolveCaseInsensitive(dir_, "live.gvw"), dir_ / "LIVE.GVW");
    age();
    EXPECT_EQ(ResolveCaseInsensitive(dir_, "live.gvw"), dir_ / "LIVE.GVW");
    fs::rename(dir_ / "LIVE.GVW", dir_ / "Live.Gvw");
    EXPECT_EQ(ResolveCaseInsensitive(dir_, "live.gvw"), dir_ / "Live.Gvw");
    age();
    fs::remove(dir_ / "Live.Gvw");
    EXPECT_FALSE(ResolveCaseInsensitive(dir_, "live.gvw").has_value());
}

TEST_F(Files, PathForANewFileKeepsItsSpellingUnderExistingDirectories) {
    put("city.dat", "x");
    put("Logs/old.txt", "x");
    EXPECT_EQ(PathFor(dir_, "CITY.DAT"), dir_ / "city.dat");
    EXPECT_EQ(PathFor(dir_, "PORTICO.ERR"), dir_ / "PORTICO.ERR");
    EXPECT_EQ(PathFor(dir_, "LOGS/New.Txt"), dir_ / "Logs/New.Txt");
    EXPECT_EQ(PathFor(dir_, "nodir/New.Txt"), dir_ / "nodir/New.Txt");
}

TEST_F(Files, ReadWholeFile) {
    put("bin.dat", std::string("a\0b\r\n\x1a", 6));
    EXPECT_EQ(ReadWholeFile(dir_ / "bin.dat"), std::string("a\0b\r\n\x1a", 6));
    EXPECT_FALSE(ReadWholeFile(dir_ / "missing").has_value());
    EXPECT_FALSE(ReadWholeFile(dir_).has_value());  // a directory is no file
}

// Only regular files are read, each up to its cap: a FIFO is refused at
// once rather than waited on, a device (even through a link) is never read
// without end, and a file one byte over the cap is refused whole.
TEST_F(Files, ReadersTakeOnlyRegularFilesWithinTheirCap) {
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir_ / "zero");
    put("ten", "0123456789");
    put("eleven", "0123456789A");
    struct Case {
        const char* name;
        int err;  // 0: read whole
    } cases[] = {{"fifo", kNotRegularFile}, {"zero", kNotRegularFile}, {"ten", 0}, {"eleven", kOverCap}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        const auto whole = ReadWholeFile(dir_ / c.name, 10);
        EXPECT_EQ(whole.has_value(), c.err == 0);
        if (!whole) {
            EXPECT_EQ(errno, c.err);
        }
        FileReader pieces(dir_ / c.name, 10);
        EXPECT_EQ(pieces.isOpen(), c.err == 0);
        EXPECT_EQ(pieces.error(), c.err);
    }
    EXPECT_EQ(ReadFailureText(dir_ / "fifo", kNotRegularFile), "is a FIFO, not a regular file");
    EXPECT_EQ(ReadFailureText(dir_ / "zero", kNotRegularFile), "is a character device, not a regular file");
    EXPECT_EQ(ReadFailureText(dir_ / "eleven", kOverCap, 10), "is longer than 10 bytes");
    EXPECT_FALSE(ReadRecord(dir_ / "fifo", 0, 4).has_value());
}

// A file that grows while it is read is held to the cap all the same.
TEST_F(Files, FileReaderStopsAFileGrowingPastItsCap) {
    put("log", "12345");
    FileReader f(dir_ / "log", 8);
    ASSERT_TRUE(f.isOpen());
    std::ofstream(dir_ / "log", std::ios::app) << "6789";
    char buf[16];
    EXPECT_EQ(f.read(buf, sizeof buf), -1);
    EXPECT_EQ(f.error(), kOverCap);
}

TEST_F(Files, ReplaceKeepsPermissionsAndLeavesNoTemporary) {
    put("city.dat", "old contents");
    ASSERT_EQ(::chmod((dir_ / "city.dat").c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFileAtomically(dir_ / "city.dat", "new"));
    EXPECT_EQ(ReadWholeFile(dir_ / "city.dat"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "city.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(names(), std::vector<std::string>{"city.dat"});

    // A file that did not exist is created.
    ASSERT_TRUE(ReplaceFileAtomically(dir_ / "fresh.dat", ""));
    EXPECT_EQ(ReadWholeFile(dir_ / "fresh.dat"), "");

    // Through a link, the linked file is replaced and the link stays.
    fs::create_symlink(dir_ / "city.dat", dir_ / "link.dat");
    ASSERT_TRUE(ReplaceFileAtomically(dir_ / "link.dat", "via link"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.dat"));
    EXPECT_EQ(ReadWholeFile(dir_ / "city.dat"), "via link");
}

TEST_F(Files, FailedReplaceLeavesTheOriginalByteForByte) {
    const std::string original(10000, 'o');
    put("city.dat", original);

    // The disk fills after some bytes have gone out.
    std::size_t written = 0;
    const WriteStep diskFull = [&](int fd, const char* data, std::size_t n) -> long {
        if (written >= 3000) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t part = std::min<std::size_t>(n, 1000);
        written += part;
        return ::write(fd, data, part);
    };
    int err = 0;
    EXPECT_FALSE(ReplaceFileAtomically(dir_ / "city.dat", std::string(20000, 'n'), &err, diskFull));
    EXPECT_EQ(err, ENOSPC);
    EXPECT_EQ(ReadWholeFile(dir_ / "city.dat"), original);
    EXPECT_EQ(names(), std::vector<std::string>{"city.dat"});  // the temporary is gone

    // A write step that takes nothing is a failure too, not a hang.
    const WriteStep stuck = [](int, const char*, std::size_t) -> long { return 0; };
    EXPECT_FALSE(ReplaceFileAtomically(dir_ / "city.dat", "x", &err, stuck));
    EXPECT_EQ(ReadWholeFile(dir_ / "city.dat"), original);

    // A directory that cannot be written to: no temporary, nothing changed.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
        EXPECT_FALSE(ReplaceFileAtomically(dir_ / "city.dat", "x", &err));
        EXPECT_EQ(err, EACCES);
        ::chmod(dir_.c_str(), 0755);
        EXPECT_EQ(ReadWholeFile(dir_ / "city.dat"), original);
    }
    EXPECT_FALSE(ReplaceFileAtomically(dir_ / "nodir" / "x", "x", &err));
    EXPECT_EQ(err, ENOENT);
}

TEST_F(Files, IdentityFollowsTheFileNotTheName) {
    put("DOOR.SYS", "as read");
    const auto first = IdentityOf(dir_ / "DOOR.SYS");
    ASSERT_TRUE(first.has_value());
    // Rewritten in place or renamed: the same file.
    put("DOOR.SYS", "rewritten");
    EXPECT_EQ(IdentityOf(dir_ / "DOOR.SYS"), first);
    fs::rename(dir_ / "DOOR.SYS", dir_ / "moved.sys");
    EXPECT_EQ(IdentityOf(dir_ / "moved.sys"), first);
    // Another file put in its place: another identity, though first is kept.
    put("another", "another");
    fs::rename(dir_ / "another", dir_ / "DOOR.SYS");
    EXPECT_NE(IdentityOf(dir_ / "DOOR.SYS"), first);
    errno = 0;
    EXPECT_FALSE(IdentityOf(dir_ / "missing").has_value());
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(Files, RewriteInPlaceKeepsTheFileAndItsMode) {
    put("node/USERS.SYS", "0123456789");
    const fs::path file = dir_ / "node/USERS.SYS";
    ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
    const auto id = IdentityOf(file);
    ASSERT_TRUE(id.has_value());
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"shorter", "abc"}, {"longer", std::string(5000, 'x') + "end"}, {"empty", ""}, {"same", "0123"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int err = 0;
        ASSERT_TRUE(RewriteFileInPlace(file, c.bytes, &*id, &err)) << err;
        EXPECT_EQ(ReadWholeFile(file), c.bytes);
        EXPECT_EQ(IdentityOf(file), id);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u);
    }
    EXPECT_EQ(names("node"), std::vector<std::string>{"USERS.SYS"});

    // Another file in its place is not written; a missing one is not made.
    put("node/theirs", "theirs");
    fs::rename(dir_ / "node/theirs", file);
    int err = 0;
    EXPECT_FALSE(RewriteFileInPlace(file, "ours", &*id, &err));
    EXPECT_EQ(err, ESTALE);
    EXPECT_EQ(ReadWholeFile(file), "theirs");
    fs::remove(file);
    EXPECT_FALSE(RewriteFileInPlace(file, "ours", nullptr, &err));
    EXPECT_EQ(err, ENOENT);
    EXPECT_FALSE(fs::exists(file));
}

// A signal that ends the program, arriving while the new contents are being
// written, takes effect only once they are in place: the file is whole (old
// or new, here new) and no temporary is left beside it.
TEST_F(Files, ASignalDuringAReplaceWaitsUntilTheTemporaryIsGone) {
    put("DOOR.SYS", "old\r\n");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGTERM, SIG_DFL);
        const WriteStep stopped = [](int fd, const char* data, std::size_t n) -> long {
            ::raise(SIGTERM);  // as from outside, half-way through
            return ::write(fd, data, std::min<std::size_t>(n, 3));
        };
        ReplaceFileAtomically(dir_ / "DOOR.SYS", "new contents\r\n", nullptr, stopped);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(ReadWholeFile(dir_ / "DOOR.SYS"), "new contents\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"DOOR.SYS"});
}

TEST_F(Files, AppendCreatesThenAdds) {
    int err = 0;
    ASSERT_TRUE(AppendToFile(dir_ / "PORTICO.ERR", "one\r\n", &err));
    ASSERT_TRUE(AppendToFile(dir_ / "PORTICO.ERR", "two\r\n", &err));
    EXPECT_EQ(ReadWholeFile(dir_ / "PORTICO.ERR"), "one\r\ntwo\r\n");
    EXPECT_FALSE(AppendToFile(dir_ / "nodir" / "x", "x", &err));
    EXPECT_EQ(err, ENOENT);
}

// A file time set is the time read back, before 2038 and after it (when a
// 32-bit count of seconds has run out: the 32-bit ARM build keeps 64-bit
// times), and before 1970; a file that is not there has none.
TEST_F(Files, ModifiedSecondsRoundTrip) {
    put("deck.dat", "x");
    const fs::path p = dir_ / "deck.dat";
    for (const std::int64_t t : {std::int64_t{1728518400}, std::int64_t{2147483647}, std::int64_t{2147601600},
                                 std::int64_t{4102444800}, std::int64_t{-86400}}) {
        ASSERT_TRUE(SetModifiedSeconds(p, t)) << t;
        EXPECT_EQ(ModifiedSeconds(p), t);
    }
    EXPECT_EQ(ModifiedSeconds(dir_ / "missing"), std::nullopt);
    EXPECT_FALSE(SetModifiedSeconds(dir_ / "missing", 0));
}

// The files the door writes are regular files too: a FIFO in the error
// log's or the lock's place is refused at once instead of holding the door,
// and a device is never written to.
TEST_F(Files, WritersTakeOnlyRegularFiles) {
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", dir_ / "null");
    for (const char* name : {"fifo", "null"}) {
        SCOPED_TRACE(name);
        int err = 0;
        EXPECT_FALSE(AppendToFile(dir_ / name, "line\r\n", &err));
        EXPECT_NE(err, 0);
        err = 0;
        EXPECT_FALSE(WriteRecord(dir_ / name, 0, "AAAA", &err));
        EXPECT_EQ(err, kNotRegularFile);
        FileLock lock;
        EXPECT_EQ(lock.take(dir_ / name, &err), FileLock::Result::kFailed);
    }
}

TEST_F(Files, RecordsAreReadAndWrittenInPlace) {
    const fs::path f = dir_ / "city.dat";
    put("city.dat", "AAAABBBBCC");
    EXPECT_EQ(ReadRecord(f, 0, 4), "AAAA");
    EXPECT_EQ(ReadRecord(f, 1, 4), "BBBB");
    EXPECT_EQ(ReadRecord(f, 2, 4, ' '), "CC  ");             // short: filled
    EXPECT_EQ(ReadRecord(f, 5, 4, '\0'), std::string(4, '\0'));  // past the end: all fill
    EXPECT_FALSE(ReadRecord(f, -1, 4).has_value());
    EXPECT_FALSE(ReadRecord(dir_ / "missing", 0, 4).has_value());

    ASSERT_TRUE(WriteRecord(f, 1, "bbbb"));
    EXPECT_EQ(ReadWholeFile(f), "AAAAbbbbCC");
    ASSERT_TRUE(WriteRecord(f, 3, "dddd"));  // beyond the end: the file grows
    EXPECT_EQ(ReadWholeFile(f), std::string("AAAAbbbbCC\0\0dddd", 16));
    int err = 0;
    EXPECT_FALSE(WriteRecord(f, -1, "x", &err));
    EXPECT_EQ(err, EINVAL);
}

TEST_F(Files, RecordWriteWaitsForAnotherNodesLock) {
    const fs::path f = dir_ / "city.dat";
    put("city.dat", "AAAABBBB");
    // Another node (a child process: record locks belong to processes)
    // holds record 1 while it rewrites it.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(f.c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 4;
        fl.l_len = 4;
        if (fd < 0 || ::fcntl(fd, F_SETLKW, &fl) != 0) ::_exit(1);
        if (::write(ready[1], "r", 1) != 1) ::_exit(1);
        char c;
        if (::read(go[0], &c, 1) != 1) ::_exit(1);
        if (::pwrite(fd, "XXXX", 4, 4) != 4) ::_exit(1);
        ::_exit(0);  // the lock goes with the process
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // Record 0 is free while record 1 is held.
    EXPECT_EQ(ReadRecord(f, 0, 4), "AAAA");
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    // This waits for the other node, then sees its whole record.
    EXPECT_EQ(ReadRecord(f, 1, 4), "XXXX");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

}  // namespace
}  // namespace galeview::platform
