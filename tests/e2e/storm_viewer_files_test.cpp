// Item E through a real session: the caller's answer opens a storm file
// that MENU.GVW lists, or an active storm's file, and nothing else of the
// door's directory: not a drop file (passwords), the configuration, the
// logs, city.dat, nor a link to a file elsewhere. A storm title's control
// bytes never reach the caller's terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <string>
#include <thread>

#include "support/binary_runner.h"
#include "support/caller_steps.h"
#include "support/door_dir.h"

using namespace galeview::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A file that would show "SECRET" as the map's title were it opened, with
// one position that is on the map.
const std::string kSecret = "SECRET OF THE SYSOP\r\n80\r\n25\r\n";

struct NameCase {
    const char* typed;
    bool opens;
};

const NameCase kNames[] = {
    {"door.sys", false},      {"PCBOARD.SYS", false},  {"USERS.SYS", false},    {"DORINFO1.DEF", false},
    {"CALLINFO.BBS", false},  {"DOOR32.SYS", false},   {"SFDOORS.DAT", false},  {"USERINFO.DAT", false},
    {"GTUSER.BBS", false},    {"TRIBBS.SYS", false},   {"door.cfg", false},     {"galeview.cfg", false},
    {"sysop.cfg", false},     {"PORTICO.ERR", false},  {"UPDATE.LOG", false},   {"city.dat", false},
    {"MENU.GVW", false},      {"SECRET.TRK", false},   {"OUTSIDE.TRK", false},  {"andrew.92", true},
    {"AL14ACT.DAT", true},    {"INSIDE.TRK", true},
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.typed; }

class StormViewerNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(StormViewerNames, OnlyListedStormFilesOpen) {
    const NameCase& c = GetParam();
    std::string tag = c.typed;
    std::erase(tag, '.');
    DoorDir dir("viewer-" + tag);
    dir.copyFixture("dropfiles/doorsys_full.sys", "door.sys");
    dir.configure("door.sys");
    for (const char* f : {"PCBOARD.SYS", "USERS.SYS", "DORINFO1.DEF", "CALLINFO.BBS", "DOOR32.SYS", "SFDOORS.DAT",
                          "USERINFO.DAT", "GTUSER.BBS", "TRIBBS.SYS", "PORTICO.ERR", "UPDATE.LOG", "SECRET.TRK"})
        dir.write(f, kSecret);
    dir.write("sysop.cfg", kSecret + dir.read("sysop.cfg"));
    // Listed by the sysop: one link to a file elsewhere, one to a storm of
    // this directory. SECRET.TRK is there but not listed.
    const fs::path elsewhere = dir.path().string() + "-elsewhere";
    std::ofstream(elsewhere, std::ios::binary) << kSecret;
    fs::create_symlink(elsewhere, dir.path() / "OUTSIDE.TRK");
    fs::create_symlink(dir.path() / "ANDREW.92", dir.path() / "INSIDE.TRK");
    dir.write("MENU.GVW", dir.read("MENU.GVW") + "Links: OUTSIDE.TRK INSIDE.TRK\r\n");
    dir.write("AL14ACT.DAT", "Hurricane Live\r\n80\r\n25\r\n");

    BinaryRunner door(DoorRunIn(dir, {"--line", "stdio", "door.cfg"}));
    ReachMenu(door);
    door.write("e");
    ASSERT_TRUE(door.waitForScreen("Please enter the complete FILENAME")) << door.terminal().dump();
    door.write(std::string(c.typed) + "\r");
    const auto& t = door.terminal();
    ASSERT_TRUE(door.readUntil([&](std::string_view) {
        return door.screenShows("Sorry, that file is not found.") || door.screenShows("Press (ENTER) to Continue");
    })) << t.dump();
    EXPECT_EQ(door.screenShows("Sorry, that file is not found."), !c.opens) << t.dump();
    EXPECT_EQ(door.output().find("SECRET"), std::string::npos);
    if (c.opens) {
        EXPECT_TRUE(t.rowText(1).find("HURRICANE") != std::string::npos) << t.dump();
    }
    door.kill(SIGTERM);
    door.waitExit(10s);
    fs::remove(elsewhere);
}

INSTANTIATE_TEST_SUITE_P(ItemE, StormViewerNames, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& p) {
                             std::string n = p.param.typed;
                             std::erase(n, '.');
                             return n;
                         });

// One answer at item E, from the main menu back to it: whether the answer
// opened a storm file (the map with its title) or was refused.
bool AnswerAtItemE(BinaryRunner& door, const std::string& typed) {
    door.write("e");
    EXPECT_TRUE(door.waitForScreen("Please enter the complete FILENAME")) << door.terminal().dump();
    door.write(typed + "\r");
    EXPECT_TRUE(door.readUntil([&](std::string_view) {
        return door.screenShows("Sorry, that file is not found.") || door.screenShows("Press (ENTER) to Continue");
    })) << door.terminal().dump();
    const bool refused = door.screenShows("Sorry, that file is not found.");
    door.write("\r");
    EXPECT_TRUE(door.waitForScreen(kMenuPrompt)) << door.terminal().dump();
    return !refused;
}

