// DrawBox, DrawLine and SaveScreen: the pieces byte for byte on the caller's
// line, crossings and shadows read from the local screen, clamping in the
// caller's variables.
#include <gtest/gtest.h>

#include <functional>

#include "doorkit/boxes.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::Escaped;
using galeview::testing::FakePlatform;

namespace {

const std::string E0 = "\x1b[0m";
const std::string Grey = "\x1b[0;37;40m";
const std::string White = "\x1b[1;37;40m";
const std::string DarkGrey = "\x1b[1;30;40m";

std::string at(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "f"; }
std::string bytes(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes) s += static_cast<char>(c);
    return s;
}
std::string times(int n, int code) { return std::string(static_cast<std::size_t>(n), static_cast<char>(code)); }
// A piece in light grey on black at a position.
std::string grey(int row, int col, const std::string& text) { return at(row, col) + Grey + text + E0; }
// The print that puts the cursor back where it was before a line.
const std::string kBack = at(3, 4) + White + E0;

// A door with its cursor at (3, 4) whose local screen holds only what a test
// puts there: the local display is off, so the pieces printed do not land on it.
struct Seeded : FakePlatform {
    Seeded() {
        door.session.LocalDisplay = 0;
        door.con.CursorRow = 3;
        door.con.CursorCol = 4;
    }
    void seed(int row, int col, int ch, int attr = 0x07) {
        door.screen.setCell(row, col, {static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(attr)});
    }
};

}  // namespace

TEST(DrawLine, PiecesByEndAndLineStyle) {
    struct Case { int e, l; std::string h; std::vector<int> v; } cases[] = {
        {0, 1, times(4, 196), {179, 179, 179}},
        {0, 2, times(4, 205), {186, 186, 186}},
        {1, 2, bytes({198, 205, 205, 181}), {210, 186, 208}},
        {2, 1, bytes({199, 196, 196, 182}), {209, 179, 207}},
        {2, 2, bytes({204, 205, 205, 185}), {203, 186, 202}},
        {1, 1, bytes({195, 196, 196, 180}), {194, 179, 193}},
        {3, 7, bytes({195, 196, 196, 180}), {194, 179, 193}},
        {0, 0, times(4, 196), {179, 179, 179}},  // no end pieces with end style 0, whatever the line style
    };
    for (const auto& c : cases) {
        Seeded h;
        int row = 5, col = 10, length = 4;
        doorkit::DrawLine(h.door, row, col, length, "H", c.e, c.l, 7, 0);
        EXPECT_EQ(Escaped(h.line.sent()), Escaped(grey(5, 10, c.h) + kBack)) << c.e << "," << c.l;

        Seeded v;
        length = 3;
        doorkit::DrawLine(v.door, row, col, length, "v", c.e, c.l, 7, 0);
        std::string want;
        for (int k = 0; k < 3; ++k) want += grey(5 + k, 10, bytes({c.v[static_cast<std::size_t>(k)]}));
        EXPECT_EQ(Escaped(v.line.sent()), Escaped(want + kBack)) << c.e << "," << c.l;
        EXPECT_EQ(v.door.con.CursorRow, 3);
        EXPECT_EQ(v.door.con.CursorCol, 4);
    }
}

TEST(DrawLine, CrossesFrameLinesOnTheLocalScreen) {
    // Row 5, columns 10-13: double vertical, single vertical, a letter, a blank.
    for (auto [line, want] : {std::pair{2, bytes({206, 216, 205, 205})}, std::pair{1, bytes({215, 197, 196, 196})}}) {
        Seeded fp;
        fp.seed(5, 10, 186);
        fp.seed(5, 11, 179);
        fp.seed(5, 12, 'x');
        int row = 5, col = 10, length = 4;
        doorkit::DrawLine(fp.door, row, col, length, "h", 0, line, 7, 0);
        EXPECT_EQ(Escaped(fp.line.sent()), Escaped(grey(5, 10, want) + kBack)) << line;
    }
    // Column 10, rows 5-7: double horizontal, single horizontal, blank.
    for (auto [line, want] : {std::pair{2, bytes({206, 215, 186})}, std::pair{1, bytes({216, 197, 179})}}) {
        Seeded fp;
        fp.seed(5, 10, 205);
        fp.seed(6, 10, 196);
        int row = 5, col = 10, length = 3;
        doorkit::DrawLine(fp.door, row, col, length, "V", 0, line, 7, 0);
        std::string sent;
        for (int k = 0; k < 3; ++k) sent += grey(5 + k, 10, want.substr(static_cast<std::size_t>(k), 1));
        EXPECT_EQ(Escaped(fp.line.sent()), Escaped(sent + kBack)) << line;
    }
    // An end piece replaces a crossing.
    Seeded fp;
    fp.seed(5, 10, 186);
    int row = 5, col = 10, length = 2;
    doorkit::DrawLine(fp.door, row, col, length, "H", 2, 2, 7, 0);
    EXPECT_EQ(Escaped(fp.line.sent()), Escaped(grey(5, 10, bytes({204, 185})) + kBack));
}

