// Editor mode on the fake platform: the sysop's keys, the local screen and
// a real city.dat in the door's directory; and the deletion's replacement
// of city.dat as other nodes see it.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "app/cities/city_db.h"
#include "app/cities/city_editor.h"
#include "app/tools_test_util.h"
#include "doorkit/signal_end.h"
#include "platform/files.h"
#include "support/fake_platform.h"
#include "support/small_filesystem.h"

using namespace galeview;
using galeview::testing::FakePlatform;
namespace fs = std::filesystem;

namespace {

// The sysop's keyboard, with a copy of the local screen taken each time the
// editor waits for a key (what the sysop sees while answering).
class WatchedConsole final : public screen::SysopConsole {
public:
    explicit WatchedConsole(galeview::testing::ScriptedConsole& keys) : keys_(keys) {}
    void present(const screen::TextScreen& s) override {
        std::string rows;
        for (int r = 1; r <= screen::kScreenRows; ++r) {
            const std::string row = s.rowText(r);
            rows += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";  // trailing blanks dropped
        }
        if (screens.empty() || screens.back() != rows) screens.push_back(rows);
    }
    std::string readKey() override { return keys_.readKey(); }
    std::vector<std::string> screens;

private:
    galeview::testing::ScriptedConsole& keys_;
};

class CityEditorTest : public galeview::testing::ToolsDirTest {
protected:
    // Each answer is typed at its own moment, so the editor waits (and the
    // screen is looked at) before every one. The last answer should be "5".
    void run(const std::vector<std::string>& answers) {
        std::int64_t at = 1000;
        for (const auto& a : answers) {
            for (char c : a) fp.console.press(std::string(1, c), at);
            fp.console.press("\r", at);
            at += 1000;
        }
        doorkit::Door door{{fp.clock, fp.waiter, fp.line, watched}};
        try {
            app::cities::RunCityEditor(door);
        } catch (const doorkit::SessionEnd& end) {
            EXPECT_EQ(end.exitCode, 0);
            ended = true;
        }
        screen = door.screen.dump();
    }
    void writeCities(const std::vector<std::string>& names) {
        std::ofstream f(dir() / "city.dat", std::ios::binary | std::ios::trunc);
        for (const auto& n : names) f << record(n);
    }
    static std::string record(const std::string& name) {
        return app::cities::CityRecordBytes(app::cities::MakeCityRecord(name, "80", "25"));
    }
    std::string cityDat() const { return platform::ReadWholeFile(dir() / "city.dat").value_or("<none>"); }
    bool shown(const std::string& text) const {
        for (const auto& s : watched.screens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }

    FakePlatform fp;
    WatchedConsole watched{fp.console};
    bool ended = false;
    std::string screen;
};

}  // namespace

TEST_F(CityEditorTest, MenuAndQuit) {
    run({"5"});
    EXPECT_TRUE(ended);
    EXPECT_TRUE(shown("[1] Add New City/State And Co-Ordinates\n[2] Edit a Record\n[3] List Records\n"
                      "[4] Delete a Record\n[5] Quit\n\n?\n"));
    EXPECT_TRUE(fp.line.sent().empty());
    EXPECT_FALSE(fs::exists(dir() / "city.dat"));
}

TEST_F(CityEditorTest, AnyOtherChoiceAddsARecord) {
    for (const char* choice : {"1", "7", "", "x", " 1 "}) {
        fs::remove(dir() / "city.dat");
        run({choice, "miami, fl", "80.123456", "25.77", "n", "5"});
        EXPECT_EQ(cityDat(), "MIAMI, FL" + std::string(31, ' ') + "80.12325.77 ") << "[" << choice << "]";
    }
}

TEST_F(CityEditorTest, AddAnotherAppendsAtTheEnd) {
    writeCities({"TAMPA, FL"});
    run({"1", "key west, fl", "81.78", "24.55", "y", "Mobile, Al", "88.04", "30.69", "N", "5"});
    EXPECT_EQ(cityDat(), record("TAMPA, FL") + app::cities::CityRecordBytes(app::cities::MakeCityRecord("KEY WEST, FL", "81.78", "24.55")) +
                             app::cities::CityRecordBytes(app::cities::MakeCityRecord("MOBILE, AL", "88.04", "30.69")));
    EXPECT_TRUE(shown("City AND State : key west, fl\n"));
    EXPECT_TRUE(shown("City Longitude: 81.78\n"));
}

TEST_F(CityEditorTest, EditRewritesTheRecordInPlace) {
    writeCities({"TAMPA, FL", "OLD NAME", "MOBILE, AL"});
    run({"2", "2", "naples, fl", "81.79", "26.14", "n", "5"});
    EXPECT_EQ(cityDat(), record("TAMPA, FL") + app::cities::CityRecordBytes(app::cities::MakeCityRecord("NAPLES, FL", "81.79", "26.14")) +
                             record("MOBILE, AL"));
    EXPECT_TRUE(shown("Editing Record Number  2\n"));
    EXPECT_TRUE(shown("OLD NAME"));
    EXPECT_TRUE(shown("\nCity Lattitude:\n\n"));  // the answer goes on the row below
}

TEST_F(CityEditorTest, EditOutsideTheRecordsIsRefused) {
    for (const char* number : {"1", "0", "-1", "abc"}) {
        fs::remove(dir() / "city.dat");
        run({"2", number, "5"});
        EXPECT_EQ(cityDat(), "") << number;  // created empty, nothing written
        EXPECT_FALSE(shown("Editing Record Number")) << number;
    }
    writeCities({"TAMPA, FL"});
    run({"2", "2", "5"});
    EXPECT_EQ(cityDat(), record("TAMPA, FL"));
    EXPECT_FALSE(shown("Editing Record Number"));
}

TEST_F(CityEditorTest, ListShowsEveryRecord) {
    writeCities({"TAMPA, FL", "MOBILE, AL"});
    run({"3", "", "", "5"});
    EXPECT_TRUE(shown("Listing all bulletins...\nRecord Number :  1\nCity          : TAMPA, FL"));
    EXPECT_TRUE(shown("Longitude     : 80\nLattitude     : 25\nPress Enter to continue..."));
    EXPECT_TRUE(shown("Record Number :  2\nCity          : MOBILE, AL"));
}

TEST_F(CityEditorTest, DeleteTakesOneRecordOut) {
    struct Case { const char* number; std::vector<std::string> left; } cases[] = {
        {"2", {"ONE", "THREE"}},
        {"1.9", {"TWO", "THREE"}},  // rounded down
        {"3", {"ONE", "TWO"}},
        {"4", {"ONE", "TWO", "THREE"}},
        {"0", {"ONE", "TWO", "THREE"}},
        {"-2", {"ONE", "TWO", "THREE"}},
    };
    for (const auto& c : cases) {
        writeCities({"ONE", "TWO", "THREE"});
        watched.screens.clear();
        run({"4", c.number, "5"});
        std::string expect;
        for (const auto& n : c.left) expect += record(n);
        EXPECT_EQ(cityDat(), expect) << c.number;
        EXPECT_FALSE(fs::exists(dir() / "city.$$$")) << c.number;
    }
}

TEST_F(CityEditorTest, DeleteLeavesNothingOfAnOlderCopy) {
    writeCities({"ONE", "TWO", "THREE"});
    {
        // What an interrupted deletion left behind: more records than the new file will have.
        std::ofstream f(dir() / "city.$$$", std::ios::binary);
        for (int i = 0; i < 10; ++i) f << record("STALE " + std::to_string(i));
    }
    run({"4", "2", "5"});
    EXPECT_EQ(cityDat(), record("ONE") + record("THREE"));
    EXPECT_FALSE(fs::exists(dir() / "city.$$$"));
}

TEST_F(CityEditorTest, DeleteOfAnEmptyFileChangesNothing) {
    run({"4", "1", "5"});
    EXPECT_EQ(cityDat(), "");
    EXPECT_FALSE(fs::exists(dir() / "city.$$$"));
}

TEST_F(CityEditorTest, FileFoundWhateverTheCaseOfItsName) {
    {
        std::ofstream f(dir() / "CITY.DAT", std::ios::binary);
        f << record("ONE") << record("TWO");
    }
    run({"4", "1", "1", "three", "1", "1", "n", "5"});
    EXPECT_EQ(platform::ReadWholeFile(dir() / "CITY.DAT").value_or(""), record("TWO") + app::cities::CityRecordBytes(app::cities::MakeCityRecord("three", "1", "1")));
    EXPECT_FALSE(fs::exists(dir() / "city.dat"));
}

TEST(CityDelete, TheOldFileStaysWholeUntilTheNewOneTakesItsPlace) {
    const fs::path dir = fs::temp_directory_path() / ("galeview-delete-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string all;
    for (int i = 1; i <= 200; ++i) all += app::cities::CityRecordBytes(app::cities::MakeCityRecord("CITY " + std::to_string(i), "80", "25"));
    ASSERT_TRUE(platform::ReplaceFileAtomically(dir / "city.dat", all));

    // At the moment of the swap, city.dat is the old file and the copy the new one.
    bool checked = false;
    ASSERT_TRUE(app::cities::DeleteCityRecord(dir, 1, nullptr, [&] {
        EXPECT_EQ(platform::ReadWholeFile(dir / "city.dat"), all);
        EXPECT_EQ(platform::ReadWholeFile(dir / "city.$$$"), all.substr(52));
        checked = true;
    }));
    EXPECT_TRUE(checked);

    // Another node reading all the while sees a whole file every time: the
    // old one or the new one, never a missing or half-written one.
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, bad{0};
    std::thread reader([&] {
        while (!done) {
            const auto got = platform::ReadWholeFile(dir / "city.dat");
            ++reads;
            const std::size_t size = got ? got->size() : 1;
            if (!got || size % 52 != 0 || size > all.size() || *got != all.substr(all.size() - size)) ++bad;
        }
    });
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(app::cities::DeleteCityRecord(dir, 1));
    done = true;
    reader.join();
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    EXPECT_EQ(platform::ReadWholeFile(dir / "city.dat"), all.substr(101 * 52));
    fs::remove_all(dir);
}

TEST_F(CityEditorTest, ASecondEditorWaitsForTheLockAndSaysSoAfterOneSecond) {
    // Another editor holds the lock from before the deletion is asked for
    // until some time after the number is typed (at 2000 ms).
    for (std::int64_t held : {500, 3000}) {
        writeCities({"ONE", "TWO", "THREE"});
        watched.screens.clear();
        platform::FileLock other;
        ASSERT_EQ(other.tryTake(dir() / "city.lck"), platform::FileLock::Result::kTaken);
        std::string whileHeld;
        fp.waiter.at(fp.clock.monotonicMs() + 2000 + held, [&] {
            whileHeld = cityDat();
            other.release();
        });
        run({"4", "2", "5"});
        EXPECT_EQ(whileHeld, record("ONE") + record("TWO") + record("THREE")) << held;
        EXPECT_EQ(cityDat(), record("ONE") + record("THREE")) << held;
        EXPECT_EQ(shown("Another editor is changing city.dat; waiting for it to finish..."), held >= 1000) << held;
    }
}

TEST_F(CityEditorTest, AnEditOfARecordAnotherEditorChangedIsNotSaved) {
    writeCities({"ONE", "TWO", "THREE"});
    // While the sysop types the new name, another editor deletes record 1:
    // record 2 is now THREE, which must not be written over.
    fp.waiter.at(2500, [&] { ASSERT_TRUE(app::cities::DeleteCityRecord(dir(), 1)); });
    run({"2", "2", "naples, fl", "81.79", "26.14", "n", "5"});
    EXPECT_EQ(cityDat(), record("TWO") + record("THREE"));
    EXPECT_TRUE(shown("Record  2 was changed by another editor; not saved."));
}

TEST(CityLock, EditorsOnSeveralNodesLoseNoChangeAndReadersSeeWholeFiles) {
    const fs::path dir = fs::temp_directory_path() / ("galeview-lock-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    constexpr int kRecords = 300, kDeleters = 3, kAdders = 2, kEach = 40;
    std::string all;
    for (int i = 1; i <= kRecords; ++i) all += app::cities::CityRecordBytes(app::cities::MakeCityRecord("CITY " + std::to_string(i), "80", "25"));
    ASSERT_TRUE(platform::ReplaceFileAtomically(dir / "city.dat", all));

    // Each editor is a process of its own, as on another node: deleters take
    // record 1 out, adders append records named after themselves.
    std::vector<pid_t> editors;
    for (int e = 0; e < kDeleters + kAdders; ++e) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kEach && ok; ++i) {
                const auto lock = app::cities::LockCityFile(dir, [] { ::usleep(1000); });
                ok = e < kDeleters ? app::cities::DeleteCityRecord(dir, 1)
                                   : app::cities::AddCityRecord(dir, app::cities::MakeCityRecord("ADDED " + std::to_string(e) + " " + std::to_string(i), "1", "1"));
            }
            ::_exit(ok ? 0 : 1);
        }
        editors.push_back(pid);
    }
    // A search on this node meanwhile: never blocked, and every read is a whole file.
    int reads = 0, bad = 0;
    std::size_t ended = 0;
    while (ended < editors.size()) {
        const auto got = platform::ReadWholeFile(dir / "city.dat");
        ++reads;
        if (!got || got->size() % 52 != 0) ++bad;
        int status = 0;
        if (const pid_t pid = ::waitpid(-1, &status, WNOHANG); pid > 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "editor " << pid;
            ++ended;
        }
    }
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";

