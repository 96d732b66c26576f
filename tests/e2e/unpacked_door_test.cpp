// The door of an unpacked release archive, started the way its guide says:
// from the archive's door directory, the caller on standard input and output
// and the BBS's DOOR.SYS named on the command line. scripts/check-dist.sh
// runs it for each archive, with GALEVIEW_UNPACKED naming the unpacked folder
// and GALEVIEW_UNPACKED_EMULATOR what runs a door built for another machine
// (qemu-user); without an unpacked folder there is nothing to start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/binary_runner.h"
#include "support/caller_steps.h"
#include "support/door_dir.h"

using namespace galeview::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct RemovedAtEnd {
    fs::path path;
    ~RemovedAtEnd() { fs::remove_all(path); }
};

}  // namespace

TEST(UnpackedArchive, GuideCommandLineRunsASessionAndWritesTheDropFileBack) {
    const char* unpacked = std::getenv("GALEVIEW_UNPACKED");
    if (!unpacked || !*unpacked) GTEST_SKIP() << "no unpacked archive named (GALEVIEW_UNPACKED)";
    const fs::path home(unpacked);
    const char* emulator = std::getenv("GALEVIEW_UNPACKED_EMULATOR");

    // The BBS's node folder, apart from the door's, as the guide's example has it.
    const fs::path bbs = fs::temp_directory_path() / ("galeview-unpacked-" + std::to_string(::getpid()));
    fs::remove_all(bbs);
    const RemovedAtEnd cleanup{bbs};
    fs::create_directories(bbs / "node1");
    const fs::path dropFile = bbs / "node1" / "DOOR.SYS";
    fs::copy_file(fs::path(GALEVIEW_FIXTURES) / "dropfiles/doorsys_full.sys", dropFile);
    const std::string before = FileBytes(dropFile);
    const ino_t beforeInode = InodeOf(dropFile);

    RunOptions o;
    o.program = (home / "galeview").string();
    o.emulator = emulator ? emulator : "";
    o.workDir = (home / "door").string();
    o.args = {"--line", "stdio", "--node", "1", "--dropfile", dropFile.string()};
    {
        BinaryRunner door(o);
        ReachMenu(door);
        EXPECT_GE(door.cursorQueries(), 1);
        door.write("i");
        const auto status = door.waitExit(30s);
        ASSERT_TRUE(status) << door.terminal().dump();
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0);
        EXPECT_NE(door.output().find("Thank you for using Thornfield's Galeview"), std::string::npos);
    }
    // Written back whole (a new file in the drop file's place), as it was read
    // but for the time left; a session that used no minute leaves the file as
    // it is.
    const std::string after = FileBytes(dropFile);
    ExpectDoorSysWrittenBack(before, after);
    EXPECT_EQ(InodeOf(dropFile) != beforeInode, after != before);
}

// The BBS's own door command after an install or an upgrade: the sysop's start
// script (GALEVIEW_DOOR_COMMAND, given the node number as the guide's stdio
// script is) changes into the door directory and starts the door with the
// drop file it names (GALEVIEW_DOOR_DROPFILE). scripts/check-dist.sh runs it
// on an installed copy; without one there is nothing to start.
TEST(InstalledDoor, TheBbsStartScriptRunsASessionAndWritesTheDropFileBack) {
    const char* command = std::getenv("GALEVIEW_DOOR_COMMAND");
    const char* drop = std::getenv("GALEVIEW_DOOR_DROPFILE");
    if (!command || !*command || !drop || !*drop) GTEST_SKIP() << "no installed door named (GALEVIEW_DOOR_COMMAND)";
    const fs::path dropFile(drop);
    const std::string before = FileBytes(dropFile);

    RunOptions o;
    o.program = command;
    o.emulator = "";
    o.args = {"1"};
    BinaryRunner door(o);
    ReachMenu(door);
    door.write("i");
    const auto status = door.waitExit(30s);
    ASSERT_TRUE(status) << door.terminal().dump();
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    ExpectDoorSysWrittenBack(before, FileBytes(dropFile));
}
