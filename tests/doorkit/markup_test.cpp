// PrintMarkup byte for byte on the caller's line, and the cursor state it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "doorkit/markup.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::Escaped;
using galeview::testing::FakePlatform;

namespace {

// Colour sequences as the caller receives them.
const std::string E0 = "\x1b[0m";
const std::string Grey = "\x1b[0;37;40m";     // 7 on 0
const std::string Yellow = "\x1b[1;33;40m";   // 14 on 0
const std::string Brown = "\x1b[0;33;40m";    // 6 on 0
const std::string White = "\x1b[1;37;40m";    // 15 on 0
const std::string LightRed = "\x1b[1;31;40m"; // 12 on 0
const std::string Menu = "[{A{] View City Co-Ordinates";

struct Case {
    const char* name;
    std::string text;
    doorkit::MarkupArgs args;
    std::string sent;  // what the caller receives
    int row, col;      // cursor state afterwards
    std::function<void(doorkit::Door&)> setup = {};
};

}  // namespace

TEST(PrintMarkup, BytesAndCursor) {
    const doorkit::MarkupArgs grey{.fg = 7, .row = 7, .col = 26};
    const std::string menuColoured = Grey + "[" + E0 + Yellow + "A" + E0 + Grey + "] View City Co-Ordinates";
    const Case cases[] = {
        {"menu line", Menu, grey, "\x1b[7;26f" + menuColoured + E0, 7, 52},
        {"menu line without ANSI", Menu, grey, "[A] View City Co-Ordinates", 7, 52,
         [](doorkit::Door& d) { d.session.AnsiOn = 0; }},
        {"menu line without colour", Menu, grey, "\x1b[7;26f[A] View City Co-Ordinates" + E0, 7, 52,
         [](doorkit::Door& d) { d.session.ColourOn = 0; }},
        {"dim", "*{A{", grey, "\x1b[7;26f" + Grey + E0 + Brown + "A" + E0 + Grey + E0, 7, 27},
        {"blink bright", "%{A{", grey,
         "\x1b[7;26f" + Grey + E0 + Yellow + "\x1b[5;33;40m" + "A" + E0 + Grey + E0, 7, 27},
        {"dim blink", "%*{A{", grey, "\x1b[7;26f" + Grey + E0 + "\x1b[5;33;40mA" + E0 + Grey + E0, 7, 27},
        {"blink dim", "x*%{A{y", grey, "\x1b[7;26f" + Grey + "x" + E0 + "\x1b[5;33;40mA" + E0 + Grey + "y" + E0, 7, 29},
        {"every marker", "@a@^b^|c|}d}~e~`f`", {.fg = 7, .row = 1, .col = 1},
         "\x1b[1;1f" + Grey + E0 + "\x1b[1;36;40ma" + E0 + Grey + E0 + LightRed + "b" + E0 + Grey + E0 +
             "\x1b[1;35;40mc" + E0 + Grey + E0 + White + "d" + E0 + Grey + E0 + "\x1b[1;34;40me" + E0 + Grey + E0 +
             "\x1b[1;32;40mf" + E0 + Grey + E0,
         1, 7},
        // The inner pair is coloured too; its end returns to the base colour.
        {"nested", "{a^b^c{", grey,
         "\x1b[7;26f" + Grey + E0 + Yellow + "a" + E0 + LightRed + "b" + E0 + Grey + "c" + E0 + Grey + E0, 7, 29},
        // A pair of one marker spanning another's: the sequences between go along.
        {"crossed", "{a^b{c^", grey,
         "\x1b[7;26f" + Grey + E0 + Yellow + "a" + E0 + LightRed + "b" + E0 + Grey + "c" + E0 + Grey + E0, 7, 29},
        {"lone marker", "50^ off", grey, "\x1b[7;26f" + Grey + "50^ off" + E0, 7, 33},
        {"markers odd", "{a{b{", grey, "\x1b[7;26f" + Grey + E0 + Yellow + "a" + E0 + Grey + "b{" + E0, 7, 29},
        {"markup 0", Menu, {.fg = 7, .row = 7, .col = 26, .markup = 0}, "\x1b[7;26f" + Grey + Menu + E0, 7, 54},
        {"markup off", "{A{", grey, "\x1b[7;26f" + Grey + "{A{" + E0, 7, 29,
         [](doorkit::Door& d) { d.con.MarkupOff = 1; }},
        {"modifier not before a marker", "5*3%", grey, "\x1b[7;26f" + Grey + "5*3%" + E0, 7, 30},
        {"blink bright base", "{A{b", {.fg = 14, .blink = 1, .row = 2, .col = 3},
         "\x1b[2;3f" + Yellow + "\x1b[5;33;40m" + E0 + Yellow + "A" + E0 + Yellow + "\x1b[5;33;40mb" + E0, 2, 5},
        {"blink dark base", "hi", {.fg = 3, .bg = 1, .blink = 1, .row = 2, .col = 3}, "\x1b[2;3f\x1b[5;36;44mhi" + E0,
         2, 5},
        {"bell", "hi", {.fg = 7, .bell = 1, .row = 2, .col = 3}, "\x1b[2;3f" + Grey + "hi" + E0 + "\x07", 2, 5},
        {"bell without ANSI", "hi", {.fg = 7, .bell = 1}, "hi\x07", 5, 12,
         [](doorkit::Door& d) { d.session.AnsiOn = 0; }},
        {"newline", "hi", {.fg = 7, .row = 2, .col = 3, .newline = 1}, "\x1b[2;3f" + Grey + "hi" + E0 + "\r\n", 3, 1},
        {"continue at cursor", "", {.fg = 0}, "\x1b[5;10f\x1b[0;30;40m" + E0, 5, 10},
        {"row 30", "x", {.fg = 7, .row = 30, .col = 2}, "\x1b[23;2f" + Grey + "x" + E0, 23, 3},
        {"column 85 kept", "xyz", {.fg = 7}, "\x1b[5;80f" + Grey + "xyz" + E0, 5, 80,
         [](doorkit::Door& d) { d.con.CursorCol = 85; }},
        {"negative position", "x", {.fg = 7, .row = -4, .col = -9}, "\x1b[1;1f" + Grey + "x" + E0, 1, 2},
        {"centred 10", "0123456789", {.fg = 7, .row = 3, .col = 70, .centre = 1}, "\x1b[3;35f" + Grey + "0123456789" + E0,
         3, 45},
        {"centred 79", std::string(79, 'a'), {.fg = 7, .row = 3, .centre = 1}, "\x1b[3;1f" + Grey + std::string(79, 'a') + E0,
         3, 80},
        {"centred 80", std::string(80, 'a'), {.fg = 7, .row = 3, .centre = 1}, "\x1b[3;1f" + Grey + std::string(80, 'a') + E0,
         3, 80},
        {"centred 81 not moved", std::string(81, 'a'), {.fg = 7, .row = 3, .col = 4, .centre = 1},
         "\x1b[3;4f" + Grey + std::string(81, 'a') + E0, 3, 80},
        // The plain length counts: 11 characters shown, so (80 - 11) / 2.
        {"centred markup", "{A{ 123456789", {.fg = 7, .row = 3, .centre = 1},
         "\x1b[3;34f" + Grey + E0 + Yellow + "A" + E0 + Grey + " 123456789" + E0, 3, 45},
        {"upper case", "ab{c{", {.fg = 7, .row = 1, .col = 1, .caseChange = 1},
         "\x1b[1;1f" + Grey + "AB" + E0 + Yellow + "C" + E0 + Grey + E0, 1, 4},
        {"nothing to a local session", "hi", grey, "", 7, 28, [](doorkit::Door& d) { d.session.LocalMode = 1; }},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        fp.door.con.CursorRow = 5;
        fp.door.con.CursorCol = 10;
        if (c.setup) c.setup(fp.door);
        std::string text = c.text;
        doorkit::PrintMarkup(fp.door, text, c.args);
        EXPECT_EQ(Escaped(fp.line.sent()), Escaped(c.sent)) << c.name;
        EXPECT_EQ(fp.door.con.CursorRow, c.row) << c.name;
        EXPECT_EQ(fp.door.con.CursorCol, c.col) << c.name;
        EXPECT_EQ(fp.door.con.MarkupOff, 0) << c.name;
    }
}

