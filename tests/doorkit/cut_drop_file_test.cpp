// Every drop-file fixture cut short, as a BBS that crashed or a full disk
// leaves it: at every line end and at byte positions in between. Start-up
// on virtual time must either give a session or end with a clear error (a
// non-zero status and a PORTICO.ERR line) within ten seconds, and must
// never write over the file it could not read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "doorkit/door_init.h"
#include "support/door_dir_test.h"
#include "support/fake_platform.h"

using namespace galeview;
namespace fs = std::filesystem;

namespace {

class CutDropFile : public galeview::testing::DoorDirTest {};

// Where a file is cut: after every line break, and every few bytes.
std::vector<std::size_t> cutPoints(const std::string& bytes) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) at.push_back(i + 1);
    for (std::size_t i = 0; i < bytes.size(); i += 11) at.push_back(i);
    return at;
}

}  // namespace

TEST_F(CutDropFile, EveryCutGivesASessionOrAClearErrorSoon) {
    // Every drop file among the fixtures, by the name its format is known by.
    struct Format {
        const char* prefix;
        const char* as;
        const char* beside;  // a whole file the format reads with it, or nullptr
    } formats[] = {
        {"callinfo", "CALLINFO.BBS", nullptr}, {"door32", "DOOR32.SYS", nullptr},   {"doorsys", "DOOR.SYS", nullptr},
        {"dorinfo", "DORINFO1.DEF", nullptr},  {"gtuser", "GTUSER.BBS", nullptr},   {"pcboard.sys", "PCBOARD.SYS", nullptr},
        {"sfdoors", "SFDOORS.DAT", nullptr},   {"tribbs", "TRIBBS.SYS", nullptr},   {"userinfo", "USERINFO.DAT", nullptr},
        {"users_", "USERS.SYS", "pcboard.sys"},
    };
    struct Fixture {
        std::string file;
        const char* as;
        const char* beside;
    };
    std::vector<Fixture> fixtures;
    for (const auto& e : fs::directory_iterator(fs::path(GALEVIEW_FIXTURES) / "dropfiles")) {
        const std::string name = e.path().filename().string();
        for (const auto& f : formats)
            if (name.rfind(f.prefix, 0) == 0 && e.path().extension() != ".expect") fixtures.push_back({name, f.as, f.beside});
    }
    ASSERT_GE(fixtures.size(), 16u);
    int sessions = 0, errors = 0;
    for (const auto& f : fixtures) {
        const std::string whole = slurp(fs::path(GALEVIEW_FIXTURES) / "dropfiles" / f.file);
        for (const std::size_t cut : cutPoints(whole)) {
            SCOPED_TRACE(f.file + " cut at " + std::to_string(cut));
            for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
            const std::string part = whole.substr(0, cut);
            std::ofstream(dir() / f.as, std::ios::binary) << part;
            if (f.beside) fs::copy_file(fs::path(GALEVIEW_FIXTURES) / "dropfiles" / f.beside, dir() / "PCBOARD.SYS");
            std::ofstream(dir() / "door.cfg") << (dir() / f.as).string() << "\r\nHarbor Lights\r\nAnn\r\nOakes\r\n";

            galeview::testing::FakePlatform fp;
            fp.door.session = {};
            const std::int64_t start = fp.clock.monotonicMs();
            int status = -1;
            try {
                doorkit::DoorInit(fp.door, doorkit::ParseCommandLine({"door.cfg"}),
                                  [](std::string_view) { return std::optional<std::string>{}; });
            } catch (const doorkit::SessionEnd& e) {
                status = e.exitCode;
            }
            EXPECT_LE(fp.clock.monotonicMs() - start, 10000);
            if (status == -1) {
                ++sessions;
                EXPECT_FALSE(fp.door.session.CallerName.empty());
            } else {
                ++errors;
                EXPECT_NE(status, 0);
                const std::string log = fs::exists(dir() / "PORTICO.ERR") ? slurp(dir() / "PORTICO.ERR") : "";
                EXPECT_EQ(log.rfind("Portico: ERROR # ", 0), 0u) << log;
                EXPECT_EQ(slurp(dir() / f.as), part);
            }
        }
    }
    // Both kinds of outcome were reached, so the cuts tried something.
    EXPECT_GT(sessions, 0);
    EXPECT_GT(errors, 0);
}
