// The door configuration file: its lines, the environment tokens, and
// finding a configured path on this machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "doorkit/door_config.h"

using namespace galeview;

namespace {

doorkit::EnvLookup env(std::map<std::string, std::string> vars) {
    return [vars](std::string_view name) -> std::optional<std::string> {
        auto it = vars.find(std::string(name));
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace

TEST(DoorConfig, LinesTrimmedAndTokensReplaced) {
    const auto c = doorkit::ParseDoorConfig("%PCBDRIVE%%PCBDIR%\\pcboard.sys\r\n  Harbor Lights BBS  \r\nAnn\r\nOakes\r\n",
                                            env({{"PCBDRIVE", "C:"}, {"PCBDIR", "\\PCB"}}));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->DropPath, "C:\\PCB\\PCBOARD.SYS");
    EXPECT_EQ(c->openPath, "C:\\PCB\\pcboard.sys");
    EXPECT_EQ(c->BbsName, "Harbor Lights BBS");
    EXPECT_EQ(c->SysopFirst, "Ann");
    EXPECT_EQ(c->SysopLast, "Oakes");
}

TEST(DoorConfig, FirstOccurrenceOnlyAndUnsetVariablesVanish) {
    const auto c = doorkit::ParseDoorConfig("/bbs/node%pcbnode%/%PCBNODE%/door.sys\nB\nC\nD", env({{"PCBNODE", "3"}}));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->openPath, "/bbs/node3/%PCBNODE%/door.sys");
    const auto unset = doorkit::ParseDoorConfig("/x%WCNODEID%/DOOR.SYS\nB\nC\nD\n", env({}));
    ASSERT_TRUE(unset);
    EXPECT_EQ(unset->DropPath, "/X/DOOR.SYS");
}

// A node given on the command line fills %NODE% on every line, every time it
// appears, in any letter case; without one the token stays as written.
TEST(DoorConfig, NodeTokenOnEveryLine) {
    const std::string text = "/bbs/node%NODE%/%node%/DOOR.SYS\nHarbor Lights node %Node%\nAnn\nOakes\n2\n%NODE%\n";
    const auto c = doorkit::ParseDoorConfig(text, env({}), 12);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->openPath, "/bbs/node12/12/DOOR.SYS");
    EXPECT_EQ(c->DropPath, "/BBS/NODE12/12/DOOR.SYS");
    EXPECT_EQ(c->BbsName, "Harbor Lights node 12");
    EXPECT_EQ(c->lines[5], "12");
    const auto without = doorkit::ParseDoorConfig(text, env({}));
    ASSERT_TRUE(without);
    EXPECT_EQ(without->openPath, "/bbs/node%NODE%/%node%/DOOR.SYS");
}

TEST(DoorConfig, FewerThanFourLinesIsRefused) {
    EXPECT_FALSE(doorkit::ParseDoorConfig("", env({})));
    EXPECT_FALSE(doorkit::ParseDoorConfig("/x/door.sys\nBBS\nAnn\n", env({})));
    const auto six = doorkit::ParseDoorConfig("/x/gtuser.bbs\nB\nC\nD\n2\n7\n", env({}));
    ASSERT_TRUE(six);
    EXPECT_EQ(six->lines.size(), 6u);
    EXPECT_EQ(six->lines[5], "7");
}

TEST(DoorConfig, LocatesLinuxAndDosStylePaths) {
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("galeview-cfg-" + std::to_string(::getpid()));
    fs::create_directories(dir / "node1");
    std::ofstream(dir / "node1" / "door.sys") << "COM1:\r\n";
    fs::current_path(dir);
    EXPECT_EQ(doorkit::LocateConfiguredFile((dir / "node1" / "door.sys").string()), (dir / "node1" / "door.sys").string());
    EXPECT_EQ(doorkit::LocateConfiguredFile("NODE1\\DOOR.SYS"), (dir / "node1" / "door.sys").string());
    EXPECT_EQ(doorkit::LocateConfiguredFile("C:NODE1\\DOOR.SYS"), (dir / "node1" / "door.sys").string());
    EXPECT_FALSE(doorkit::LocateConfiguredFile("C:\\NOWHERE\\DOOR.SYS"));
    fs::current_path(old);
    fs::remove_all(dir);
}