TEST(DrawLine, ClampsTheCallersVariables) {
    struct Case {
        const char* dir;
        int row, col, length;        // in
        int wantRow, wantCol, wantLength;
        std::string firstPrint;      // what is printed first
    } cases[] = {
        {"H", 5, 10, 1, 5, 10, 2, grey(5, 10, times(2, 196))},
        {"H", 23, 10, 3, 22, 10, 3, grey(22, 10, times(3, 196))},
        {"H", 0, 0, 3, 1, 1, 3, grey(1, 1, times(3, 196))},
        {"H", 5, 1, 100, 5, 1, 79, grey(5, 1, times(79, 196))},
        {"H", 5, 79, 5, 5, 79, 1, grey(5, 79, times(1, 196))},
        {"H", 5, 85, 5, 5, 80, 0, grey(5, 80, "")},
        {"V", 20, 3, 10, 20, 3, 3, grey(20, 3, times(1, 179))},
        {"V", 30, 3, 5, 22, 3, 1, grey(22, 3, times(1, 179))},
        {"V", -5, 90, -7, 1, 80, 2, grey(1, 80, times(1, 179))},
    };
    for (const auto& c : cases) {
        Seeded fp;
        int row = c.row, col = c.col, length = c.length;
        doorkit::DrawLine(fp.door, row, col, length, c.dir, 0, 1, 7, 0);
        EXPECT_EQ(row, c.wantRow) << c.dir << c.row << "," << c.col;
        EXPECT_EQ(col, c.wantCol) << c.dir << c.row << "," << c.col;
        EXPECT_EQ(length, c.wantLength) << c.dir << c.row << "," << c.col;
        const std::string sent = fp.line.sent();
        EXPECT_EQ(Escaped(sent.substr(0, c.firstPrint.size())), Escaped(c.firstPrint));
        EXPECT_TRUE(sent.ends_with(kBack)) << Escaped(sent);
    }
    // A vertical line from row 20 with length 10 stops at row 22.
    Seeded fp;
    int row = 20, col = 3, length = 10;
    doorkit::DrawLine(fp.door, row, col, length, "V", 0, 1, 7, 0);
    EXPECT_EQ(Escaped(fp.line.sent()),
              Escaped(grey(20, 3, "\xb3") + grey(21, 3, "\xb3") + grey(22, 3, "\xb3") + kBack));
}

TEST(DrawLine, InvalidDirectionPrintsTheMessageOnly) {
    for (const char* dir : {"X", "", "HV", "horizontal"}) {
        Seeded fp;
        int row = 5, col = 10, length = 4;
        doorkit::DrawLine(fp.door, row, col, length, dir, 0, 1, 7, 0);
        EXPECT_EQ(Escaped(fp.line.sent()),
                  Escaped("\r\n" + at(4, 15) + "\x1b[1;31;40m\x1b[5;31;40m" +
                          "Invalid Direction! Must be H or V string variable." + E0 + "\r\n" + kBack))
            << dir;
        EXPECT_EQ(fp.door.con.CursorRow, 3);
        EXPECT_EQ(fp.door.con.CursorCol, 4);
    }
}

TEST(DrawBox, FrameStylesTitlesAndFill) {
    // A box of rows 2-4, columns 3-12: inner width 8, so a title of at most 4.
    auto frame = [](int tl, int tr, int bl, int br, int v, int h) {
        return grey(2, 3, bytes({tl}) + times(8, h) + bytes({tr})) + grey(3, 3, bytes({v})) + grey(3, 12, bytes({v})) +
               grey(4, 3, bytes({bl}) + times(8, h) + bytes({br}));
    };
    struct Case {
        const char* name;
        int style;
        std::string title, titleAfter;
        std::string sent;
        int fillFg = 0, fillBg = 0;
    } cases[] = {
        {"single", 1, "", "", frame(218, 191, 192, 217, 179, 196)},
        {"double", 2, "", "", frame(201, 187, 200, 188, 186, 205)},
        {"double sides", 3, "", "", frame(214, 183, 211, 189, 186, 196)},
        {"double top", 4, "", "", frame(213, 184, 212, 190, 179, 205)},
        {"other style", 9, "", "", frame(32, 32, 32, 32, 32, 32)},
        {"title", 1, "Four", "Four",
         grey(2, 3, bytes({218, 180})) + at(2, 5) + "\x1b[1;31;40m Four " + E0 + grey(2, 11, bytes({195, 191})) +
             grey(3, 3, "\xb3") + grey(3, 12, "\xb3") + grey(4, 3, bytes({192}) + times(8, 196) + bytes({217}))},
        {"odd title", 2, "Hi!", "Hi!",
         grey(2, 3, bytes({201, 181})) + at(2, 5) + "\x1b[1;31;40m Hi! " + E0 + grey(2, 10, bytes({198, 205, 187})) +
             grey(3, 3, "\xba") + grey(3, 12, "\xba") + grey(4, 3, bytes({200}) + times(8, 205) + bytes({188}))},
        {"even title", 1, "Hi", "Hi",
         grey(2, 3, bytes({218, 196, 180})) + at(2, 6) + "\x1b[1;31;40m Hi " + E0 + grey(2, 10, bytes({195, 196, 191})) +
             grey(3, 3, "\xb3") + grey(3, 12, "\xb3") + grey(4, 3, bytes({192}) + times(8, 196) + bytes({217}))},
        {"title too long", 1, "Fives", "", frame(218, 191, 192, 217, 179, 196)},
        {"filled", 1, "", "",
         grey(2, 3, bytes({218}) + times(8, 196) + bytes({191})) + grey(3, 3, "\xb3") + at(3, 4) + DarkGrey +
             times(8, 176) + E0 + grey(3, 12, "\xb3") + grey(4, 3, bytes({192}) + times(8, 196) + bytes({217})),
         8, 0},
    };
    for (const auto& c : cases) {
        Seeded fp;
        std::string title = c.title;
        doorkit::DrawBox(fp.door,
                         {.top = 2, .left = 3, .bottom = 4, .right = 12, .style = c.style, .frameFg = 7, .frameBg = 0,
                          .fillFg = c.fillFg, .fillBg = c.fillBg, .fillChar = 176, .titleFg = 12},
                         title);
        EXPECT_EQ(Escaped(fp.line.sent()), Escaped(c.sent)) << c.name;
        EXPECT_EQ(title, c.titleAfter) << c.name;
        // A filled box leaves the local screen's colour at the fill colours.
        EXPECT_EQ(fp.door.screen.attribute(), c.fillFg != 0 ? 0x08 : 0x0F) << c.name;
    }
}

