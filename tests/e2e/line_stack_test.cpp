// The caller's line as today's BBS packages hand it over: a telnet client on
// a loopback port the door connects back to, and a UTF-8 terminal. Both runs
// type the worked example of storm tracking and read the caller's screen
// through an independent terminal emulator.
#include <gtest/gtest.h>

#include <csignal>

#include "screen/cp437.h"
#include "support/binary_runner.h"
#include "support/caller_steps.h"
#include "support/door_dir.h"

using namespace galeview::testing;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {


// Telnet bytes the caller's client may send at any moment.
constexpr const char* kIacNop = "\xff\xf1";
constexpr const char* kIacIac = "\xff\xff";  // a data byte 255
constexpr const char* kWindowSize = "\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0";  // 9 bytes, NULs inside
constexpr const char* kDoTtype = "\xff\xfd\x18";
constexpr const char* kWillNaws = "\xff\xfb\x1f";
constexpr int kWill = 251, kWont = 252, kDo = 253, kDont = 254;
constexpr int kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31;

bool contains(const std::vector<TelnetCaller::Negotiation>& seen, int command, int option) {
    return std::find(seen.begin(), seen.end(), TelnetCaller::Negotiation{command, option}) != seen.end();
}

// Types the worked example's answers up to the alert screen; each answer
// once its question is on the screen. `raw` sends an answer's bytes as they
// are (telnet traffic in them); `tail` ends each answer.
void typeWorkedExample(BinaryRunner& door, const std::vector<std::string>& answers) {
    const char* questions[] = {"What is YOUR Longitude", "What is YOUR Latitude", "What is the STORM Longitude",
                               "What is the STORM Latitude", "What is the NAME or DESIGNATION",
                               "What is the Wind Speed", "Select the direction the Storm is Travelling"};
    ASSERT_NO_FATAL_FAILURE(StartTypedEntry(door));
    for (std::size_t i = 0; i < answers.size(); ++i) {
        ASSERT_TRUE(door.waitForScreen(questions[i])) << door.terminal().dump();
        door.writeRaw(answers[i]);
    }
    ASSERT_TRUE(door.waitForScreen(questions[answers.size()])) << door.terminal().dump();
    door.write("12");
    ASSERT_TRUE(door.readUntil([&](std::string_view) {
        return door.screenShows("South Of East") && door.screenShows("GREEN");
    })) << door.terminal().dump();
}

}  // namespace

