// Screen files and pauses: paging of line-mode files, block files, the
// not-found message, the 256-byte pieces of the paged stream and its
// interruption.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "doorkit/file_display.h"
#include "support/door_dir_test.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::Escaped;
using galeview::testing::FakePlatform;
namespace fs = std::filesystem;

namespace {

const std::string kPageBreak = "Press (ENTER) to Continue or (E) to Exit";
const std::string kPressEnter = std::string(27, ' ') + " Press (ENTER) to Continue ";

// Runs a test inside a fresh directory (the door's directory), with the
// screen fixtures copied in.
class InScreenDir : public galeview::testing::DoorDirTest {
protected:
    void SetUp() override {
        DoorDirTest::SetUp();
        copyFixtures("screens");
    }
    static void write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    // A plain file of n numbered lines.
    static void writeLines(const std::string& name, int n) {
        std::string s;
        for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
        write(name, s);
    }
};

// Lines shown between page breaks, read from what the caller received: each
// line-mode line ends with NUL CR LF.
std::vector<int> pages(const std::string& sent) {
    std::vector<int> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t brk = sent.find(kPageBreak, from);
        const std::string part = sent.substr(from, brk == std::string::npos ? std::string::npos : brk - from);
        int n = 0;
        for (std::size_t p = part.find(std::string("\0\r\n", 3)); p != std::string::npos;
             p = part.find(std::string("\0\r\n", 3), p + 1))
            ++n;
        out.push_back(n);
        if (brk == std::string::npos) return out;
        from = brk + kPageBreak.size();
    }
}

}  // namespace

using ShowFileTest = InScreenDir;

TEST_F(ShowFileTest, PagesOfTwentyOneLines) {
    struct Case {
        const char* name;
        int lines;
        const char* keys;
        std::vector<int> pages;  // lines before each page break, and after the last
    } cases[] = {
        {"exactly 21 lines end with a page break", 21, "\r\r", {21, 0}},
        {"50 lines", 50, "\r\r\r", {21, 21, 8}},
        {"e at the first break stops", 50, "e", {21, 0}},
        {"E works as well", 50, "E", {21, 0}},
        {"any other key goes on", 30, "x", {21, 9}},
        {"20 lines, no break", 20, "\r", {20}},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        fp.door.session.AnsiOn = 0;
        writeLines("lines.txt", c.lines);
        fp.line.type(c.keys, 1000);
        // A letter at the break answers it by itself; the closing pause's
        // Enter comes once that letter's own Enter could no longer be meant.
        if (std::string(c.keys).back() != '\r') fp.line.type("\r", 5000);
        doorkit::ShowFile(fp.door, "lines.txt", 1, 1);
        const std::string& sent = fp.line.sent();
        EXPECT_EQ(pages(sent), c.pages) << c.name;
        // The Enter pause always comes last; every line goes out as it is.
        EXPECT_EQ(sent.rfind(kPressEnter), sent.size() - kPressEnter.size()) << c.name;
        EXPECT_NE(sent.find(std::string("line 1\0\r\n", 9)), std::string::npos) << c.name;
        EXPECT_EQ(fp.door.in.SkipNewLine, 0) << c.name;
    }
}

TEST_F(ShowFileTest, ClearSequenceAloneDoesNotMakeABlock) {
    FakePlatform fp;
    fp.door.session.AnsiOn = 0;
    fp.line.type("\r", 1000);
    doorkit::ShowFile(fp.door, "clear2j.ans", 0, 1);
    EXPECT_EQ(pages(fp.line.sent()), (std::vector<int>{21, 4}));
}

TEST_F(ShowFileTest, SaveCursorOnTheLastLineMakesOneBlock) {
    FakePlatform fp;
    fp.door.session.AnsiOn = 0;
    doorkit::ShowFile(fp.door, "savelast.ans", 0, 1);
    std::string block;
    for (int i = 1; i < 30; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "\x1b[0;37mblock line %02d", i);
        block += buf;
    }
    block += "\x1b[slast line";
    // The clear, then the lines joined with nothing between them and one NUL.
    EXPECT_EQ(Escaped(fp.line.sent()), Escaped("\x0c" + block + std::string(1, '\0')));
    EXPECT_EQ(fp.door.con.CursorRow, 23);  // 30 lines: the kit's row stays on the text area
}

TEST_F(ShowFileTest, DosEndOfFileEndsTheText) {
    FakePlatform fp;
    fp.door.session.AnsiOn = 0;
    doorkit::ShowFile(fp.door, "safety.ans", 0, 0);
    EXPECT_NE(fp.line.sent().find("fixture"), std::string::npos);
    EXPECT_EQ(fp.line.sent().find("picture description"), std::string::npos);
}

TEST_F(ShowFileTest, MissingFileSaysSoAndSkipsThePause) {
    for (const char* name : {"nosuch.ans", "", "   "}) {
        for (int paged : {0, 1}) {
            FakePlatform fp;
            const auto before = fp.clock.monotonicMs();
            if (paged == 1) doorkit::ShowFilePaged(fp.door, name, 1, 1);
            else doorkit::ShowFile(fp.door, name, 1, 1);
            const std::string& sent = fp.line.sent();
            EXPECT_NE(sent.find("File not found!"), std::string::npos) << name;
            EXPECT_NE(sent.find('\x07'), std::string::npos) << name;
            EXPECT_EQ(sent.find("Press"), std::string::npos) << name;
            EXPECT_EQ(fp.clock.monotonicMs() - before, 2000) << name;
        }
    }
}

