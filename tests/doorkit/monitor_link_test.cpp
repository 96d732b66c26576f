// Offering a session to monitors: where it goes, what the list shows of it,
// and the trace a session leaves when it cannot offer itself.
#include "doorkit/monitor_link.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "doorkit/door_init.h"
#include "line/null_line.h"
#include "monitor/monitor_folders.h"
#include "platform/system.h"
#include "support/door_dir_test.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::FakePlatform;

namespace {

std::vector<std::string> logged;
void keep(std::string_view line) { logged.emplace_back(line); }

class MonitorLink : public galeview::testing::DoorDirTest {
protected:
    FakePlatform fp;
    line::NullLine line;
    screen::HeadlessConsole headless;
    std::unique_ptr<platform::SessionMachine> machine = platform::MakeSessionMachine(line, headless);
    void SetUp() override {
        DoorDirTest::SetUp();
        logged.clear();
        fp.door.sys.monitor = machine->monitor();
        fp.door.systemLog = keep;
        fp.door.session.NodeNumber = 5;
        fp.door.session.CallerName = "ANN OAKES";
    }
};

TEST_F(MonitorLink, TheListShowsTheCallerTheTimeAndTheItem) {
    fp.clock.set({2026, 12, 22, 14, 7, 0, 0});
    doorkit::SetSessionClocks(fp.door);
    fp.door.session.MinutesLeft = 40;
    fp.door.activity = "G wave height";
    fp.clock.advance(10 * 60 * 1000);
    const auto s = doorkit::MonitorSummary(fp.door);
    EXPECT_EQ(s.node, 5);
    EXPECT_EQ(s.caller, "ANN OAKES");
    EXPECT_EQ(s.minutesLeft, 30);
    EXPECT_EQ(s.activity, "G wave height");

    // A base of a short name: the socket's whole path must fit a socket address.
    const auto base = std::filesystem::temp_directory_path() / ("gvmon-" + std::to_string(::getpid()));
    doorkit::OfferToMonitors(fp.door, base.string());
    // In the folder of this door directory, which names it for the list.
    const auto folder = base / monitor::DoorFolderName(doorkit::DoorDirectory());
    EXPECT_TRUE(std::filesystem::exists(folder / "node5.sock"));
    EXPECT_EQ(slurp(folder / monitor::kDoorDirectoryFile), doorkit::DoorDirectory() + "\n");
    EXPECT_TRUE(logged.empty()) << logged.front();
    std::filesystem::remove_all(base);
}

TEST_F(MonitorLink, ASessionThatCannotOfferItselfSaysWhy) {
    std::filesystem::create_directory(dir() / "open");
    std::filesystem::permissions(dir() / "open", std::filesystem::perms::all);
    fp.door.stderrIsCaller = true;  // the caller on stdio: the system log is the only place
    doorkit::OfferToMonitors(fp.door, (dir() / "open").string());
    EXPECT_FALSE(std::filesystem::exists(dir() / "open" / "node5.sock"));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("no monitor for node 5"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("mode 0700"), std::string::npos) << logged[0];
    // The door directory's error log keeps it as well.
    EXPECT_NE(slurp(dir() / "PORTICO.ERR").find("no monitor for node 5: "), std::string::npos);
}

}  // namespace
