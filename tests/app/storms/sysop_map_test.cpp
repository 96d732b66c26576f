// The sysop location map (menu item B) on the fake platform: sysop.cfg read
// afresh from the door's directory, its messages and the map's marks as the
// caller's terminal shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/gale.h"
#include "app/storm_dir.h"
#include "app/storms/sysop_map.h"
#include "support/caller_terminal.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::CallerTerminal;
using galeview::testing::CountOf;
using galeview::testing::FakePlatform;
using galeview::testing::TypeEachSecond;

namespace {

class SysopMap : public galeview::testing::StormDirTest {
protected:
    void writeCfg(const std::string& name, const std::string& text) {
        std::ofstream(dir() / name, std::ios::binary) << text;
    }
};

// The row of the caller's screen that holds text, or 0.
int RowWith(const CallerTerminal& t, const std::string& text) {
    for (int r = 1; r <= 25; ++r)
        if (t.rowText(r).find(text) != std::string::npos) return r;
    return 0;
}

struct Visit {
    std::string sent;
    bool cameBack = false;
};
// Chooses the item with Enter typed for every pause; the caller hangs up
// later if the visit is still waiting then.
Visit VisitMap(CallerTerminal& t) {
    FakePlatform fp;
    TypeEachSecond(fp, {"\r", "\r"});
    fp.line.dropCarrier(10'000);
    app::Gale g{fp.door};
    Visit v;
    try {
        app::storms::ShowSysopMap(g);
        v.cameBack = true;
    } catch (const doorkit::SessionEnd&) {
    }
    v.sent = fp.line.sent();
    t.feed(v.sent);
    return v;
}

}  // namespace

TEST_F(SysopMap, ValidFilesDrawBothMarksWithThreeBeeps) {
    struct Case {
        const char* name;
        const char* fileName;
        std::string text;
        std::optional<std::pair<int, int>> x;  // none: covered by the H
        std::pair<int, int> h;
    } cases[] = {
        {"the lowest and highest values", "sysop.cfg", "30\r\n20\r\n100\r\n40\r\n", {{21, 71}}, {1, 1}},
        {"the other way round, no line end at the end", "sysop.cfg", "100\r\n40\r\n30\r\n20", {{1, 1}}, {21, 71}},
        {"a comment after the number, lone line feeds, lines after the fourth", "SYSOP.CFG",
         "85.60   sysop's own position\n34.54\n80.00\n25.00\nnot read\n", {{6, 15}}, {16, 21}},
        {"sysop and storm in one cell", "sysop.cfg", "85.6\r\n34.54\r\n85.6\r\n34.54\r\n", std::nullopt, {6, 15}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir() / "sysop.cfg");
        std::filesystem::remove(dir() / "SYSOP.CFG");
        writeCfg(c.fileName, c.text);
        CallerTerminal t;
        const Visit v = VisitMap(t);
        EXPECT_TRUE(v.cameBack) << c.name;
        ASSERT_NE(v.sent.find("MAP FIXTURE"), std::string::npos) << c.name;
        EXPECT_EQ(CountOf(v.sent, "\a"), 3u) << c.name;
        const auto h = t.cell(c.h.first, c.h.second);
        EXPECT_EQ(h.ch, 'H') << c.name << "\n" << t.dump();
        EXPECT_EQ(h.fg, 12) << c.name;
        EXPECT_TRUE(h.blink) << c.name;
        std::size_t xs = 0;
        for (int r = 1; r <= 21; ++r) xs += CountOf(t.rowText(r).substr(0, 71), "X");
        EXPECT_EQ(xs, c.x ? 1u : 0u) << c.name;
        if (c.x) {
            const auto x = t.cell(c.x->first, c.x->second);
            EXPECT_EQ(x.ch, 'X') << c.name << "\n" << t.dump();
            EXPECT_EQ(x.fg, 11) << c.name;
            EXPECT_TRUE(x.blink) << c.name;
        }
    }
}

TEST_F(SysopMap, RefusedFilesShowTheirMessageAndComeBack) {
    struct Case {
        const char* name;
        std::optional<std::string> text;  // none: no file at all
        const char* message;
        int fg;
    } cases[] = {
        {"no file", std::nullopt, "Sorry, no SysOp configuration file has been found.", 11},
        {"sysop longitude 101", "101\r\n34.54\r\n80\r\n25\r\n", "SysOp Longitude out of Range!", 12},
        {"sysop latitude 19.5", "85.6\r\n19.5\r\n80\r\n25\r\n", "SysOp Latitude Out Of Range!", 12},
        {"storm longitude 29.99", "85.6\r\n34.54\r\n29.99\r\n25\r\n", "Storm Longitude Out Of Bounds", 12},
        {"a word where the storm latitude goes", "85.6\r\n34.54\r\n80\r\nsouth\r\n", "Storm Latitude Out Of Bounds", 12},
        // A file that ends early reads its missing lines as 0.
        {"empty file", "", "SysOp Longitude out of Range!", 12},
        {"two lines", "85.6\r\n34.54\r\n", "Storm Longitude Out Of Bounds", 12},
        {"three lines", "85.6\r\n34.54\r\n80", "Storm Latitude Out Of Bounds", 12},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir() / "sysop.cfg");
        if (c.text) writeCfg("sysop.cfg", *c.text);
        CallerTerminal t;
        const Visit v = VisitMap(t);
        EXPECT_TRUE(v.cameBack) << c.name;
        EXPECT_EQ(v.sent.find("MAP FIXTURE"), std::string::npos) << c.name;
        const int row = RowWith(t, c.message);
        ASSERT_NE(row, 0) << c.name << "\n" << t.dump();
        const auto col = static_cast<int>(t.rowText(row).find(c.message)) + 1;
        EXPECT_EQ(t.cell(row, col).fg, c.fg) << c.name;
        EXPECT_EQ(t.cell(row, col).bg, 0) << c.name;
        EXPECT_NE(v.sent.find("The SysOp Location is represented by an X"), std::string::npos) << c.name;
        // The introduction stays above the message, centred in dark grey on
        // red (ten line breaks from the pause's row push it off for a missing file).
        if (!c.text) continue;
        const int intro = RowWith(t, "The SysOp Location is represented by an X");
        ASSERT_NE(intro, 0) << c.name << "\n" << t.dump();
        EXPECT_EQ(t.rowText(intro).find("The SysOp"), 18u) << c.name;
        EXPECT_EQ(t.cell(intro, 19).fg, 8) << c.name;
        EXPECT_EQ(t.cell(intro, 19).bg, 4) << c.name;
    }
}

// With the door's directory gone from under the session there is no
// sysop.cfg to read: the caller hears so and comes back to the menu, as the
// other features treat their files, instead of the program ending abruptly.
TEST_F(SysopMap, DoorDirectoryRemovedReadsAsNoFile) {
    const std::filesystem::path gone = dir() / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    CallerTerminal t;
    Visit v;
    EXPECT_NO_THROW(v = VisitMap(t));
    std::filesystem::current_path(dir());
    EXPECT_TRUE(v.cameBack);
    EXPECT_NE(RowWith(t, "Sorry, no SysOp configuration file has been found."), 0) << t.dump();
}
