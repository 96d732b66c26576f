// The real binary started as a BBS starts it: a configuration file naming a
// drop file, the caller on standard input and output (a pseudo-terminal),
// and the caller's screen read through an independent terminal emulator.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include "dropfiles/line_format.h"
#include "support/binary_runner.h"
#include "support/caller_steps.h"
#include "support/door_dir.h"
#include "support/text_util.h"

using namespace galeview::testing;
using namespace std::chrono_literals;

namespace {

bool shows(const BinaryRunner& door, std::string_view text) { return door.screenShows(text); }
bool waitFor(BinaryRunner& door, std::string_view text) { return door.waitForScreen(text); }

}  // namespace

TEST(CallerSession, DoorSysOnStdioReachesTheMenuAndWritesBack) {
    DoorDir dir("doorsys");
    dir.copyFixture("dropfiles/doorsys_full.sys", "door.sys");
    dir.configure("DOOR.SYS");  // a DOS-style name of the lower-case file
    const std::string before = dir.read("door.sys");

    BinaryRunner door(DoorRunIn(dir, {"--line", "stdio", "door.cfg"}));
    ReachMenu(door);
    EXPECT_GE(door.cursorQueries(), 1);

    const auto& t = door.terminal();
    EXPECT_EQ(t.rowText(7).substr(25, 28), "[A] View City Co-Ordinates  ") << t.dump();
    EXPECT_EQ(t.cell(7, 27).fg, 14);  // the letter in yellow
    EXPECT_EQ(t.cell(7, 26).bg, 4);   // the highlight bar on item 1
    EXPECT_EQ(t.cell(4, 23).ch, 0xC9);  // the frame's top-left corner

    door.write("]");  // item 2, then Enter runs it: the sysop's map, and back to the menu
    ASSERT_TRUE(door.readUntil([&](std::string_view) { return door.terminal().cell(8, 26).bg == 4; }, 5s))
        << t.dump();
    door.write("\r");
    ASSERT_TRUE(door.readUntil([&](std::string_view) { return !shows(door, kMenuPrompt); }, 5s)) << t.dump();
    for (int pause = 0; pause < 4 && !shows(door, kMenuPrompt); ++pause) {
        door.readUntil([&](std::string_view) { return shows(door, "Press (ENTER) to Continue") || shows(door, kMenuPrompt); },
                       5s);
        if (!shows(door, kMenuPrompt)) door.write("\r");
        door.readUntil([&](std::string_view) { return shows(door, kMenuPrompt); }, 2s);
    }
    ASSERT_TRUE(shows(door, kMenuPrompt)) << t.dump();
    EXPECT_EQ(t.cell(7, 26).bg, 4);  // the menu comes back with the bar on item 1

    door.write("[");  // from item 1 the bar wraps to item 9
    ASSERT_TRUE(door.readUntil([&](std::string_view) { return door.terminal().cell(15, 26).bg == 4; }, 5s))
        << t.dump();
    EXPECT_EQ(t.cell(7, 26).bg, 0);

    door.write("h");
    ASSERT_TRUE(waitFor(door, "Hurricanes by the month")) << t.dump();
    // Enter through its pages back to the menu, each Enter once its page's
    // prompt has been sent (an Enter typed ahead of a prompt is dropped), so
    // a slow run (a loaded machine, an emulated processor) answers every page.
    std::size_t answered = 0;
    for (int page = 0; page < 8 && !shows(door, kMenuPrompt); ++page) {
        door.readUntil([&](std::string_view) { return CountOf(door.output(), "to Continue") > answered || shows(door, kMenuPrompt); },
                       10s);
        if (shows(door, kMenuPrompt)) break;
        answered = CountOf(door.output(), "to Continue");
        door.write("\r");
    }
    door.readUntil([&](std::string_view) { return shows(door, kMenuPrompt); }, 10s);
    ASSERT_TRUE(shows(door, kMenuPrompt)) << t.dump();

    door.write("i");
    const auto status = door.waitExit(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_NE(door.output().find("Thank you for using Thornfield's Galeview"), std::string::npos);
    ExpectDoorSysWrittenBack(before, dir.read("door.sys"));
}

TEST(CallerSession, LocalSpeedInTheDropFileSendsNothingToTheLine) {
    DoorDir dir("local");
    dir.copyFixture("dropfiles/dorinfo_local.def", "DORINFO1.DEF");
    dir.configure("DORINFO1.DEF");
    BinaryRunner door(DoorRunIn(dir, {"--line", "stdio", "--sysop-terminal", "off", "door.cfg"}));
    door.readFor(1500ms);
    EXPECT_EQ(door.output(), "");
    EXPECT_EQ(door.cursorQueries(), 0);
}

// Each kind of drop file a BBS may write, with the caller on a socket (fd 3)
// and the sysop's terminal on the door's own standard input and output: the
// sysop's status line names the caller, and the caller reaches the menu.
TEST(CallerSession, DropFilesOfThreeFormatsReachTheMenu) {
    struct Case {
        const char* fixture;
        const char* as;
        const char* caller;
    } cases[] = {
        {"dropfiles/doorsys_full.sys", "DOOR.SYS", "JOHN Q CALLER"},
        {"dropfiles/dorinfo1.def", "DORINFO1.DEF", "ANN LEE"},
        {"dropfiles/pcboard.sys", "PCBOARD.SYS", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.as);
        DoorDir dir(std::string("fmt-") + c.as);
        dir.copyFixture(c.fixture, c.as);
        dir.configure(c.as);
        RunOptions o = DoorRunIn(dir, {"--line", "fd:3", "door.cfg"});
        o.line = RunOptions::Line::Socket;
        o.env = {{"TERM", "xterm"}};
        BinaryRunner door(o);
        ASSERT_TRUE(waitFor(door, "Press (ENTER) to Continue")) << door.terminal().dump();
        // The sysop's screen (drawn by the terminal library) shows the status line.
        const std::string want = c.caller ? c.caller : "Thornfield's Galeview 3.6.0";
        ASSERT_TRUE(door.readUntil([&](std::string_view) {
            return door.localOutput().find(want) != std::string::npos &&
                   door.localOutput().find("HOME=Help") != std::string::npos;
        })) << door.localOutput().size();
        door.write("\r");
        ASSERT_TRUE(waitFor(door, "DISCLAIMER -  PLEASE READ!")) << door.terminal().dump();
        door.write("\r");
        ASSERT_TRUE(waitFor(door, kMenuPrompt)) << door.terminal().dump();
        door.kill(SIGTERM);
    }
}

// The worked example of storm tracking typed by the caller: the alert
// screen's fields, then the map with the caller's X, the blinking storm
// symbol and the projected track, on the real map and alert screens.
TEST(CallerSession, TrackAHurricaneWorkedExample) {
    DoorDir dir("track");
    dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");
    dir.configure("DOOR.SYS");
    BinaryRunner door(DoorRunIn(dir, {"--line", "stdio", "door.cfg"}));
    ReachMenu(door);
    const auto& t = door.terminal();
    auto answer = [&](const std::string& keys, std::string_view next) {
        door.write(keys);
        ASSERT_TRUE(waitFor(door, next)) << "after " << keys << "\n" << t.dump();
    };
    // Each answer once its question is on the caller's screen.
    ASSERT_NO_FATAL_FAILURE(StartTypedEntry(door));
    ASSERT_TRUE(waitFor(door, "What is YOUR Longitude")) << t.dump();
    answer("85.60\r", "What is YOUR Latitude");
    answer("34.54\r", "What is the STORM Longitude");
    answer("80.00\r", "What is the STORM Latitude");
    answer("25.00\r", "What is the NAME or DESIGNATION");
    answer("Andrew\r", "What is the Wind Speed");
    answer("75\r", "Select the direction the Storm is Travelling");
    // The six fields are printed one after another: wait for the last of them.
    door.write("12");
    ASSERT_TRUE(door.readUntil([&](std::string_view) { return shows(door, "South Of East") && shows(door, "GREEN"); }))
        << t.dump();
    EXPECT_EQ(t.rowText(4).substr(50, 9), "Hurricane") << t.dump();
    EXPECT_EQ(t.rowText(8).substr(50, 6), "Andrew");
    EXPECT_EQ(t.rowText(12).substr(50, 9), " 743.7716");
    EXPECT_EQ(t.rowText(16).substr(50, 13), "South Of East");
    EXPECT_EQ(t.rowText(8).substr(3, 9), " 61.55849");
    EXPECT_EQ(t.rowText(8).substr(26, 5), "GREEN");

    door.write("2");
    // The track is drawn last: wait for its last point.
    ASSERT_TRUE(door.readUntil([&](std::string_view) { return t.cell(16, 21).ch == 21 && t.cell(21, 11).ch != ' '; }, 15s))
        << t.dump();
    EXPECT_EQ(t.cell(6, 15).ch, 'X') << t.dump();
    EXPECT_TRUE(t.cell(16, 21).blink);
    for (auto [row, col] : {std::pair{17, 19}, {18, 17}, {19, 15}, {20, 13}, {21, 11}})
        EXPECT_NE(t.cell(row, col).ch, ' ') << row << "," << col << "\n" << t.dump();
    door.kill(SIGTERM);
}

// The Enter a caller types once a prompt is on the screen always counts, how
// soon after the last answer it comes; only an Enter already sent with a
// self-completing answer, before the next prompt, is that answer's.
TEST(CallerSession, AnEnterAtAPromptCountsAndOneTypedAheadDoesNot) {
    DoorDir dir("enter");
    dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");
    dir.configure("DOOR.SYS");
    BinaryRunner door(DoorRunIn(dir, {"--line", "stdio", "door.cfg"}));
    ReachMenu(door);
    const auto& t = door.terminal();

    // H turns the page to the first of the frequencies; Enter 0.2 s after it
    // is on the screen turns the next one.
    door.write("h");
    ASSERT_TRUE(waitFor(door, "Hurricanes by the month")) << t.dump();
    ASSERT_TRUE(waitFor(door, "Press (ENTER) to Continue")) << t.dump();
    const std::string firstPage = t.dump();
    door.readFor(200ms);
    door.write("\r");
    ASSERT_TRUE(door.readUntil([&](std::string_view) { return !shows(door, "Hurricanes by the month"); }, 5s))
        << "Enter at the prompt was dropped\n" << t.dump();
    EXPECT_NE(t.dump(), firstPage);
    for (int page = 0; page < 6 && !shows(door, kMenuPrompt); ++page) {
        if (shows(door, "Press (ENTER) to Continue")) door.write("\r");
        door.readUntil([&](std::string_view) { return shows(door, kMenuPrompt); }, 2s);
    }
    ASSERT_TRUE(shows(door, kMenuPrompt)) << t.dump();

    // The wave item: "12" completes the forward speed, and the Enter sent in
    // the same write must not answer the latitude.
    door.write("g");
    for (auto [keys, next] : {std::pair{"n", "Which Pressure Unit"}, {"i", "Which Speed Unit"},
                              {"n", "Radius to Maximum WindSpeed"}, {"20\r", "Central Pressure"},
                              {"28\r", "Forward Speed of Hurricane"}}) {
        door.write(keys);
        ASSERT_TRUE(waitFor(door, next)) << "after " << keys << "\n" << t.dump();
    }
    door.write("12\r");
    ASSERT_TRUE(waitFor(door, "Latitude of Hurricane Center (DEGREES)")) << t.dump();
    door.readFor(1000ms);
    EXPECT_EQ(door.output().find("LATITUDE OF HURRICANE CENTER"), std::string::npos) << t.dump();
    door.write("25\r");
    EXPECT_TRUE(waitFor(door, "LATITUDE OF HURRICANE CENTER")) << t.dump();
    door.kill(SIGTERM);
}

// A telnet client sends every key in a packet of its own, as a person types:
// 50 to 150 ms apart, Enter as CR LF. The Enter after a self-completing answer
// ("12" of the forward speed, a unit letter) is that answer's and leaves the
// next question waiting; the Enter 200 ms after the menu's H turns the page.
TEST(CallerSession, KeysInPacketsOfTheirOwnOverTelnet) {
    DoorDir dir("per-key");
    BinaryRunner door(Door32TelnetCallerIn(dir));
    const auto& t = door.terminal();
    ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << t.dump();
    ASSERT_NO_FATAL_FAILURE(ReachMenuOverTelnet(door));

    // Each key written alone, then a pause of 50, 100 or 150 ms in turn.
    int turn = 0;
    auto type = [&](std::string_view keys) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::size_t n = keys.compare(i, 2, "\r\n") == 0 ? 2 : 1;  // CR LF goes as one key
            door.write(keys.substr(i, n));
            i += n - 1;
            door.readFor(std::chrono::milliseconds(50 + 50 * (turn++ % 3)));
        }
    };

    door.write("h");
    door.readFor(200ms);
    door.write("\r\n");
    // The first page's prompt, then the next page's (or the menu again).
    ASSERT_TRUE(door.readUntil([&](std::string_view out) { return CountOf(out, "to Continue") >= 2 || shows(door, kMenuPrompt); },
                               10s))
        << "the Enter after H was dropped\n" << t.dump();
    EXPECT_NE(door.output().find("Hurricanes by the month"), std::string::npos);
    for (int page = 0; page < 6 && !shows(door, kMenuPrompt); ++page) {
        if (shows(door, "Press (ENTER) to Continue")) door.write("\r\n");
        door.readUntil([&](std::string_view) { return shows(door, kMenuPrompt); }, 2s);
    }
    ASSERT_TRUE(shows(door, kMenuPrompt)) << t.dump();

    door.write("g");
    ASSERT_TRUE(waitFor(door, "Which Distance Unit")) << t.dump();
    for (auto [keys, next] : {std::pair{"n\r\n", "Which Pressure Unit"}, {"i\r\n", "Which Speed Unit"},
                              {"n\r\n", "Radius to Maximum WindSpeed"}, {"20\r\n", "Central Pressure"},
                              {"28\r\n", "Forward Speed of Hurricane"}}) {
        type(keys);
        ASSERT_TRUE(waitFor(door, next)) << "after " << keys << "\n" << t.dump();
    }
    type("12\r\n");
    ASSERT_TRUE(waitFor(door, "Latitude of Hurricane Center (DEGREES)")) << t.dump();
    door.readFor(1000ms);
    EXPECT_EQ(door.output().find("LATITUDE OF HURRICANE CENTER"), std::string::npos) << t.dump();
    type("25\r\n");
    EXPECT_TRUE(waitFor(door, "LATITUDE OF HURRICANE CENTER")) << t.dump();
    ASSERT_TRUE(waitFor(door, "Press (ENTER) to Continue")) << t.dump();
    door.readFor(600ms);
    door.write("\r\n");
    ASSERT_TRUE(waitFor(door, kMenuPrompt)) << t.dump();

    // Item C: the direction "12" and its Enter leave the alert screen waiting
    // for its choice, rather than answering it with the legend.
    door.write("c");
    const char* questions[] = {"What is YOUR Longitude", "What is YOUR Latitude", "What is the STORM Longitude",
                               "What is the STORM Latitude", "What is the NAME or DESIGNATION", "What is the Wind Speed",
                               "Select the direction the Storm is Travelling"};
    const char* answers[] = {"80.21\r\n", "25.78\r\n", "80.00\r\n", "25.00\r\n", "Andrew\r\n", "75\r\n"};
    for (std::size_t i = 0; i < std::size(answers); ++i) {
        ASSERT_TRUE(waitFor(door, questions[i])) << t.dump();
        type(answers[i]);
    }
    ASSERT_TRUE(waitFor(door, questions[6])) << t.dump();
    type("12\r\n");
    ASSERT_TRUE(waitFor(door, "South Of East")) << t.dump();
    door.readFor(1000ms);
    EXPECT_EQ(door.output().find("Tropical Wave represented by a"), std::string::npos) << t.dump();
    door.kill(SIGTERM);
}

