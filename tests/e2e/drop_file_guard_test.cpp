// The real binary at write-back when the drop file is not as start-up left
// it: another program rewrote it in place, put another file in its place,
// cut it short or deleted it during the session. The door writes nothing
// there (a deleted one is not made again), says why in PORTICO.ERR and ends
// with the drop-file status. And a drop file in a folder the door cannot
// write, the file itself writable: rewritten in place, the same file, with a
// line in the log saying so.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "support/binary_runner.h"
#include "support/caller_steps.h"
#include "support/door_dir.h"

using namespace galeview::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int kExitDropFile = 3;

// The door on a socket, at its opening screen; the caller then hangs up and
// the drop file is written back.
struct Session {
    explicit Session(const DoorDir& dir, RunOptions o = {}) : door([&] {
        RunOptions r = DoorRunIn(dir, {"--line", "fd:3", "--sysop-terminal", "off", "door.cfg"});
        r.line = RunOptions::Line::Socket;
        r.runAsUid = o.runAsUid;
        r.runAsGid = o.runAsGid;
        return r;
    }()) {}
    BinaryRunner door;
};

}  // namespace

TEST(DropFileGuard, AFileChangedByAnotherProgramIsNotWrittenOver) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool exists;  // afterwards
        const char* number;
        const char* why;
    } cases[] = {
        {"rewritten in place",
         [](const fs::path& p) {
             std::string b = FileBytes(p);
             b.replace(b.find("JOHN Q CALLER"), 4, "JANE");
             std::ofstream(p, std::ios::binary | std::ios::in | std::ios::out) << b;
         },
         true, "75", "was rewritten by another program"},
        {"replaced by another file",
         [](const fs::path& p) {
             std::ofstream(p.string() + ".new", std::ios::binary) << FileBytes(p);
             fs::rename(p.string() + ".new", p);
         },
         true, "75", "was replaced by another file"},
        {"cut short", [](const fs::path& p) { fs::resize_file(p, 100); }, true, "75", "was cut short"},
        {"deleted", [](const fs::path& p) { fs::remove(p); }, false, "53", "was deleted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoorDir dir("guard");
        dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");
        dir.configure("DOOR.SYS");
        const fs::path drop = dir.path() / "DOOR.SYS";
        Session s(dir);
        ASSERT_TRUE(s.door.waitForScreen("Press (ENTER) to Continue")) << s.door.terminal().dump();
        c.change(drop);
        const std::string theirs = c.exists ? FileBytes(drop) : "";
        const ino_t theirInode = InodeOf(drop);
        s.door.hangUp();
        const auto status = s.door.waitExit(15s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, kExitDropFile) << s.door.localOutput();
        EXPECT_EQ(fs::exists(drop), c.exists);
        if (c.exists) {
            EXPECT_EQ(FileBytes(drop), theirs);
            EXPECT_EQ(InodeOf(drop), theirInode);
        }
        const std::string log = dir.read("PORTICO.ERR");
        EXPECT_NE(log.find(std::string("Portico: ERROR #  ") + c.number + "  in Line 40 "), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("DOOR.SYS ") + c.why + " during the session, so nothing was written back"),
                  std::string::npos)
            << log;
        // No temporary file is left beside it.
        for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
}

// A node folder of the BBS's own that the door cannot write, the drop files
// in it writable by the door. Run as root, the door runs as an ordinary
// user (root could write the folder anyway); as an ordinary user, the
// folder is made read-only for its owner.
TEST(DropFileGuard, ADropFileInAFolderTheDoorCannotWriteIsRewrittenInPlace) {
    const bool root = ::geteuid() == 0;
    constexpr int kNobody = 65534;
    struct Case {
        const char* name;
        const char* dropName;
        const char* fixture;
        const char* besideName;  // another file written back with it; empty: none
        const char* besideFixture;
    } cases[] = {
        {"DOOR.SYS", "DOOR.SYS", "dropfiles/doorsys_full.sys", "", ""},
        {"USERS.SYS with its PCBOARD.SYS", "USERS.SYS", "dropfiles/users_1500.sys", "PCBOARD.SYS", "dropfiles/pcboard.sys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoorDir dir("inplace");
        const fs::path node = dir.path() / "node1";
        fs::create_directory(node);
        fs::copy_file(fs::path(GALEVIEW_FIXTURES) / c.fixture, node / c.dropName);
        if (*c.besideName) fs::copy_file(fs::path(GALEVIEW_FIXTURES) / c.besideFixture, node / c.besideName);
        dir.configure(std::string("node1/") + c.dropName);
        RunOptions as;
        if (root) {
            // The door directory and the drop files are the user's; the node folder stays root's.
            for (const auto& e : fs::recursive_directory_iterator(dir.path()))
                (void)::chown(e.path().c_str(), kNobody, kNobody);
            (void)::chown(dir.path().c_str(), kNobody, kNobody);
            ASSERT_EQ(::chown(node.c_str(), 0, 0), 0);
            as.runAsUid = kNobody;
            as.runAsGid = kNobody;
        }
        ::chmod(node.c_str(), 0555);
        // Whether the folder really refuses the door: a probe as the door's user.
        if (!root && ::access(node.c_str(), W_OK) == 0) {
            ::chmod(node.c_str(), 0755);
            GTEST_SKIP() << "this user can write a folder without write permission";
        }
        const ino_t inode = InodeOf(node / c.dropName);
        const std::string before = FileBytes(node / c.dropName);
        std::optional<Session> s;
        try {
            s.emplace(dir, as);
        } catch (const std::exception& e) {
            ::chmod(node.c_str(), 0755);
            GTEST_SKIP() << "the door cannot be run as an ordinary user here: " << e.what();
        }
        ASSERT_TRUE(s->door.waitForScreen("Press (ENTER) to Continue")) << s->door.terminal().dump();
        s->door.hangUp();
        const auto status = s->door.waitExit(15s);
        ::chmod(node.c_str(), 0755);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0) << s->door.localOutput();
        EXPECT_EQ(InodeOf(node / c.dropName), inode);
        const std::string after = FileBytes(node / c.dropName);
        EXPECT_EQ(after.size(), before.size());
        if (std::string(c.dropName) == "USERS.SYS") {
            EXPECT_NE(after[39], before[39]);  // the stamp of this call
        }
        // A DOOR.SYS whose bytes stay (no minute of the clock turned) is left
        // as it is, with nothing to rewrite.
        const bool rewritten = after != before;
        const std::string log = dir.read("PORTICO.ERR");
        EXPECT_EQ(log.find(std::string("node1/") + c.dropName +
                           " cannot be written, so the drop file was rewritten in place.") != std::string::npos,
                  rewritten)
            << log << s->door.localOutput();
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        for (const auto& e : fs::directory_iterator(node)) EXPECT_NE(e.path().extension(), ".tmp");
    }
}