TEST(DrawBox, ShadowDarkensWhatIsThere) {
    // The right-hand run of row 3 finds a bright white 'a' and a light blue
    // 'b': printed again in the last cell's dark form (blue) on the shadow
    // colour. Blank grey cells give dark grey.
    const std::string box = grey(2, 3, bytes({218}) + times(8, 196) + bytes({191})) + grey(3, 3, "\xb3") +
                            grey(3, 12, "\xb3");
    const std::string bottom = grey(4, 3, bytes({192}) + times(8, 196) + bytes({217}));
    for (int shadow : {0, 6}) {
        Seeded fp;
        fp.seed(3, 13, 'a', 0x0F);
        fp.seed(3, 14, 'b', 0x09);
        doorkit::DrawBox(fp.door, {.top = 2, .left = 3, .bottom = 4, .right = 12, .shadow = shadow});
        const std::string bg = shadow == 0 ? "40m" : "43m";
        EXPECT_EQ(Escaped(fp.line.sent()),
                  Escaped(box + at(3, 13) + "\x1b[0;34;" + bg + "ab" + E0 + bottom + at(4, 13) + "\x1b[1;30;" + bg +
                          "  " + E0 + at(5, 5) + "\x1b[1;30;" + bg + times(10, ' ') + E0));
    }
    for (int none : {8, -1}) {
        Seeded fp;
        doorkit::DrawBox(fp.door, {.top = 2, .left = 3, .bottom = 4, .right = 12, .shadow = none});
        EXPECT_EQ(Escaped(fp.line.sent()), Escaped(box + bottom)) << none;
    }
    // A box down to row 23: the shadow row below it would belong to the status
    // line, so it is left out rather than printed over the box's bottom.
    Seeded fp;
    doorkit::DrawBox(fp.door, {.top = 20, .left = 3, .bottom = 23, .right = 12, .shadow = 0});
    EXPECT_EQ(fp.line.sent().find(at(23, 5)), std::string::npos) << Escaped(fp.line.sent());
    EXPECT_NE(fp.line.sent().find(at(23, 13)), std::string::npos);
}

TEST(DrawBox, ImpossibleBoxesAreRuntimeErrors) {
    Seeded fp;
    EXPECT_THROW(doorkit::DrawBox(fp.door, {.top = 2, .left = 10, .bottom = 4, .right = 9}), doorkit::RuntimeError);
    EXPECT_THROW(doorkit::DrawBox(fp.door, {.top = 2, .left = 3, .bottom = 4, .right = 12, .fillFg = 1, .fillChar = 300}),
                 doorkit::RuntimeError);
    // The narrowest box: corners only, no room for any title.
    std::string title = "x";
    doorkit::DrawBox(fp.door, {.top = 2, .left = 3, .bottom = 3, .right = 4}, title);
    EXPECT_EQ(title, "");
}

TEST(SaveScreen, CellsAsDisplayWords) {
    FakePlatform fp;
    fp.door.screen.setCell(1, 1, {'A', 0x1E});
    fp.door.screen.setCell(2, 1, {'B', 0x07});
    fp.door.screen.setCell(25, 80, {0xDB, 0x8C});  // blinking light red
    doorkit::ScreenSave buf{};
    doorkit::SaveScreen(fp.door, buf, 0, 1);
    EXPECT_EQ(buf[0], 0x1E41);
    EXPECT_EQ(buf[1], 0x0720);
    EXPECT_EQ(buf[80], 0x0742);
    EXPECT_EQ(buf[1999], static_cast<std::int16_t>(0x8CDB));
    EXPECT_LT(buf[1999], 0);
}
