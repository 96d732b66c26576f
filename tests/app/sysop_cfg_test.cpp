// Reading sysop.cfg.
#include <gtest/gtest.h>

#include "app/sysop_cfg.h"

using namespace galeview::app;

TEST(SysopCfg, ValidFiles) {
    struct Case { const char* name; std::string_view text; float lon, lat, slon, slat; storms::MapCell sysop, storm; } cases[] = {
        {"worked example", "85.60\r\n34.54\r\n80.00\r\n25.00\r\n", 85.6f, 34.54f, 80, 25, {6, 15}, {16, 21}},
        {"low ends, no final line end", "30\r\n20\r\n30\r\n20", 30, 20, 30, 20, {21, 71}, {21, 71}},
        {"high ends", "100\r\n40\r\n100\r\n40\r\n", 100, 40, 100, 40, {1, 1}, {1, 1}},
        {"comments and a fifth line", "  85.60  sysop, Birmingham\r\n34.54 north\r\n80 storm\r\n25\r\nnot read\r\n",
         85.6f, 34.54f, 80, 25, {6, 15}, {16, 21}},
        {"unix line ends", "85.60\n34.54\n80\n25\n", 85.6f, 34.54f, 80, 25, {6, 15}, {16, 21}},
    };
    for (const auto& c : cases) {
        SysopCfgResult r = ParseSysopCfg(c.text);
        ASSERT_TRUE(r.cfg.has_value()) << c.name << ": " << r.message;
        EXPECT_EQ(r.failedLine, 0) << c.name;
        EXPECT_EQ(r.cfg->SysopLongitude, c.lon) << c.name;
        EXPECT_EQ(r.cfg->SysopLatitude, c.lat) << c.name;
        EXPECT_EQ(r.cfg->StormLongitude, c.slon) << c.name;
        EXPECT_EQ(r.cfg->StormLatitude, c.slat) << c.name;
        EXPECT_EQ(r.cfg->SysopCell, c.sysop) << c.name;
        EXPECT_EQ(r.cfg->StormCell, c.storm) << c.name;
    }
}

TEST(SysopCfg, FirstLineOutOfRangeGivesItsMessage) {
    struct Case { std::string_view text; int line; std::string_view message; } cases[] = {
        {"101\r\n34.54\r\n80\r\n25\r\n", 1, "SysOp Longitude out of Range!"},
        {"101\r\n19.5\r\n", 1, "SysOp Longitude out of Range!"},  // later lines are not read
        {"85.6\r\n19.5\r\n80\r\n25\r\n", 2, "SysOp Latitude Out Of Range!"},
        {"85.6\r\n34.54\r\n29.9\r\n25\r\n", 3, "Storm Longitude Out Of Bounds"},
        {"85.6\r\n34.54\r\n80\r\n40.01\r\n", 4, "Storm Latitude Out Of Bounds"},
        {"longitude 85.6\r\n34.54\r\n80\r\n25\r\n", 1, "SysOp Longitude out of Range!"},
        // Short files: the missing lines read as 0.
        {"", 1, "SysOp Longitude out of Range!"},
        {"85.6\r\n34.54\r\n", 3, "Storm Longitude Out Of Bounds"},
        {"85.6\r\n34.54\r\n80\r\n", 4, "Storm Latitude Out Of Bounds"},
        {"85.6\r\n34.54\r\n80", 4, "Storm Latitude Out Of Bounds"},
    };
    for (const auto& c : cases) {
        SysopCfgResult r = ParseSysopCfg(c.text);
        EXPECT_FALSE(r.cfg.has_value()) << c.text;
        EXPECT_EQ(r.failedLine, c.line) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
    }
}

TEST(SysopCfg, MapMarksBeepThreeTimesAndDrawHLast) {
    SysopCfgResult r = ParseSysopCfg("85.60\r\n34.54\r\n85.60\r\n34.54\r\n");
    ASSERT_TRUE(r.cfg.has_value());
    auto marks = SysopMapMarks(*r.cfg);
    ASSERT_EQ(marks.size(), 3u);
    for (const auto& m : marks) EXPECT_TRUE(m.bell && m.blink);
    EXPECT_EQ(marks[0].text, "");
    EXPECT_EQ(marks[1], (storms::MapMark{6, 15, "X", 11, 0, true, true, 6, 15}));
    EXPECT_EQ(marks[2], (storms::MapMark{6, 15, "H", 12, 0, true, true, 6, 15}));
}
