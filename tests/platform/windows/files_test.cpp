// Files on Windows, in a directory of the Windows temporary folder: a path
// with a drive letter and backslashes, as Windows BBSes write them.
#include "platform/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace galeview::platform {
namespace {

namespace fs = std::filesystem;

class WindowsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
        wchar_t name[MAX_PATH];
        ASSERT_NE(::GetTempFileNameW(temp, L"gv", 0, name), 0u);
        ::DeleteFileW(name);
        ASSERT_TRUE(::CreateDirectoryW(name, nullptr));
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }
    void put(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(ReplaceFileAtomically(dir / name, bytes));
    }
    int entries() const { return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
    fs::path dir;
};

TEST_F(WindowsFiles, DriveLetterPathsAndLetterCase) {
    const std::string text = dir.string();
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text[1], ':');
    EXPECT_NE(text.find('\\'), std::string::npos);
    fs::create_directory(dir / "Node1");
    put("Node1\\DOOR32.SYS", "2\r\n1234\r\n");
    // A drop file named in any case, through an absolute Windows path.
    const std::string dropPath = text + "\\NODE1\\door32.sys";
    auto found = ResolveCaseInsensitive({}, dropPath);
    ASSERT_TRUE(found);
    EXPECT_EQ(ReadWholeFile(*found), "2\r\n1234\r\n");
    EXPECT_TRUE(ResolveCaseInsensitive(dir, "node1/Door32.Sys"));
    EXPECT_FALSE(ResolveCaseInsensitive(dir, "node2\\door32.sys"));
    EXPECT_EQ(PathFor(dir, "new.dat"), dir / "new.dat");
}

TEST_F(WindowsFiles, ReplaceIsWholeOrNothingAndLeavesNoTemporary) {
    put("CITY.DAT", "old contents");
    ASSERT_TRUE(ReplaceFileAtomically(dir / "CITY.DAT", "new"));
    EXPECT_EQ(ReadWholeFile(dir / "CITY.DAT"), "new");
    EXPECT_EQ(entries(), 1);

    // A write that fails part-way leaves the original byte for byte.
    int calls = 0;
    int err = 0;
    const WriteStep failing = [&](int fd, const char* data, std::size_t n) -> long {
        if (++calls > 1) {
            errno = ENOSPC;
            return -1;
        }
        (void)fd;
        (void)data;
        return static_cast<long>(n > 2 ? 2 : n);
    };
    EXPECT_FALSE(ReplaceFileAtomically(dir / "CITY.DAT", "much longer contents", &err, failing));
    EXPECT_EQ(err, ENOSPC);
    EXPECT_EQ(ReadWholeFile(dir / "CITY.DAT"), "new");
    EXPECT_EQ(entries(), 1);

    err = 0;
    fs::create_directory(dir / "sub");
    EXPECT_FALSE(ReplaceFileAtomically(dir / "sub", "x", &err));
    EXPECT_EQ(err, EISDIR);
}

TEST_F(WindowsFiles, OnlyRegularFilesWithinTheCapAreRead) {
    put("DOOR.SYS", std::string(100, 'x'));
    EXPECT_EQ(ReadWholeFile(dir / "DOOR.SYS", 100)->size(), 100u);
    struct Case {
        const char* what;
        fs::path path;
        std::size_t cap;
        int err;
    };
    fs::create_directory(dir / "sub");
    const Case cases[] = {
        {"one byte over the cap", dir / "DOOR.SYS", 99, kOverCap},
        {"the NUL device", "NUL", kReadCapDefault, kNotRegularFile},
        {"a COM port's name", "\\\\.\\COM1", kReadCapDefault, -1},
        {"a directory", dir / "sub", kReadCapDefault, EISDIR},
        {"nothing there", dir / "missing.sys", kReadCapDefault, ENOENT},
    };
    for (const auto& c : cases) {
        FileReader r(c.path, c.cap);
        EXPECT_FALSE(r.isOpen()) << c.what;
        if (c.err != -1) {
            EXPECT_EQ(r.error(), c.err) << c.what;
        }
        EXPECT_FALSE(ReadWholeFile(c.path, c.cap)) << c.what;
    }
    EXPECT_EQ(ReadFailureText(dir / "DOOR.SYS", kOverCap, 99), "is longer than 99 bytes");
}