// The session's own drop file and configuration never open, whatever they
// are called and whatever name leads to them: a drop file the door knows
// only by what it holds, a configuration of another name, hard and
// symbolic links to either, another node's drop file, and an active storm's
// name made a link to a drop file. The menu lists every one of them.
TEST(ItemE, TheSessionsFilesNeverOpenUnderAnyName) {
    DoorDir dir("viewer-identity");
    dir.copyFixture("dropfiles/doorsys_full.sys", "XTRN.DAT");
    dir.write("NODE1.CFG", "XTRN.DAT\r\nHarbor Lights\r\nAnn\r\nOakes\r\n");
    dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR2.SYS");
    dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");
    fs::create_hard_link(dir.path() / "XTRN.DAT", dir.path() / "HARD.TRK");
    fs::create_hard_link(dir.path() / "NODE1.CFG", dir.path() / "CFG.TRK");
    fs::create_symlink(dir.path() / "XTRN.DAT", dir.path() / "SOFT.TRK");
    fs::create_symlink("DOOR.SYS", dir.path() / "AL99ACT.DAT");
    dir.write("MENU.GVW", dir.read("MENU.GVW") + "XTRN.DAT NODE1.CFG DOOR2.SYS HARD.TRK CFG.TRK SOFT.TRK\r\n");

    BinaryRunner door(DoorRunIn(dir, {"--line", "stdio", "NODE1.CFG"}));
    ReachMenu(door);
    for (const char* typed : {"XTRN.DAT", "NODE1.CFG", "DOOR2.SYS", "HARD.TRK", "CFG.TRK", "SOFT.TRK", "AL99ACT.DAT"})
        EXPECT_FALSE(AnswerAtItemE(door, typed)) << typed;
    EXPECT_TRUE(AnswerAtItemE(door, "andrew.92"));  // a storm still opens
    // The drop files' first line ("COM2:") and the configuration's never reach the caller.
    EXPECT_EQ(door.output().find("COM2:"), std::string::npos);
    EXPECT_EQ(door.output().find("HARBOR LIGHTS"), std::string::npos);
    door.kill(SIGTERM);
    door.waitExit(10s);
}

// A listed name flipped again and again between a storm file and a link to
// a file outside the door directory: every answer shows the storm or is
// refused, never the outside file, since the file is told on what was
// opened and the name is opened once.
TEST(ItemE, ANameFlippedToALinkNeverShowsTheFileOutside) {
    DoorDir dir("viewer-race");
    dir.copyFixture("dropfiles/doorsys_full.sys", "door.sys");
    dir.configure("door.sys");
    const fs::path elsewhere = dir.path().string() + "-elsewhere";
    std::ofstream(elsewhere, std::ios::binary) << kSecret;
    const std::string storm = "Hurricane Race\r\n80\r\n25\r\n";
    dir.write("RACE.DAT", storm);
    dir.write("MENU.GVW", dir.read("MENU.GVW") + "  RACE.DAT\r\n");

    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        const fs::path race = dir.path() / "RACE.DAT", file = dir.path() / ".race.file", link = dir.path() / ".race.link";
        std::error_code ec;
        for (unsigned n = 0; !stop; ++n) {
            if (n % 2 == 0) {
                std::ofstream(file, std::ios::binary) << storm;
                fs::rename(file, race, ec);
            } else {
                fs::remove(link, ec);
                fs::create_symlink(elsewhere, link, ec);
                fs::rename(link, race, ec);
            }
        }
    });
    BinaryRunner door(DoorRunIn(dir, {"--line", "stdio", "door.cfg"}));
    ReachMenu(door);
    int shown = 0;
    for (int i = 0; i < 60; ++i) {
        if (AnswerAtItemE(door, "RACE.DAT")) {
            ++shown;
            EXPECT_NE(door.output().find("HURRICANE RACE"), std::string::npos);
        }
    }
    stop = true;
    flipper.join();
    EXPECT_EQ(door.output().find("SECRET"), std::string::npos);
    RecordProperty("storm_shown", shown);
    door.kill(SIGTERM);
    door.waitExit(10s);
    fs::remove(elsewhere);
}

// A title with a terminal's own sequences in it (a window title, a bell, a
// clear screen) reaches the caller as its plain letters only.
TEST(ItemE, TitleControlBytesNeverReachTheCaller) {
    DoorDir dir("viewer-title");
    dir.copyFixture("dropfiles/doorsys_full.sys", "door.sys");
    dir.configure("door.sys");
    dir.write("WILD.TRK", "Wild\x1b]0;owned\x07 One\x1b[2J\x0e\r\n80\r\n25\r\n");
    dir.write("MENU.GVW", dir.read("MENU.GVW") + "  WILD.TRK\r\n");
    BinaryRunner door(DoorRunIn(dir, {"--line", "stdio", "door.cfg"}));
    ReachMenu(door);
    door.write("e");
    ASSERT_TRUE(door.waitForScreen("Please enter the complete FILENAME")) << door.terminal().dump();
    const std::size_t before = door.output().size();
    door.write("wild.trk\r");
    ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << door.terminal().dump();
    const std::string sent = door.output().substr(before);
    EXPECT_NE(door.terminal().rowText(1).find("WILD]0;OWNED ONE[2J"), std::string::npos) << door.terminal().dump();
    EXPECT_EQ(sent.find("\x1b]"), std::string::npos);
    EXPECT_EQ(sent.find('\x0e'), std::string::npos);
    door.kill(SIGTERM);
    door.waitExit(10s);
}

}  // namespace
