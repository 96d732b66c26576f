// The application's start-up report and its error handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app.h"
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