    const std::string after = platform::ReadWholeFile(dir / "city.dat").value_or("");
    ASSERT_EQ(after.size(), static_cast<std::size_t>(kRecords - kDeleters * kEach + kAdders * kEach) * 52);
    // The first deletions took the first original records; every added one is there.
    EXPECT_EQ(after.substr(0, (kRecords - kDeleters * kEach) * 52), all.substr(kDeleters * kEach * 52));
    for (int e = kDeleters; e < kDeleters + kAdders; ++e)
        for (int i = 0; i < kEach; ++i)
            EXPECT_NE(after.find(app::cities::CityRecordBytes(app::cities::MakeCityRecord("ADDED " + std::to_string(e) + " " + std::to_string(i), "1", "1"))),
                      std::string::npos);
    fs::remove_all(dir);
}

TEST_F(CityEditorTest, ADiskThatFillsLeavesCityDatAsItWas) {
    writeCities({"ONE", "TWO", "THREE"});
    const std::string before = cityDat();
    // The disk is full from the 60th byte written on.
    std::size_t written = 0;
    const platform::WriteStep diskFull = [&written](int fd, const char* data, std::size_t n) -> long {
        if (written >= 60) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t part = std::min<std::size_t>(n, 60 - written);
        written += part;
        return ::write(fd, data, part);
    };
    int err = 0;
    EXPECT_FALSE(app::cities::DeleteCityRecord(dir(), 1, &err, {}, diskFull));
    EXPECT_EQ(err, ENOSPC);
    EXPECT_EQ(cityDat(), before);
    err = 0;
    EXPECT_FALSE(app::cities::AddCityRecord(dir(), app::cities::MakeCityRecord("FOUR", "1", "1"), &err, diskFull));
    EXPECT_EQ(err, ENOSPC);
    EXPECT_EQ(cityDat(), before);
    EXPECT_FALSE(fs::exists(dir() / "city.$$$"));
}