// A BBS that stops reading the door's output the moment the door has exited
// (WWIV does) still gets every byte of the last screen: the goodbye of a
// session, and the one line of a start that fails. The door waits until the
// line has taken what it sent before it ends.
TEST(CallerSession, AParentThatStopsReadingAtTheExitGetsTheLastScreen) {
    {
        DoorDir dir("last-goodbye");
        dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");
        RunOptions o = DoorRunIn(dir, {"--line", "fd:3", "--dropfile", "DOOR.SYS"});
        o.line = RunOptions::Line::Socket;
        o.stopReadingAtExit = true;
        BinaryRunner door(o);
        ReachMenu(door);
        door.write("i");
        const auto status = door.waitExit(20s);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 0);
        const std::string& out = door.output();
        const auto reloads = out.find("reloads.");
        ASSERT_NE(reloads, std::string::npos) << door.terminal().dump();
        // The goodbye's last piece (the menu's return leaves ANSI off): its
        // closing blank and line break.
        EXPECT_EQ(out.substr(reloads), "reloads. \r\n");
    }
    {
        DoorDir dir("last-failure");
        RunOptions o = DoorRunIn(dir, {"--line", "fd:3", "--dropfile", "DOOR.SYS"});
        o.line = RunOptions::Line::Socket;
        o.stopReadingAtExit = true;
        BinaryRunner door(o);
        const auto status = door.waitExit(20s);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 3);
        EXPECT_EQ(door.output(), "\r\nThe door cannot start now; the sysop has been told.\r\n");
    }
}

