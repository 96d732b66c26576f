// AnsiColour, ClearScreen, NewLines and ClearToEol, byte for byte on the caller's line.
#include <gtest/gtest.h>

#include "doorkit/output.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::Escaped;
using galeview::testing::FakePlatform;

TEST(AnsiColour, TableAndFallbacks) {
    struct Case { int fg, bg, colourOn; const char* fgSeq; const char* bgSeq; } cases[] = {
        {14, 1, -1, "\x1b[1;33;", "44m"},
        {0, 0, -1, "\x1b[0;30;", "40m"},
        {7, 7, -1, "\x1b[0;37;", "47m"},
        {8, 3, -1, "\x1b[1;30;", "46m"},
        {15, 0, -1, "\x1b[1;37;", "40m"},
        {99, 0, -1, "\x1b[1;37;", "40m"},
        {-1, 8, -1, "\x1b[1;37;", "40m"},
        {3, -2, -1, "\x1b[0;36;", "40m"},
        {12, 4, 0, "\x1b[1;37;", "40m"},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        fp.door.session.ColourOn = static_cast<std::int16_t>(c.colourOn);
        std::string f, b;
        doorkit::AnsiColour(fp.door, c.fg, c.bg, f, b);
        EXPECT_EQ(f, c.fgSeq) << c.fg << " on " << c.bg;
        EXPECT_EQ(b, c.bgSeq) << c.fg << " on " << c.bg;
    }
}

TEST(ClearScreen, FoldsColourAndSendsOneStringThatHomesTheCursor) {
    struct Case { int in, folded; const char* sent; } cases[] = {
        {9, 1, "\x1b[1;37;44m\x1b[2J\x1b[H"},
        {40, 0, "\x1b[1;37;40m\x1b[2J\x1b[H"},
        {-3, -3, "\x1b[1;37;40m\x1b[2J\x1b[H"},
        {23, 7, "\x1b[1;37;47m\x1b[2J\x1b[H"},
        {26, 2, "\x1b[1;37;42m\x1b[2J\x1b[H"},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        fp.door.con.CursorRow = 9;
        fp.door.con.CursorCol = 40;
        int colour = c.in;
        doorkit::ClearScreen(fp.door, colour);
        EXPECT_EQ(colour, c.folded);
        EXPECT_EQ(Escaped(fp.line.sent()), Escaped(c.sent));
        EXPECT_EQ(fp.door.con.CursorRow, 1);
        EXPECT_EQ(fp.door.con.CursorCol, 1);
    }
}

TEST(ClearScreen, PlainFormFeedAndLocalOnlyRules) {
    FakePlatform fp;
    fp.door.session.AnsiOn = 0;
    doorkit::ClearScreen(fp.door);
    EXPECT_EQ(fp.line.sent(), "\x0c");

    FakePlatform local;
    local.door.session.LocalMode = 1;
    doorkit::ClearScreen(local.door);
    doorkit::NewLines(local.door, 2);
    doorkit::ClearToEol(local.door, 3, 1, 0);
    EXPECT_EQ(local.line.sent(), "");
}

TEST(ClearScreen, LocalDisplayOffLeavesScreenAlone) {
    FakePlatform fp;
    fp.door.session.LocalDisplay = 0;
    fp.door.screen.setCell(5, 5, {'X', 0x1e});
    doorkit::ClearScreen(fp.door);
    EXPECT_EQ(fp.door.screen.cell(5, 5).ch, 'X');
}

TEST(NewLines, CountsRowsAndExtraBreakPastRow23) {
    FakePlatform fp;
    fp.door.con.CursorCol = 17;
    doorkit::NewLines(fp.door, 0);
    doorkit::NewLines(fp.door, -2);
    EXPECT_EQ(fp.door.con.CursorCol, 17);
    EXPECT_EQ(fp.line.sent(), "");

    fp.door.con.CursorRow = 22;
    doorkit::NewLines(fp.door, 3);
    // Row 23, then two breaks past it, each with one extra CR LF.
    EXPECT_EQ(Escaped(fp.line.sent()), Escaped("\r\n\r\n\r\n\r\n\r\n"));
    EXPECT_EQ(fp.door.con.CursorRow, 23);
    EXPECT_EQ(fp.door.con.CursorCol, 1);

    FakePlatform enter;
    enter.door.in.LastKey = "\r";
    enter.door.con.CursorRow = 22;
    doorkit::NewLines(enter.door, 3);
    EXPECT_EQ(Escaped(enter.line.sent()), Escaped("\r\n\r\n\r\n"));
}

TEST(ClearToEol, OutOfRangeDoesNothing) {
    for (auto [row, col] : {std::pair{24, 1}, std::pair{5, 81}, std::pair{0, 5}, std::pair{5, 0}}) {
        FakePlatform fp;
        fp.door.con.CursorRow = 4;
        fp.door.con.CursorCol = 9;
        doorkit::ClearToEol(fp.door, row, col, 0);
        EXPECT_EQ(fp.line.sent(), "");
        EXPECT_EQ(fp.door.con.CursorRow, 4);
        EXPECT_EQ(fp.door.con.CursorCol, 9);
    }
}

TEST(ClearToEol, PositionsThenErasesOnTheCallersLine) {
    FakePlatform fp;
    doorkit::ClearToEol(fp.door, 5, 10, 1);
    EXPECT_EQ(Escaped(fp.line.sent()),
              Escaped("\x1b[5;10f\x1b[0;30;40m\x1b[0m" "\x1b[1;37;44m\x1b[0K" "\x1b[5;10f\x1b[0;30;40m\x1b[0m"));
    EXPECT_EQ(fp.door.con.CursorRow, 5);
    EXPECT_EQ(fp.door.con.CursorCol, 10);
}

TEST(ClearToEol, OnRow23TheSysopsScreenDoesNotScroll) {
    FakePlatform fp;
    fp.door.screen.setCell(1, 1, {'T', 0x07});
    fp.door.screen.setCell(23, 60, {'Z', 0x07});
    doorkit::ClearToEol(fp.door, 23, 50, 0);
    EXPECT_EQ(fp.door.screen.cell(1, 1).ch, 'T');
    EXPECT_EQ(fp.door.screen.cell(23, 60).ch, ' ');
}
