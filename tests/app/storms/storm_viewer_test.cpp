// Menu item E on the fake platform, with MENU.GVW, storm files and a small
// map screen in the door's directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/gale.h"
#include "app/storms/storm_viewer.h"
#include "app/tools_test_util.h"
#include "support/caller_terminal.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::CallerTerminal;
using galeview::testing::CountOf;
using galeview::testing::FakePlatform;
using galeview::testing::PlainText;
namespace fs = std::filesystem;

namespace {

class StormViewerTest : public galeview::testing::ToolsDirTest {
protected:
    void SetUp() override {
        ToolsDirTest::SetUp();
        for (const char* f : {"MENU.GVW", "usmapg.ans", "andrew.trk", "edges.trk", "titleonly.trk", "badlon.trk",
                              "badlat.trk", "notnum.trk", "halfpos.trk"})
            fixture(f);
    }
    // Answers the file-name question with name; then the Enter of the pause.
    std::string view(FakePlatform& fp, const std::string& name) {
        fp.line.type(name + "\r", 1000);
        fp.line.type("\r", 2000);
        app::Gale g{fp.door};
        app::storms::SeePreviousStorms(g);
        return fp.line.sent();
    }
};

bool IsMark(const CallerTerminal& t, int row, int col) {
    const auto c = t.cell(row, col);
    return c.ch == 'H' && c.fg == 0 && c.bg == 4 && c.blink;
}

int MarksOn(const CallerTerminal& t) {
    int n = 0;
    for (int r = 1; r <= 23; ++r)
        for (int c = 1; c <= 80; ++c) n += IsMark(t, r, c);
    return n;
}

}  // namespace

TEST_F(StormViewerTest, PositionsMarkTheirMapCells) {
    FakePlatform fp;
    // The file is andrew.trk; the caller's answer is taken in upper case.
    const std::string sent = view(fp, "andrew.trk");
    CallerTerminal term;
    term.feed(sent);
    EXPECT_TRUE(IsMark(term, 6, 15)) << term.dump();   // 85.6 W, 34.54 N
    EXPECT_TRUE(IsMark(term, 16, 21)) << term.dump();  // 80 W, 25 N
    EXPECT_EQ(MarksOn(term), 2);
    // The title, upper case, centred on the top row, light red.
    const std::string title = "HURRICANE ANDREW";
    EXPECT_EQ(term.rowText(1).substr(31, title.size()), title) << term.dump();
    EXPECT_EQ(term.cell(1, 32).fg, 12);
    EXPECT_EQ(term.rowText(2).substr(0, 10), "..........");  // the map below it
    // What came before the map: the heading, the rule and MENU.GVW as it is.
    const std::string plain = PlainText(sent);
    EXPECT_NE(plain.find(std::string(app::storms::kStormViewerTitle) + "\r\n"), std::string::npos);
    EXPECT_NE(plain.find(std::string(76, '_')), std::string::npos);
    EXPECT_NE(plain.find("  ANDREW.TRK     Hurricane Andrew (two positions)\r\n"), std::string::npos);
    // The Enter pause after the last position.
    EXPECT_GT(plain.rfind("Press"), plain.rfind("H"));
}

TEST_F(StormViewerTest, BoundsOfThePositions) {
    struct Case {
        const char* file;
        int marks;            // positions plotted
        const char* message;  // "" when the file ends normally
    } cases[] = {
        {"EDGES.TRK", 2, ""},  // 30 W 20 N and 100 W 40 N: the corners
        {"BADLON.TRK", 1, app::storms::kStormLongitudeOut.data()},
        {"BADLAT.TRK", 1, app::storms::kStormLatitudeOut.data()},
        {"NOTNUM.TRK", 1, app::storms::kStormLongitudeOut.data()},  // "eighty" reads as 0
        {"HALFPOS.TRK", 1, ""},  // ends after a longitude: as the end of the file
        {"TITLEONLY.TRK", 0, ""},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        const std::string sent = view(fp, c.file);
        CallerTerminal term;
        term.feed(sent);
        EXPECT_EQ(MarksOn(term), c.marks) << c.file << "\n" << term.dump();
        const std::string plain = PlainText(sent);
        for (auto m : {app::storms::kStormLongitudeOut, app::storms::kStormLatitudeOut})
            EXPECT_EQ(plain.find(m) != std::string::npos, m == c.message) << c.file;
        EXPECT_NE(plain.rfind("Press"), std::string::npos) << c.file;
    }
    FakePlatform fp;
    CallerTerminal term;
    term.feed(view(fp, "edges.trk"));
    EXPECT_TRUE(IsMark(term, 21, 71)) << term.dump();
    EXPECT_TRUE(IsMark(term, 1, 1)) << term.dump();
}