// A session that changes nothing gives each drop file back as it was read:
// every line with its own break, every byte, but the minutes left and used
// (which a minute of the clock may change) and the stamps of the call.
namespace {

struct WriteBackCase {
    const char* name;
    const char* fixture;
    const char* as;
    const char* beside;              // a second fixture the format reads (or nullptr)
    const char* besideAs;
    std::vector<int> timeLines;      // line formats: lines that may hold new minutes
    std::vector<std::pair<int, int>> newBytes;  // binary formats: [from, to) ranges that may change
};

void PrintTo(const WriteBackCase& c, std::ostream* os) { *os << c.name; }

class WriteBack : public ::testing::TestWithParam<WriteBackCase> {};

}  // namespace

TEST_P(WriteBack, ASessionThatChangesNothingGivesTheFileBack) {
    const WriteBackCase& c = GetParam();
    DoorDir dir(std::string("writeback-") + c.name);
    dir.copyFixture(std::string("dropfiles/") + c.fixture, c.as);
    if (c.beside) dir.copyFixture(std::string("dropfiles/") + c.beside, c.besideAs);
    dir.configure(c.as);
    const std::string before = dir.read(c.as);
    struct stat fileBefore {};
    ASSERT_EQ(::stat((dir.path() / c.as).c_str(), &fileBefore), 0);
    RunOptions o = DoorRunIn(dir, {"--line", "fd:3", "door.cfg"});
    o.line = RunOptions::Line::Socket;
    BinaryRunner door(o);
    ReachMenu(door);
    door.write("i");
    const auto status = door.waitExit(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    const std::string after = dir.read(c.as);
    struct stat fileAfter {};
    ASSERT_EQ(::stat((dir.path() / c.as).c_str(), &fileAfter), 0);
    if (after == before) {
        // Nothing to write back: the file is left as it is, not replaced nor touched.
        EXPECT_EQ(fileAfter.st_ino, fileBefore.st_ino);
        EXPECT_EQ(fileAfter.st_mtim.tv_sec, fileBefore.st_mtim.tv_sec);
        EXPECT_EQ(fileAfter.st_mtim.tv_nsec, fileBefore.st_mtim.tv_nsec);
    } else {
        EXPECT_NE(fileAfter.st_ino, fileBefore.st_ino);  // written back: replaced by a new file
    }
    if (!c.newBytes.empty()) {
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            bool mayChange = false;
            for (const auto& [from, to] : c.newBytes) mayChange |= i >= static_cast<std::size_t>(from) && i < static_cast<std::size_t>(to);
            if (!mayChange) {
                EXPECT_EQ(after[i], before[i]) << "offset " << i;
            }
        }
        return;
    }
    using galeview::dropfiles::SplitLinesKept;
    const auto was = SplitLinesKept(before, 999);
    const auto now = SplitLinesKept(after, 999);
    EXPECT_EQ(now.breaks, was.breaks);
    EXPECT_EQ(now.rest, was.rest);
    ASSERT_EQ(now.lines.size(), was.lines.size());
    for (std::size_t i = 0; i < was.lines.size(); ++i) {
        const bool time = std::find(c.timeLines.begin(), c.timeLines.end(), static_cast<int>(i + 1)) != c.timeLines.end();
        if (!time) {
            EXPECT_EQ(now.lines[i], was.lines[i]) << "line " << i + 1;
        }
    }
}