// The sysop sees the message during the wait, not only after it.
TEST_F(ShowFileTest, MissingFileIsShownLocallyBeforeTheWait) {
    for (int paged : {0, 1}) {
        FakePlatform fp;
        bool shownBeforeWait = false;
        const auto start = fp.clock.monotonicMs();
        fp.console.watch = [&](const screen::TextScreen& screen) {
            if (fp.clock.monotonicMs() != start) return;
            for (int row = 1; row <= screen::kScreenRows; ++row)
                if (screen.rowText(row).find("File not found!") != std::string::npos) shownBeforeWait = true;
        };
        if (paged == 1) doorkit::ShowFilePaged(fp.door, "nosuch.ans", 0, 0);
        else doorkit::ShowFile(fp.door, "nosuch.ans", 0, 0);
        EXPECT_TRUE(shownBeforeWait) << paged;
    }
}

TEST_F(ShowFileTest, NameIsTrimmedAndFoundInAnyCase) {
    FakePlatform fp;
    doorkit::ShowFile(fp.door, "  HURFREQ.asc ", 0, 0);
    EXPECT_NE(fp.line.sent().find(std::string("HURRICANE FREQUENCIES (PLAIN)\0\r\n", 32)), std::string::npos);
}

TEST(PressEnter, PlainPromptWaitsForEnterOnly) {
    FakePlatform fp;
    fp.door.session.AnsiOn = 0;
    fp.door.con.CursorRow = 5;
    fp.line.type("abc", 1000);
    fp.line.type("\r", 2000);
    doorkit::PressEnter(fp.door);
    // One line break, the prompt, and no line break after the Enter.
    EXPECT_EQ(Escaped(fp.line.sent()), Escaped("\r\n" + kPressEnter));
    EXPECT_EQ(fp.door.in.LastKey, "abc");
    EXPECT_EQ(fp.door.in.SkipNewLine, 0);
}

namespace {

// A line that records every send, and lets the caller's key appear after the
// door has looked for one a given number of times (once a piece).
class RecordingLine final : public line::Line {
public:
    std::vector<std::string> sends;
    int keyAfterLooks = -1;
    char key = 'q';
    int looks = 0;
    bool open(int, std::uint16_t&, int, int) override { return true; }
    void close() override {}
    void flushInput() override {}
    bool charsWaiting() override { return keyAfterLooks >= 0 && looks++ >= keyAfterLooks; }
    int readChar() override {
        if (keyAfterLooks < 0 || looks <= keyAfterLooks) return 0;
        keyAfterLooks = -1;
        return static_cast<unsigned char>(key);
    }
    void send(std::string_view bytes) override { sends.emplace_back(bytes); }
    bool carrierLost() override { return false; }
};

std::vector<std::size_t> sizes(const std::vector<std::string>& sends) {
    std::vector<std::size_t> out;
    for (const auto& s : sends) out.push_back(s.size());
    return out;
}

}  // namespace

using ShowFilePagedTest = InScreenDir;

TEST_F(ShowFilePagedTest, PiecesAndInterruption) {
    struct Case {
        const char* name;
        std::size_t fileSize;
        int interrupt;
        int keyAfterLooks;  // the caller's key shows up after the door looked this often, once a piece (-1: never)
        char key;
        const char* sysopKey;
        std::vector<std::size_t> pieces;  // the pieces read and sent before the end or the stop
        bool keyLeft = false;             // the caller's key is still waiting afterwards
    } cases[] = {
        {"256 bytes go as one piece", 256, 1, -1, 'q', "", {256}},
        {"700 bytes", 700, 1, -1, 'q', "", {256, 256, 188}},
        {"empty file", 0, 1, -1, 'q', "", {}},
        {"q stops before the next piece", 700, 1, 1, 'q', "", {256}},
        {"X stops", 700, 1, 2, 'X', "", {256, 256}},
        {"blank stops", 700, 1, 0, ' ', "", {}},
        {"other keys do not stop", 700, 1, 1, 'a', "", {256, 256, 188}},
        {"without interrupt the caller is not read", 700, 0, 0, 'q', "", {256, 256, 188}, true},
        {"a key after the last piece is left for what follows", 300, 1, 2, 'q', "", {256, 44}, true},
        {"a sysop key stops", 700, 1, -1, 'q', "k", {}},
        {"without interrupt a sysop key is ignored", 700, 0, -1, 'q', "k", {256, 256, 188}},
    };
    for (const auto& c : cases) {
        FakePlatform fp;
        RecordingLine line;
        line.keyAfterLooks = c.keyAfterLooks;
        line.key = c.key;
        doorkit::Door door{{fp.clock, fp.waiter, line, fp.console}};
        door.session = fp.door.session;
        std::string bytes;
        for (std::size_t i = 0; i < c.fileSize; ++i) bytes += static_cast<char>('A' + i % 26);
        write("Stream.ANS", bytes);
        if (*c.sysopKey != '\0') fp.console.press(c.sysopKey);
        door.con.CursorRow = 7;
        doorkit::ShowFilePaged(door, "stream.ans", 0, c.interrupt);
        door.flushRemote();
        std::size_t want = 0;
        for (auto n : c.pieces) want += n;
        // The pieces are gathered into one write to the line.
        EXPECT_EQ(sizes(line.sends), want == 0 ? std::vector<std::size_t>{} : std::vector<std::size_t>{want}) << c.name;
        std::string joined;
        for (const auto& s : line.sends) joined += s;
        EXPECT_EQ(joined, bytes.substr(0, joined.size())) << c.name;
        EXPECT_EQ(fp.console.readKey(), "") << c.name << ": the sysop's key is always taken";
        EXPECT_EQ(door.screen.windowBottom(), 23) << c.name;
        EXPECT_EQ(door.con.CursorRow, 7) << c.name;
        if (c.keyLeft) {
            EXPECT_TRUE(line.charsWaiting()) << c.name;
        }
    }
}