TEST(LineStack, TelnetCallerByConnectBack) {
    DoorDir dir("telnet");
    dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");
    dir.configure("DOOR.SYS");
    // A byte 255 in what the door sends: the opening screen begins with one.
    dir.write("openg.ans", "<\xff>" + dir.read("openg.ans"));
    const std::string before = dir.read("DOOR.SYS");

    RunOptions o;
    o.args = {"--telnet", "door.cfg"};
    o.workDir = dir.str();
    o.line = RunOptions::Line::ConnectBack;
    o.telnet = true;
    o.env = {{"TERM", "xterm"}};
    BinaryRunner door(o);
    const auto& t = door.terminal();
    ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << t.dump();

    // Talking first, the door offered its options, and the client agreed.
    const auto& seen = door.telnet()->negotiations();
    EXPECT_EQ(seen.size(), 4u);
    for (auto [command, option] : {std::pair{kWill, kEcho}, {kWill, kSga}, {kWill, kBinary}, {kDo, kBinary}})
        EXPECT_TRUE(contains(seen, command, option)) << command << " " << option;
    EXPECT_TRUE(door.telnet()->doorWill(kEcho));
    EXPECT_TRUE(door.telnet()->callerWill(kBinary));
    // The 255 went out doubled and reached the caller as one.
    EXPECT_NE(door.wire().find("<\xff\xff>"), std::string::npos);
    EXPECT_NE(door.output().find("<\xff>"), std::string::npos);

    // Enter as telnet clients send it: CR NUL, then CR LF; each is one Enter.
    ASSERT_NO_FATAL_FAILURE(ReachMenuOverTelnet(door));
    EXPECT_EQ(seen.size(), 4u);  // agreement ended the negotiation: nothing more was said

    // A command inside a cursor key: the key still moves the menu's bar.
    door.writeRaw("\x1b["s + kIacNop + "B");
    ASSERT_TRUE(door.readUntil([&](std::string_view) { return t.cell(8, 26).bg == 4; }, 5s)) << t.dump();
    door.writeRaw("\x1b"s + kIacNop + "[A");
    ASSERT_TRUE(door.readUntil([&](std::string_view) { return t.cell(7, 26).bg == 4; }, 5s)) << t.dump();

    // Telnet traffic inside the answers, and a typed 255: none of it may
    // reach an answer, or the alert screen's figures (and the questions
    // that follow) would differ from the worked example.
    const std::string windowSize(kWindowSize, 9);
    typeWorkedExample(door, {"8"s + kIacNop + "5." + windowSize + "60" + kDoTtype + "\r",
                             "34"s + kIacIac + ".54" + kWillNaws + "\r\0"s, "80.00\r"s + kIacNop,
                             "25" + windowSize + ".00\r", "Andrew\r", "7" + std::string(kIacNop) + "5\r"});
    EXPECT_EQ(t.rowText(8).substr(50, 6), "Andrew") << t.dump();
    EXPECT_EQ(t.rowText(12).substr(50, 9), " 743.7716");
    EXPECT_EQ(t.rowText(8).substr(3, 9), " 61.55849");
    EXPECT_TRUE(contains(seen, kWont, kTtype));
    EXPECT_TRUE(contains(seen, kDont, kNaws));

    // The caller hangs up: carrier loss, an orderly end, the drop file
    // written back (whole: these few seconds changed none of its fields).
    door.hangUp();
    const auto status = door.waitExit(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(dir.read("DOOR.SYS"), before);
}

// Subnegotiations far longer than the telnet library holds: a terminal type
// of 20,000 "i" (item I would send the caller back to the BBS) and 0.53 MB
// of window sizes full of "[" and "]" (each a move of the menu's bar). None
// of it is read as keys: the session stays at the menu, sends nothing for
// it, and the next real key is read as typed.
TEST(LineStack, OverlongSubnegotiationsAreNotKeys) {
    DoorDir dir("telnet-long-sb");
    dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");
    dir.configure("DOOR.SYS");
    RunOptions o;
    o.args = {"--telnet", "door.cfg"};
    o.workDir = dir.str();
    o.line = RunOptions::Line::ConnectBack;
    o.telnet = true;
    BinaryRunner door(o);
    const auto& t = door.terminal();
    ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << t.dump();
    ASSERT_NO_FATAL_FAILURE(ReachMenuOverTelnet(door));

    struct Flood {
        const char* name;
        std::string bytes;
        int barRow;  // where the one real "]" after it puts the bar
    };
    std::string sizes;
    while (sizes.size() < 530000) sizes += "\x00\x50\x00\x18[]"s;
    const Flood floods[] = {
        {"terminal type", "\xff\xfa\x18\x00"s + std::string(20000, 'i') + "\xff\xf0", 8},
        {"window sizes", "\xff\xfa\x1f"s + sizes + "\xff\xf0", 9},
    };
    for (const Flood& f : floods) {
        SCOPED_TRACE(f.name);
        const std::size_t before = door.output().size();
        door.writeRaw(f.bytes);
        door.write("]");
        ASSERT_TRUE(door.readUntil([&](std::string_view) { return t.cell(f.barRow, 26).bg == 4; }, 10s)) << t.dump();
        door.readFor(300ms);
        ASSERT_TRUE(door.running());
        // The bar's one move is all that was sent: a few hundred bytes.
        EXPECT_LT(door.output().size() - before, 2000u);
        EXPECT_EQ(t.cell(f.barRow - 1, 26).bg, 0) << t.dump();
    }
    door.write("i");
    const auto status = door.waitExit(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

TEST(LineStack, Utf8CallerSeesTheStormAndTheBoxes) {
    DoorDir dir("utf8");
    dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");
    dir.configure("DOOR.SYS");
    RunOptions o;
    o.args = {"--line", "stdio", "--charset", "utf8", "door.cfg"};
    o.workDir = dir.str();
    o.utf8Terminal = true;
    BinaryRunner door(o);
    const auto& t = door.terminal();
    ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << t.dump();
    door.write("\r");
    ASSERT_TRUE(door.waitForScreen("DISCLAIMER -  PLEASE READ!")) << t.dump();
    ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << t.dump();
    door.write("\r");
    ASSERT_TRUE(door.waitForScreen(kMenuPrompt)) << t.dump();

    // The menu's frame in the box-drawing characters, not raw PC bytes.
    EXPECT_EQ(t.glyph(4, 23), U'\u2554') << t.dump();  // ╔
    std::u32string frame;
    for (int col = 24; col < 30; ++col) frame += t.glyph(4, col);
    EXPECT_EQ(frame, std::u32string(6, U'\u2550'));  // ═
    // Nothing on the wire is a byte of the PC's upper half on its own: all
    // of it is UTF-8.
    for (std::size_t i = 0; i < door.output().size(); ++i) {
        const auto b = static_cast<unsigned char>(door.output()[i]);
        if (b >= 0x80 && (b & 0xC0) != 0x80) {
            const int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
            ASSERT_NE(len, 0) << "byte " << i;
            for (int k = 1; k < len; ++k)
                ASSERT_EQ(static_cast<unsigned char>(door.output()[i + k]) & 0xC0, 0x80) << "byte " << i + k;
        }
    }

    typeWorkedExample(door, {"85.60\r", "34.54\r", "80.00\r", "25.00\r", "Andrew\r", "75\r"});
    door.write("2");
    // The storm's symbol (a hurricane: §) at its cell and along its track.
    ASSERT_TRUE(door.readUntil([&](std::string_view) { return t.glyph(16, 21) == U'\u00a7' && t.glyph(21, 11) != U' '; },
                               15s))
        << t.dump();
    for (auto [row, col] : {std::pair{17, 19}, {18, 17}, {19, 15}, {20, 13}, {21, 11}})
        EXPECT_EQ(t.glyph(row, col), U'\u00a7') << row << "," << col << "\n" << t.dump();
    door.kill(SIGTERM);
}

// One entry for callers of both kinds: with --charset auto the door tries
// the caller's terminal at start, and a UTF-8 terminal and a terminal of
// code page 437 each see the menu's frame and the storm's symbols right.
TEST(LineStack, AutoCharsetServesUtf8AndCp437Terminals) {
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "UTF-8 terminal" : "CP437 terminal");
        DoorDir dir(utf8 ? "auto-utf8" : "auto-cp437");
        dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");
        dir.configure("DOOR.SYS");
        RunOptions o;
        o.args = {"--line", "stdio", "--charset", "auto", "door.cfg"};
        o.workDir = dir.str();
        o.utf8Terminal = utf8;
        BinaryRunner door(o);
        const auto& t = door.terminal();
        ReachMenu(door);
        EXPECT_EQ(door.cursorQueries(), 1);  // the probe's answer tells the ANSI detection too
        EXPECT_EQ(t.glyph(4, 23), U'\u2554') << t.dump();  // ╔
        EXPECT_EQ(t.glyph(4, 24), U'\u2550') << t.dump();  // ═
        // The PC's frame byte goes out as it is only to the CP437 terminal.
        EXPECT_EQ(door.output().find("\xc9\xcd") != std::string::npos, !utf8);
        EXPECT_EQ(door.output().find("\u2554\u2550") != std::string::npos, utf8);
        // The UTF-8 terminal gets UTF-8 from the first byte on: what the door
        // had drawn before the probe (the mark before "Detecting Graphics..")
        // waited for the probe's answer.
        if (utf8) {
            EXPECT_EQ(door.output().find("\xfe"), std::string::npos);
            EXPECT_NE(door.output().find("\u25a0Detecting Graphics.."), std::string::npos);
        }

        typeWorkedExample(door, {"85.60\r", "34.54\r", "80.00\r", "25.00\r", "Andrew\r", "75\r"});
        door.write("2");
        ASSERT_TRUE(door.readUntil(
            [&](std::string_view) { return t.glyph(16, 21) == U'\u00a7' && t.glyph(21, 11) != U' '; }, 15s))
            << t.dump();
        for (auto [row, col] : {std::pair{17, 19}, {18, 17}, {19, 15}, {20, 13}, {21, 11}})
            EXPECT_EQ(t.glyph(row, col), U'\u00a7') << row << "," << col << "\n" << t.dump();
        door.kill(SIGTERM);
    }
}