const WriteBackCase kWriteBackCases[] = {
    {"doorsys", "doorsys_full.sys", "DOOR.SYS", nullptr, nullptr, {18, 19}, {}},
    {"doorsys_lf", "doorsys_full_lf.sys", "DOOR.SYS", nullptr, nullptr, {18, 19}, {}},
    {"callinfo", "callinfo.bbs", "CALLINFO.BBS", nullptr, nullptr, {5, 9}, {}},
    {"dorinfo", "dorinfo1.def", "DORINFO1.DEF", nullptr, nullptr, {12}, {}},
    {"sfdoors", "sfdoors.dat", "SFDOORS.DAT", nullptr, nullptr, {7}, {}},
    {"sfdoors19", "sfdoors19.dat", "SFDOORS.DAT", nullptr, nullptr, {6}, {}},
    {"userinfo", "userinfo.dat", "USERINFO.DAT", "doorsys_full.sys", "DOOR.SYS", {8}, {}},
    {"door32", "door32.sys", "DOOR32.SYS", nullptr, nullptr, {9}, {}},
    {"chain", "chain.txt", "CHAIN.TXT", nullptr, nullptr, {16}, {}},
    {"chain_lf", "chain_lf.txt", "chain.txt", nullptr, nullptr, {16}, {}},
    {"pcboard", "pcboard.sys", "PCBOARD.SYS", nullptr, nullptr, {}, {{54, 56}, {109, 111}}},
    // No PCBOARD.DAT: the user file cannot be reached, and USERS.SYS keeps
    // the expiration day it holds.
    {"users", "users_1500.sys", "USERS.SYS", "pcboard.sys", "PCBOARD.SYS", {}, {{39, 40}, {134, 140}}},
};

INSTANTIATE_TEST_SUITE_P(EveryFormat, WriteBack, ::testing::ValuesIn(kWriteBackCases),
                         [](const ::testing::TestParamInfo<WriteBackCase>& i) { return std::string(i.param.name); });