TEST_F(StormViewerTest, NamesOutsideTheDoorsDirectoryAreNotFound) {
    fs::create_directories(dir() / "sub");
    fs::copy_file(dir() / "andrew.trk", dir() / "sub" / "inner.trk");
    fs::copy_file(dir() / "andrew.trk", dir().parent_path() / ("galeview-outside-" + std::to_string(::getpid())),
                  fs::copy_options::overwrite_existing);
    const std::string outside = "../galeview-outside-" + std::to_string(::getpid());
    for (const std::string& name : {outside, std::string("/etc/passwd"), std::string("C:ANDREW.TRK"),
                                   std::string("sub/inner.trk"), std::string("sub\\inner.trk"), std::string(".."),
                                   std::string("sub"), std::string("nosuch.trk"), std::string("")}) {
        FakePlatform fp;
        const std::string plain = PlainText(view(fp, name));
        EXPECT_NE(plain.find(app::storms::kStormFileNotFound), std::string::npos) << name;
        EXPECT_EQ(plain.find("HURRICANE ANDREW"), std::string::npos) << name;
        EXPECT_EQ(plain.find("root:"), std::string::npos) << name;
    }
    fs::remove(dir().parent_path() / ("galeview-outside-" + std::to_string(::getpid())));
}

TEST_F(StormViewerTest, QuitInAnyCaseReturnsAtOnce) {
    for (const char* quit : {"quit", "QUIT", "Quit"}) {
        FakePlatform fp;
        fp.line.type(std::string(quit) + "\r", 1000);
        app::Gale g{fp.door};
        app::storms::SeePreviousStorms(g);
        const std::string plain = PlainText(fp.line.sent());
        EXPECT_EQ(plain.find("Press"), std::string::npos) << quit;
        EXPECT_EQ(plain.find(app::storms::kStormFileNotFound), std::string::npos) << quit;
    }
}

TEST_F(StormViewerTest, NoMenuFileNoQuestion) {
    fs::remove(dir() / "MENU.GVW");
    FakePlatform fp;
    fp.line.type("\r", 1000);
    app::Gale g{fp.door};
    app::storms::SeePreviousStorms(g);
    const std::string plain = PlainText(fp.line.sent());
    EXPECT_NE(plain.find(app::storms::kNoPreviousStorms), std::string::npos);
    EXPECT_EQ(plain.find(app::storms::kStormFilePrompt), std::string::npos);
}

TEST_F(StormViewerTest, MenuFileFoundWhateverItsCaseAndAgainAfterAnError) {
    fs::rename(dir() / "MENU.GVW", dir() / "menu.gvw");
    FakePlatform fp;
    app::Gale g{fp.door};
    fp.line.type("badlat.trk\r\r", 1000);
    app::storms::SeePreviousStorms(g);
    fp.line.type("andrew.trk\r\r", 5000);
    app::storms::SeePreviousStorms(g);
    const std::string plain = PlainText(fp.line.sent());
    EXPECT_EQ(CountOf(plain, app::storms::kStormFilePrompt), 2u);
    EXPECT_NE(plain.find("HURRICANE ANDREW"), std::string::npos);
}

