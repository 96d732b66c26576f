// The application's start-up report and its error handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app.h"
#include "doorkit/command_line.h"
#include "support/door_dir_test.h"
#include "support/fake_platform.h"

using namespace galeview;
namespace fs = std::filesystem;

TEST(SystemReport, LinesOfThisMachine) {
    const auto lines = app::SystemReportLines();
    ASSERT_EQ(lines.size(), 3u);  // no Windows, expanded memory or multitasker here
    EXPECT_EQ(lines[0].rfind(" Dos Version :  ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], " CPU : 80386 to 80486");
    EXPECT_EQ(lines[2], " Share.EXE Active.");
}

TEST(AppErrorHandler, ReportLinesComeBeforeTheErrorLine) {
    const fs::path old = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("galeview-apperr-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    for (bool qemm : {false, true}) {
        fs::remove(dir / "PORTICO.ERR");
        galeview::testing::FakePlatform fp;
        EXPECT_THROW(app::AppErrorHandler(fp.door, qemm, 11, 100), doorkit::SessionEnd);
        std::ifstream in(dir / "PORTICO.ERR", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string log = ss.str();
        const auto error = log.find("Portico: ERROR #  11  in Line 100  ON ");
        ASSERT_NE(error, std::string::npos) << log;
        if (qemm) {
            EXPECT_EQ(error, 0u) << log;  // no report with /QEMM
        } else {
            EXPECT_EQ(log.rfind(" Dos Version : ", 0), 0u) << log;
            EXPECT_LT(log.find(" Share.EXE Active.\r\n"), error);
        }
        EXPECT_EQ(fp.door.screen.rowText(20).substr(19, 16), "Division by Zero");
    }
    fs::current_path(old);
    fs::remove_all(dir);
}

namespace {

class AppStart : public galeview::testing::DoorDirTest {
protected:
    // Runs the whole start-up against a silent caller (who is then refused
    // for want of ANSI); returns the virtual milliseconds it took.
    std::int64_t runSilent(bool sysopTerminal, std::vector<std::string> words) {
        // A caller without ANSI (line 20 not GR), so the silent caller is refused.
        std::string doorSys = slurp(std::filesystem::path(GALEVIEW_FIXTURES) / "dropfiles" / "doorsys_full.sys");
        doorSys.replace(doorSys.find("\r\nGR\r\n"), 6, "\r\nNG");
        std::ofstream("DOOR.SYS", std::ios::binary) << doorSys;
        std::ofstream("door.cfg") << "DOOR.SYS\r\nHarbor Lights\r\nAnn\r\nOakes\r\n";
        galeview::testing::FakePlatform fp;
        fp.console.terminal = sysopTerminal;
        fp.door.session = {};
        EXPECT_THROW(app::Run(fp.door, doorkit::ParseCommandLine(words)), doorkit::SessionEnd);
        fs::remove("DOOR.SYS");
        return fp.clock.monotonicMs();
    }
};

}  // namespace

// The start-up report pauses two seconds for the sysop to read it; with no
// sysop's terminal nobody can, and the caller would only wait longer.
TEST_F(AppStart, ReportPausesOnlyForASysop) {
    const std::int64_t headless = runSilent(false, {"door.cfg"});
    EXPECT_NEAR(static_cast<double>(runSilent(true, {"door.cfg"}) - headless), 2000.0, 100.0);  // two seconds of timer ticks
    EXPECT_EQ(runSilent(true, {"door.cfg", "/QEMM"}), headless);
}
