// Files the door reads that are not plain files, or are far longer than any
// of their kind: a FIFO (which would hold an open for ever), a link to
// /dev/zero (which never ends), a regular file past the door's cap. Each
// ends the session promptly with the door's own error, at start-up for the
// drop file and the configuration file, in the session for city.dat and
// sysop.cfg, and nothing is written back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "support/binary_runner.h"
#include "support/caller_steps.h"
#include "support/door_dir.h"

using namespace galeview::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// What takes the place of a file in the door directory.
enum class Stand { kFifo, kLinkToZero, kOverCap };

void Plant(const DoorDir& dir, const std::string& name, Stand stand, const std::string& padFrom = "") {
    const fs::path at = dir.path() / name;
    fs::remove(at);
    switch (stand) {
        case Stand::kFifo: ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); break;
        case Stand::kLinkToZero: fs::create_symlink("/dev/zero", at); break;
        // A good file made longer than any of its kind by blank lines.
        case Stand::kOverCap: dir.write(name, padFrom + std::string(5u << 20, '\n')); break;
    }
}

const char* StandName(Stand s) {
    switch (s) {
        case Stand::kFifo: return "Fifo";
        case Stand::kLinkToZero: return "LinkToDevZero";
        case Stand::kOverCap: return "OverTheCap";
    }
    return "?";
}

struct StartCase {
    const char* file;  // what is planted
    Stand stand;
    std::vector<std::string> args;
    int code;
};

const std::vector<std::string> kDropArgs = {"--line", "stdio", "--dropfile", "DOOR.SYS"};
const std::vector<std::string> kCfgArgs = {"--line", "stdio", "door.cfg"};

const StartCase kStartCases[] = {
    {"DOOR.SYS", Stand::kFifo, kDropArgs, 3},      {"DOOR.SYS", Stand::kLinkToZero, kDropArgs, 3},
    {"DOOR.SYS", Stand::kOverCap, kDropArgs, 3},   {"door.cfg", Stand::kFifo, kCfgArgs, 2},
    {"door.cfg", Stand::kLinkToZero, kCfgArgs, 2},
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.file << " " << StandName(c.stand); }

class SpecialStartFile : public ::testing::TestWithParam<StartCase> {};

TEST_P(SpecialStartFile, EndsTheStartWithErrorSeventyFive) {
    const StartCase& c = GetParam();
    DoorDir dir(std::string("special-") + c.file + StandName(c.stand));
    dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");
    dir.configure("DOOR.SYS");
    Plant(dir, c.file, c.stand, dir.read(c.file));
    BinaryRunner door(DoorRunIn(dir, c.args));
    const auto status = door.waitExit(20s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, c.code);
    EXPECT_NE(dir.read("PORTICO.ERR").find("ERROR #  75 "), std::string::npos) << dir.read("PORTICO.ERR");
    // It is still what was planted: nothing was written back through it.
    struct stat st {};
    ASSERT_EQ(::lstat((dir.path() / c.file).c_str(), &st), 0);
    if (c.stand == Stand::kFifo) {
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    } else if (c.stand == Stand::kLinkToZero) {
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
}

INSTANTIATE_TEST_SUITE_P(Startup, SpecialStartFile, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& p) {
                             std::string n = p.param.file;
                             std::erase(n, '.');
                             return n + StandName(p.param.stand);
                         });

// A data file of a menu item, in a session that started well.
struct ItemCase {
    const char* file;
    Stand stand;
    std::function<void(BinaryRunner&)> enter;  // from the menu into the item
};

void SearchCities(BinaryRunner& door) {
    door.write("f");
    ASSERT_TRUE(door.waitForScreen("Please Input City or State Search Word")) << door.terminal().dump();
    door.write("MIAMI\r");
}

void SysopMap(BinaryRunner& door) {
    door.write("b");
    ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << door.terminal().dump();
    // Enter until the pause takes it (a key typed before it is swallowed);
    // the door may end, closing the line, between two of them.
    for (int tries = 0; tries < 5 && !door.waitExit(2s); ++tries) {
        try {
            door.write("\r");
        } catch (const std::runtime_error&) {
            break;
        }
    }
}

const ItemCase kItemCases[] = {
    {"city.dat", Stand::kFifo, SearchCities},     {"city.dat", Stand::kLinkToZero, SearchCities},
    {"city.dat", Stand::kOverCap, SearchCities},  {"sysop.cfg", Stand::kFifo, SysopMap},
    {"sysop.cfg", Stand::kLinkToZero, SysopMap},
};

void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.file << " " << StandName(c.stand); }

class SpecialDataFile : public ::testing::TestWithParam<ItemCase> {};

TEST_P(SpecialDataFile, EndsTheSessionThroughTheErrorTrap) {
    const ItemCase& c = GetParam();
    DoorDir dir(std::string("special-") + c.file + StandName(c.stand));
    dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");
    const std::string drop = dir.read("DOOR.SYS");
    Plant(dir, c.file, c.stand, dir.read(c.file));
    BinaryRunner door(DoorRunIn(dir, kDropArgs));
    ReachMenu(door);
    c.enter(door);
    const auto status = door.waitExit(20s);
    ASSERT_TRUE(status) << "still running\n" << door.terminal().dump();
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 1);
    EXPECT_NE(dir.read("PORTICO.ERR").find("ERROR #  75 "), std::string::npos) << dir.read("PORTICO.ERR");
    EXPECT_EQ(dir.read("DOOR.SYS"), drop);  // an error end writes nothing back
    // The caller is told, in one line, rather than left at a screen that stopped.
    EXPECT_NE(door.output().find("\r\nThe door has stopped on an error; the sysop has been told.\r\n"), std::string::npos)
        << door.terminal().dump();
}

INSTANTIATE_TEST_SUITE_P(Session, SpecialDataFile, ::testing::ValuesIn(kItemCases),
                         [](const ::testing::TestParamInfo<ItemCase>& p) {
                             std::string n = p.param.file;
                             std::erase(n, '.');
                             return n + StandName(p.param.stand);
                         });

// The error log is written, not read, but a FIFO in its place would hold
// the door at its end just the same: a failed start (no drop file) with one
// there still ends at once with its own status, the FIFO left as it was.
TEST(SpecialErrorLog, AFifoInItsPlaceNeverHoldsTheEnd) {
    DoorDir dir("special-portico-fifo");
    dir.configure("DOOR.SYS");  // a drop file that is not there
    ASSERT_EQ(::mkfifo((dir.path() / "PORTICO.ERR").c_str(), 0644), 0);
    BinaryRunner door(DoorRunIn(dir, kCfgArgs));
    const auto status = door.waitExit(20s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 3);
    struct stat st {};
    ASSERT_EQ(::lstat((dir.path() / "PORTICO.ERR").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