TEST_F(CityEditorTest, OnAReadOnlyDiskEveryChangeIsRefusedAndSaidSo) {
    galeview::testing::SmallFileSystem disk(dir() / "ro");
    if (!disk.available()) GTEST_SKIP() << "a small file system cannot be mounted here (needs root with the right to mount)";
    const std::string cities = record("ONE") + record("TWO");
    std::ofstream(disk.path() / "city.dat", std::ios::binary) << cities;
    ASSERT_TRUE(disk.makeReadOnly());
    fs::current_path(disk.path());
    run({"4", "1", "", "1", "five", "1", "1", "", "5"});
    fs::current_path(dir());
    EXPECT_EQ(platform::ReadWholeFile(disk.path() / "city.dat"), cities);
    EXPECT_TRUE(shown("Error 70: ")) << screen;
    EXPECT_TRUE(ended);
}

TEST_F(CityEditorTest, EveryChangeKeepsCityDatsPermissions) {
    writeCities({"ONE", "TWO"});
    fs::permissions(dir() / "city.dat", fs::perms(0660), fs::perm_options::replace);
    ASSERT_TRUE(app::cities::AddCityRecord(dir(), app::cities::MakeCityRecord("THREE", "1", "1")));
    EXPECT_EQ(fs::status(dir() / "city.dat").permissions(), fs::perms(0660));
    ASSERT_TRUE(app::cities::DeleteCityRecord(dir(), 1));
    EXPECT_EQ(fs::status(dir() / "city.dat").permissions(), fs::perms(0660));
    EXPECT_EQ(cityDat(), record("TWO") + app::cities::CityRecordBytes(app::cities::MakeCityRecord("THREE", "1", "1")));
}

TEST_F(CityEditorTest, ASignalInTheEditorEndsItAndChangesNothing) {
    writeCities({"ONE", "TWO"});
    // The sysop has typed half a city's name when the signal comes.
    for (char c : std::string("miam")) fp.console.press(std::string(1, c), 1500);
    fp.console.press("1", 1000);
    fp.console.press("\r", 1000);
    doorkit::Door door{{fp.clock, fp.waiter, fp.line, watched}};
    fp.waiter.at(4000, [&] { doorkit::EndForSignal(door, SIGTERM); });
    int status = -1;
    try {
        app::cities::RunCityEditor(door);
    } catch (const doorkit::SessionEnd& end) {
        status = end.exitCode;
    }
    EXPECT_EQ(status, 143);
    EXPECT_EQ(fp.clock.monotonicMs(), 4000);
    EXPECT_EQ(cityDat(), record("ONE") + record("TWO"));
    EXPECT_EQ(platform::ReadWholeFile(dir() / "PORTICO.ERR").value_or("").rfind("Portico: ERROR #  143  AT LINE  0  ON ", 0), 0u);
}