TEST_F(WindowsFiles, IdentityFollowsTheFileAndGuardsTheRewriteInPlace) {
    put("DOOR32.SYS", "read at start-up, long");
    const auto first = IdentityOf(dir / "DOOR32.SYS");
    ASSERT_TRUE(first);
    ASSERT_TRUE(::MoveFileExW((dir / "DOOR32.SYS").c_str(), (dir / "moved.sys").c_str(), 0));
    EXPECT_EQ(IdentityOf(dir / "moved.sys"), first);  // renamed: the same file
    ASSERT_TRUE(::MoveFileExW((dir / "moved.sys").c_str(), (dir / "DOOR32.SYS").c_str(), 0));

    ASSERT_TRUE(RewriteFileInPlace(dir / "DOOR32.SYS", "written back", &*first));
    EXPECT_EQ(ReadWholeFile(dir / "DOOR32.SYS"), "written back");  // cut to the new length
    EXPECT_EQ(IdentityOf(dir / "DOOR32.SYS"), first);

    put("DOOR32.SYS", "another program's");  // a new file put in its place
    EXPECT_NE(IdentityOf(dir / "DOOR32.SYS"), first);
    int err = 0;
    EXPECT_FALSE(RewriteFileInPlace(dir / "DOOR32.SYS", "x", &*first, &err));
    EXPECT_EQ(err, EIO);
    EXPECT_EQ(ReadWholeFile(dir / "DOOR32.SYS"), "another program's");

    errno = 0;
    EXPECT_FALSE(IdentityOf(dir / "gone.sys"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(RewriteFileInPlace(dir / "gone.sys", "x", nullptr, &err));  // never created
    EXPECT_FALSE(fs::exists(dir / "gone.sys"));
}

TEST_F(WindowsFiles, AppendAndRecords) {
    EXPECT_TRUE(AppendToFile(dir / "PORTICO.ERR", "one\r\n"));
    EXPECT_TRUE(AppendToFile(dir / "PORTICO.ERR", "two\r\n"));
    EXPECT_EQ(ReadWholeFile(dir / "PORTICO.ERR"), "one\r\ntwo\r\n");

    ASSERT_TRUE(WriteRecord(dir / "USERS.DAT", 2, "CCCC"));
    ASSERT_TRUE(WriteRecord(dir / "USERS.DAT", 0, "AAAA"));
    EXPECT_EQ(ReadRecord(dir / "USERS.DAT", 2, 4), "CCCC");
    EXPECT_EQ(ReadRecord(dir / "USERS.DAT", 0, 4), "AAAA");
    EXPECT_EQ(ReadRecord(dir / "USERS.DAT", 3, 4, ' '), "    ");  // past the end: filled
    EXPECT_EQ(ReadWholeFile(dir / "USERS.DAT")->size(), 12u);
    EXPECT_FALSE(ReadRecord(dir / "USERS.DAT", -1, 4));
}

TEST_F(WindowsFiles, LockFileIsHeldAgainstEveryOtherHolder) {
    const fs::path lock = dir / "city.lck";
    FileLock first, second;
    EXPECT_EQ(first.tryTake(lock), FileLock::Result::kTaken);
    EXPECT_EQ(second.tryTake(lock), FileLock::Result::kBusy);  // another handle, even in this process
    FileLock moved = std::move(first);
    EXPECT_TRUE(moved.held());
    EXPECT_EQ(second.tryTake(lock), FileLock::Result::kBusy);
    moved.release();
    EXPECT_EQ(second.take(lock), FileLock::Result::kTaken);
    int err = 0;
    FileLock nowhere;
    EXPECT_EQ(nowhere.tryTake(dir / "missing" / "x.lck", &err), FileLock::Result::kFailed);
    EXPECT_EQ(err, ENOENT);
}

}  // namespace
}  // namespace galeview::platform