TEST(PrintMarkup, CaseChangeIsWrittenBack) {
    FakePlatform fp;
    std::string text = "MiXeD {X{";
    doorkit::PrintMarkup(fp.door, text, {.fg = 7, .row = 1, .col = 1, .caseChange = -1});
    EXPECT_EQ(text, "mixed {x{");
    fp.line.takeSent();
    doorkit::PrintMarkup(fp.door, text, {.fg = 7, .row = 1, .col = 1});
    EXPECT_EQ(Escaped(fp.line.takeSent()), Escaped("\x1b[1;1f" + Grey + "mixed " + E0 + Yellow + "x" + E0 + Grey + E0));

    // Only ASCII letters change; code page 437 letters stay as they are.
    std::string cp437 = "\x80\x87z";
    doorkit::PrintMarkup(fp.door, cp437, {.caseChange = 1});
    EXPECT_EQ(cp437, "\x80\x87Z");
}

TEST(PrintMarkup, ModifiersLeaveThePlainForm) {
    // What the caller without ANSI sees, and so how far the cursor moves.
    struct { const char* text; const char* plain; } cases[] = {
        {"*{A{", "A"},  {"%{A{", "A"},   {"%*{A{", "A"},  {"*%{A{", "A"},   {"**{A{", "*A"},
        {"%*%{A{", "%A"}, {"*", "*"},    {"{*", "{*"},    {"*{", ""},     {"a*b%c", "a*b%c"},
        {"{}{}", ""},   {"{{{", "{"},    {"}{}{", ""},    {"", ""},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        fp.door.session.AnsiOn = 0;
        doorkit::PrintMarkup(fp.door, std::string_view{c.text}, {.row = 1, .col = 1});
        EXPECT_EQ(fp.line.sent(), c.plain) << c.text;
        EXPECT_EQ(fp.door.con.CursorCol, 1 + static_cast<int>(std::string_view{c.plain}.size())) << c.text;
    }
}

