// The real binary on a full disk and on a read-only one (a file system of
// the test's own): the caller's line drops at the menu, so the door writes
// the drop file back and cannot. The drop file stays byte for byte as the
// BBS wrote it, no temporary is left, the door ends with a non-zero status,
// and the error it could not put in PORTICO.ERR is on the sysop's terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "support/binary_runner.h"
#include "support/door_dir.h"
#include "support/small_filesystem.h"

using namespace galeview::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string()[0] != '.') out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string slurp(const fs::path& p) { return galeview::platform::ReadWholeFile(p).value_or(""); }

}  // namespace

TEST(Faults, DiskFullOrReadOnlyAtWriteBackLeavesTheDropFileAndATrace) {
    struct Case {
        const char* name;
        bool readOnly;
        const char* reason;
    } cases[] = {{"full", false, "No space left on device"}, {"readonly", true, "Read-only file system"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DoorDir source(std::string("fault-") + c.name);
        SmallFileSystem disk(fs::temp_directory_path() / ("galeview-e2e-disk-" + std::string(c.name) + "-" + std::to_string(::getpid())));
        if (!disk.available()) GTEST_SKIP() << "a small file system cannot be mounted here (needs root with the right to mount)";
        for (const auto& e : fs::directory_iterator(source.path()))
            if (e.path().filename() != "src") fs::copy(e.path(), disk.path() / e.path().filename(), fs::copy_options::recursive);
        fs::copy_file(fs::path(GALEVIEW_FIXTURES) / "dropfiles/doorsys_full.sys", disk.path() / "door.sys");
        {
            std::ofstream(disk.path() / "door.cfg", std::ios::binary) << "door.sys\r\nHarbor Lights\r\nAnn\r\nOakes\r\n";
        }
        const std::string before = slurp(disk.path() / "door.sys");
        const auto filesBefore = names(disk.path());
        if (c.readOnly) ASSERT_TRUE(disk.makeReadOnly());
        else disk.fill();

        RunOptions o;
        o.args = {"--line", "fd:3", "door.cfg"};
        o.env = {{"TERM", "xterm"}};
        o.workDir = disk.path().string();
        o.line = RunOptions::Line::Socket;
        BinaryRunner door(o);
        ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << door.terminal().dump();
        // The sysop gives the caller five more minutes, so there is a change to write back.
        door.writeLocal("\x1b[A");
        door.readFor(300ms);
        door.kill(SIGHUP);  // the caller's carrier is gone: the drop file is written back
        const auto status = door.waitExit(15s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited);
        EXPECT_NE(status->code, 0);
        EXPECT_EQ(slurp(disk.path() / "door.sys"), before);
        auto filesAfter = names(disk.path());
        std::vector<std::string> added;
        std::set_difference(filesAfter.begin(), filesAfter.end(), filesBefore.begin(), filesBefore.end(), std::back_inserter(added));
        // No temporary is left; a PORTICO.ERR the full disk let the door
        // create holds no part of a line.
        if (added == std::vector<std::string>{"PORTICO.ERR"}) {
            EXPECT_EQ(slurp(disk.path() / "PORTICO.ERR"), "");
            added.clear();
        }
        EXPECT_EQ(added, std::vector<std::string>{});
        const std::string& local = door.localOutput();
        EXPECT_NE(local.find("cannot write the error log"), std::string::npos) << local;
        EXPECT_NE(local.find(c.reason), std::string::npos) << local;
        EXPECT_NE(local.find("the entry was: Portico: ERROR #  " + std::string(c.readOnly ? "70" : "61")), std::string::npos)
            << local;
        // What failed, in words beside the number.
        EXPECT_NE(local.find("The drop file door.sys could not be written back (" + std::string(c.reason) + ")"),
                  std::string::npos)
            << local;
    }
}