TEST(TextFileLines, EndingsAndCtrlZ) {
    using V = std::vector<std::string>;
    EXPECT_EQ(app::storms::TextFileLines("a\r\nb\r\n"), (V{"a", "b"}));
    EXPECT_EQ(app::storms::TextFileLines("a\nb"), (V{"a", "b"}));
    EXPECT_EQ(app::storms::TextFileLines("a\r\n\r\nb\x1a" "c\r\n"), (V{"a", "", "b"}));
    EXPECT_EQ(app::storms::TextFileLines(""), V{});
}

// Which answers name a storm file the caller may open: a word of MENU.GVW,
// whatever its case and the punctuation around it, or an active storm's
// file; never one of the door's own files, even listed.
TEST(CallerMayOpenStormFile, OnlyTheMenusWordsAndActiveStorms) {
    const std::vector<std::string> menu = {"Cat 5  OKEECHOB.28 LABORDAY.35", "  (ANDREW.92), Hugo.89;",
                                           "See also DOOR.SYS and city.dat", "---- Active storms"};
    struct Case {
        const char* name;
        bool may;
    } cases[] = {
        {"OKEECHOB.28", true}, {"laborday.35", true}, {"ANDREW.92", true}, {"HUGO.89", true},
        {"AL14ACT.DAT", true}, {"al05act.dat", true}, {"CAT", true},  // a word is a word
        {"OKEECHOB", false},   {"ANDREW", false},     {"DOOR.SYS", false}, {"CITY.DAT", false},
        {"PCBOARD.SYS", false}, {"MENU.GVW", false},  {"sysop.cfg", false}, {"AL1ACT.DAT", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(app::storms::CallerMayOpenStormFile(menu, c.name), c.may) << c.name;
    EXPECT_EQ(app::storms::TitleWithoutControls("A\x1b[2JB\x07\x7f\x0e\tC\xb0"), "A[2JBC\xb0");
}

namespace {

// The storm files a door directory offers are told by identity, and the
// read checks the file it opened: a listed name made a link to a file
// outside between the look and the read, a hard link to the drop file or
// to the configuration, are never read; a storm still is.
TEST_F(StormViewerTest, AStormFileIsReadOnlyWhenTheFileOpenedIsOne) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic and hard links as the test makes them are POSIX's";
#else
    auto write = [](const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; };
    const std::vector<std::string> menu = {"RACE.DAT HARD.TRK CFG.TRK andrew.trk"};
    write(dir() / "RACE.DAT", "Race\r\n80\r\n25\r\n");
    write(dir() / "XTRN.DAT", "COM1:\r\n");
    write(dir() / "NODE1.CFG", "XTRN.DAT\r\n");
    fs::create_hard_link(dir() / "XTRN.DAT", dir() / "HARD.TRK");
    fs::create_hard_link(dir() / "NODE1.CFG", dir() / "CFG.TRK");
    const auto ids = app::storms::StormFilesOf(dir(), menu, {(dir() / "XTRN.DAT").string(), (dir() / "NODE1.CFG").string()});
    auto takes = [&](const platform::FileIdentity& id) { return ids.takes(id); };
    EXPECT_TRUE(platform::ReadWholeFileIf(dir() / "andrew.trk", 4096, takes));
    EXPECT_FALSE(platform::ReadWholeFileIf(dir() / "HARD.TRK", 4096, takes));
    EXPECT_FALSE(platform::ReadWholeFileIf(dir() / "CFG.TRK", 4096, takes));
    ASSERT_TRUE(platform::ReadWholeFileIf(dir() / "RACE.DAT", 4096, takes));
    // The name flipped to a link after the identities were taken.
    const fs::path outside = dir().string() + "-outside";
    write(outside, "Outside\r\n80\r\n25\r\n");
    fs::remove(dir() / "RACE.DAT");
    fs::create_symlink(outside, dir() / "RACE.DAT");
    EXPECT_FALSE(platform::ReadWholeFileIf(dir() / "RACE.DAT", 4096, takes));
    EXPECT_EQ(errno, EACCES);
    fs::remove(outside);
#endif
}

}  // namespace