TEST(PrintMarkup, HostileTextsStayBounded) {
    // Markers only, modifiers everywhere, every byte value, and long texts:
    // each finishes, the cursor stays on the screen, and no paired marker
    // survives in the plain form.
    std::string allBytes;
    for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
    std::string pattern;
    for (int i = 0; i < 20000; ++i) pattern += "{^%*|@}~`*%x"[i % 12];
    const std::string texts[] = {
        std::string(255, '{'), std::string(256, '^'), std::string(1000, '*') + "{", "%*%*%*", "{*%", allBytes,
        std::string(100000, '{'), pattern,
    };
    for (const auto& t : texts) {
        FakePlatform fp;
        doorkit::PrintMarkup(fp.door, t, {.fg = 14, .blink = 1, .row = 99, .col = 99, .centre = 1});
        EXPECT_GE(fp.door.con.CursorCol, 1);
        EXPECT_LE(fp.door.con.CursorCol, 80);
        EXPECT_EQ(fp.door.con.CursorRow, 23);
        const auto forms = doorkit::RenderMarkup(fp.door, t, {.fg = 14, .blink = 1}, false);
        for (char m : std::string_view{"@^|{}~`"})
            EXPECT_LE(std::count(forms.plain.begin(), forms.plain.end(), m), 1) << "marker " << m;
    }
    // Even an escape character that is itself a marker cannot keep the colouring going.
    {
        FakePlatform odd;
        odd.door.con.EscChar = "{";
        doorkit::PrintMarkup(odd.door, std::string_view{"{a{ ^b^"}, {});
        EXPECT_LE(odd.door.con.CursorCol, 80);
    }
    // 255 braces: 127 empty pairs and one lone brace.
    FakePlatform fp;
    fp.door.session.AnsiOn = 0;
    doorkit::PrintMarkup(fp.door, std::string(255, '{'), {});
    EXPECT_EQ(fp.line.sent(), "{");
}
