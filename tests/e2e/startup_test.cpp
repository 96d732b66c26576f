// The real binary's start and end as a BBS sees them: the drop file and node
// given on the command line, several nodes in one door directory, the exit
// status and the error log of a start that cannot go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "support/binary_runner.h"
#include "support/caller_steps.h"
#include "support/door_dir.h"
#include "support/text_util.h"

using namespace galeview::testing;
using namespace std::chrono_literals;

namespace {

// The lines of a CR LF text file, without their breaks.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace

// Two callers at once in one door directory, as a BBS with node folders
// starts them: each door is told its node's drop file and node on the
// command line, reads its own caller, and writes its own file back.
TEST(Startup, TwoNodesAtOnceInOneDoorDirectory) {
    DoorDir dir("nodes");
    dir.copyFixture("dropfiles/doorsys_full.sys", "fixture.sys");
    const std::vector<std::string> doorSys = linesOf(dir.read("fixture.sys"));
    struct Node {
        int number;
        const char* caller;
        const char* minutes;
    } nodes[] = {{1, "ANN NODE ONE", "50"}, {2, "BOB NODE TWO", "70"}};
    std::vector<std::unique_ptr<BinaryRunner>> doors;
    for (const Node& n : nodes) {
        auto lines = doorSys;
        lines[3] = std::to_string(n.number);  // line 4: the node
        lines[9] = n.caller;                  // line 10: the caller
        lines[18] = n.minutes;                // line 19: minutes left
        const std::string folder = "node" + std::to_string(n.number);
        std::filesystem::create_directories(dir.path() / folder);
        dir.write(folder + "/DOOR.SYS", joined(lines));
        doors.push_back(std::make_unique<BinaryRunner>(
            DoorRunIn(dir, {"--line", "stdio", "--node", std::to_string(n.number), "--dropfile", folder + "/DOOR.SYS"})));
    }
    for (auto& door : doors) ReachMenu(*door);
    for (auto& door : doors) door->write("i");
    for (std::size_t i = 0; i < doors.size(); ++i) {
        SCOPED_TRACE(nodes[i].caller);
        const auto status = doors[i]->waitExit(10s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0);
        // Without a configuration file the goodbye names the BBS plainly.
        EXPECT_NE(doors[i]->output().find("the BBS"), std::string::npos);
        const auto back = linesOf(dir.read("node" + std::to_string(nodes[i].number) + "/DOOR.SYS"));
        ASSERT_GE(back.size(), 19u);
        EXPECT_EQ(back[3], std::to_string(nodes[i].number));
        EXPECT_EQ(back[9], nodes[i].caller);
        // Its own minutes, less at most the one minute a slow run may cross.
        const int left = std::stoi(back[18]), had = std::stoi(nodes[i].minutes);
        EXPECT_TRUE(left == had || left == had - 1) << back[18];
    }
    // No error; one session-end line for each node.
    const std::string log = dir.read("PORTICO.ERR");
    EXPECT_EQ(log.find("ERROR #"), std::string::npos) << log;
    for (const auto& n : nodes)
        EXPECT_EQ(CountOf(log, " on node " + std::to_string(n.number) + " left, "), 1u) << log;
}

// A start that cannot go on tells the BBS so: a non-zero status, a line in
// PORTICO.ERR with a plain sentence of what to do after it, the caller told
// in one line when the caller's line is known (not for a local logon, nor
// for a command line that names no line), and the drop file left as it was.
struct FailedStartCase {
    const char* name;
    const char* dropName;
    const char* dropBytes;  // null: no drop file; "@name": the fixture dropfiles/name
    std::vector<std::string> args;
    int code;
    const char* logged;
    const char* sentence;  // the start of the plain line after it
    bool callerTold;
    bool outside = false;  // run in a folder of the door directory that holds none of its data files
};

const FailedStartCase kFailedStarts[] = {
    {"NoDropFile", "DOOR.SYS", nullptr, {"--line", "stdio", "--dropfile", "DOOR.SYS"}, 3, "ERROR #  53 ",
     "Galeview cannot start: the drop file DOOR.SYS is not there", true},
    {"EmptyDropFile", "DOOR.SYS", "", {"--line", "stdio", "--dropfile", "DOOR.SYS"}, 3, "ERROR #  62 ",
     "Galeview cannot start: the drop file DOOR.SYS is empty", true},
    {"DropFileEndsBeforeTheCallersName", "DOOR.SYS", "COM1:\r\n38400\r\n8\r\n1\r\n", {"--line", "stdio", "--dropfile", "DOOR.SYS"},
     3, "ERROR #  62 ", "Galeview cannot start: the drop file DOOR.SYS is empty or ends before the caller's name", true},
    {"TenBytePcboardSys", "PCBOARD.SYS", "-1-1-1-1-1", {"--line", "stdio", "--dropfile", "PCBOARD.SYS"}, 3,
     "ERROR #  62 ", "Galeview cannot start: the drop file PCBOARD.SYS is empty", true},
    {"NoKnownFormat", "EXITINFO.BBS", "x\r\n", {"--line", "stdio", "--dropfile", "EXITINFO.BBS"}, 3, "ERROR #  64 ",
     "Galeview cannot start: the drop file EXITINFO.BBS is of no format the door can tell by its name or by what it holds", true},
    {"LocalLogonWithNobodyAtTheKeyboard", "DORINFO1.DEF", "@dorinfo_local.def", {"--line", "stdio", "--dropfile", "DORINFO1.DEF"}, 3,
     "ERROR #  68 ", "Galeview cannot start: the drop file", false},
    {"LineThatCannotBeOpened", "DOOR.SYS", "@doorsys_full.sys", {"--line", "tty:/dev/galeview-no-such-device", "--dropfile", "DOOR.SYS"},
     4, "ERROR #  68 ", "Galeview cannot start: the caller's line, /dev/galeview-no-such-device, cannot be opened", false},
    {"NoConfigurationFile", "DOOR.SYS", nullptr, {"--line", "stdio", "missing.cfg"}, 2, "ERROR #  53 ",
     "Galeview cannot start: the configuration file missing.cfg is not there", true},
    {"BadOption", "DOOR.SYS", nullptr, {"--line", "stdio", "--node", "0"}, 2, "ERROR #  5 ",
     "Galeview cannot start: the door's command line is wrong: --node takes", false},
    {"Door32HandleNoNumber", "DOOR32.SYS", "2\r\nabc\r\n38400\r\nGale BBS\r\n12\r\nAnn Lee\r\nannie\r\n30\r\n45\r\n1\r\n4\r\n",
     {"--dropfile", "DOOR32.SYS"}, 4, "ERROR #  68 ",
     "Galeview cannot start: DOOR32.SYS line 2 gives the caller's handle as \"abc\", which is no number", false},
    {"Door32HandleZero", "DOOR32.SYS", "2\r\n0\r\n38400\r\nGale BBS\r\n12\r\nAnn Lee\r\nannie\r\n30\r\n45\r\n1\r\n4\r\n",
     {"--dropfile", "DOOR32.SYS"}, 4, "ERROR #  68 ", "Galeview cannot start: DOOR32.SYS line 2 gives the caller's handle as 0", false},
    {"Door32HandleNotOpen", "DOOR32.SYS", "2\r\n9\r\n38400\r\nGale BBS\r\n12\r\nAnn Lee\r\nannie\r\n30\r\n45\r\n1\r\n4\r\n",
     {"--dropfile", "DOOR32.SYS"}, 4, "ERROR #  68 ", "Galeview cannot start: the caller's line, descriptor 9, cannot be opened", false},
    {"OutsideTheDoorDirectory", "DOOR.SYS", "@doorsys_full.sys", {"--line", "stdio", "--dropfile", "../DOOR.SYS"}, 2,
     "ERROR #  53 ", "Galeview cannot start: none of the door's 10 data files is in ", true, true},
};

void PrintTo(const FailedStartCase& c, std::ostream* os) { *os << c.name; }

class FailedStart : public ::testing::TestWithParam<FailedStartCase> {};

TEST_P(FailedStart, ExitsNonZeroLogsAndWritesNothing) {
    const FailedStartCase& c = GetParam();
    DoorDir dir(std::string("fail-") + c.name);
    if (c.dropBytes) {
        const std::string bytes = c.dropBytes;
        if (bytes.rfind('@', 0) == 0) dir.copyFixture("dropfiles/" + bytes.substr(1), c.dropName);
        else dir.write(c.dropName, bytes);
    }
    const std::string before = c.dropBytes ? dir.read(c.dropName) : "";
    RunOptions o = DoorRunIn(dir, c.args);
    if (c.outside) {
        std::filesystem::create_directory(dir.path() / "elsewhere");
        o.workDir = (dir.path() / "elsewhere").string();
    }
    BinaryRunner door(o);
    const auto status = door.waitExit(15s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, c.code);
    const std::string log = c.outside ? dir.read("elsewhere/PORTICO.ERR") : dir.read("PORTICO.ERR");
    const auto logged = log.find(c.logged);
    ASSERT_NE(logged, std::string::npos) << log;
    // The sentence is the next line, a line of its own.
    const auto next = log.find("\r\n", logged);
    ASSERT_NE(next, std::string::npos) << log;
    EXPECT_EQ(log.compare(next + 2, std::string_view(c.sentence).size(), c.sentence), 0) << log;
    EXPECT_NE(log.find("What to do: ", next), std::string::npos) << log;
    EXPECT_EQ(door.output().find("The door cannot start now; the sysop has been told.") != std::string::npos, c.callerTold)
        << door.output();
    if (c.dropBytes) {
        EXPECT_EQ(dir.read(c.dropName), before);
    }
    EXPECT_EQ(door.output().find("ERROR"), std::string::npos);  // the error screen is the sysop's alone
}

INSTANTIATE_TEST_SUITE_P(Startup, FailedStart, ::testing::ValuesIn(kFailedStarts),
                         [](const ::testing::TestParamInfo<FailedStartCase>& p) { return std::string(p.param.name); });

// With the caller on standard input and output, a standard error of its own
// (the BBS's log) gets the failure's sentence, and the caller only the one
// line; where standard error is the caller's terminal it gets nothing.
TEST(Startup, AFailedStartTellsAStandardErrorOfItsOwn) {
    DoorDir dir("stderr-log");
    RunOptions o = DoorRunIn(dir, {"--line", "stdio", "--dropfile", "DOOR.SYS"});
    o.stderrFile = (dir.path() / "bbs.log").string();
    BinaryRunner door(o);
    const auto status = door.waitExit(15s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 3);
    EXPECT_EQ(door.output(), "\r\nThe door cannot start now; the sysop has been told.\r\n");
    EXPECT_NE(dir.read("bbs.log").find("galeview: Galeview cannot start: the drop file DOOR.SYS is not there"),
              std::string::npos)
        << dir.read("bbs.log");
}

// A terminal that never answers the cursor-position request still gets the
// session in ANSI when the drop file says the caller has it (DOOR.SYS GR);
// without that word it is refused as before.
TEST(Startup, SilentTerminalTakesAnsiFromTheDropFile) {
    for (const char* graphics : {"GR", "NG"}) {
        SCOPED_TRACE(graphics);
        DoorDir dir(std::string("silent-") + graphics);
        dir.copyFixture("dropfiles/doorsys_full.sys", "fixture.sys");
        auto lines = linesOf(dir.read("fixture.sys"));
        lines[19] = graphics;  // line 20: the caller's graphics
        dir.write("DOOR.SYS", joined(lines));
        RunOptions o = DoorRunIn(dir, {"--line", "stdio", "--dropfile", "DOOR.SYS"});
        o.answerCursorQuery = false;
        BinaryRunner door(o);
        if (std::string_view(graphics) == "GR") {
            ReachMenu(door);
            door.write("i");
        } else {
            EXPECT_TRUE(door.readUntilContains("REQUIRES ansi graphics", 15s)) << door.output();
        }
        const auto status = door.waitExit(15s);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 0);
    }
}

// The short SFDOORS.DAT a Linux BBS writes (19 lines, no speed line) starts a
// caller's session with the minutes it gives, and goes back in its own shape.
TEST(Startup, ShortSfdoorsSessionReachesTheMenuWithItsMinutes) {
    DoorDir dir("sfdoors19");
    dir.copyFixture("dropfiles/sfdoors19.dat", "SFDOORS.DAT");
    const auto before = linesOf(dir.read("SFDOORS.DAT"));
    BinaryRunner door(DoorRunIn(dir, {"--line", "stdio", "--dropfile", "SFDOORS.DAT"}));
    ReachMenu(door);
    door.write("i");
    const auto status = door.waitExit(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    const auto after = linesOf(dir.read("SFDOORS.DAT"));
    ASSERT_EQ(after.size(), before.size());
    const int had = std::stoi(before[5]), left = std::stoi(after[5]);  // line 6: minutes left
    EXPECT_TRUE(left == had || left == had - 1) << after[5];
    EXPECT_EQ(after[18], before[18]);  // line 19: the line's top speed
}

// A BBS of today hands the caller over as a telnet socket it has negotiated
// already, named in DOOR32.SYS (comm type 2, handle 3). The door takes that
// line with no --line, speaks telnet on it without offering anything, keeps
// telnet commands out of the answers, doubles a 255 it sends and reads a
// doubled 255 typed as one.
TEST(Startup, Door32TelnetSocketHandedOver) {
    using namespace std::string_literals;
    DoorDir dir("door32");
    dir.write("openg.ans", "<\xff>" + dir.read("openg.ans"));  // a byte 255 in what the door sends
    BinaryRunner door(Door32TelnetCallerIn(dir));
    const auto& t = door.terminal();
    ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << t.dump();
    EXPECT_TRUE(door.telnet()->negotiations().empty());  // the BBS negotiated: the door offers nothing
    EXPECT_NE(door.wire().find("<\xff\xff>"), std::string::npos);
    EXPECT_NE(door.output().find("<\xff>"), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(ReachMenuOverTelnet(door));

    // The worked example with telnet commands inside the answers. The name
    // has a typed 255 in it (IAC IAC on the wire): it is one data byte, which
    // answers take no character above 127 for, so the name is whole.
    const std::string nop = "\xff\xf1", windowSize("\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0", 9);
    const char* questions[] = {"What is YOUR Longitude", "What is YOUR Latitude", "What is the STORM Longitude",
                               "What is the STORM Latitude", "What is the NAME or DESIGNATION", "What is the Wind Speed",
                               "Select the direction the Storm is Travelling"};
    const std::string answers[] = {"8" + nop + "5." + windowSize + "60\r", "34.54" + nop + "\r", "80.00\r",
                                   "25" + windowSize + ".00\r", "Andr\xff\xff" + nop + "ew\r", "7" + nop + "5\r"};
    door.write("c");
    for (std::size_t i = 0; i < std::size(answers); ++i) {
        ASSERT_TRUE(door.waitForScreen(questions[i])) << t.dump();
        door.writeRaw(answers[i]);
    }
    ASSERT_TRUE(door.waitForScreen(questions[6])) << t.dump();
    door.write("12");
    ASSERT_TRUE(door.readUntil([&](std::string_view) { return door.screenShows("South Of East"); })) << t.dump();
    EXPECT_EQ(t.rowText(8).substr(50, 6), "Andrew") << t.dump();
    EXPECT_EQ(t.rowText(12).substr(50, 9), " 743.7716");  // the distance of the worked example's answers
    EXPECT_TRUE(door.telnet()->negotiations().empty());

    door.hangUp();
    const auto status = door.waitExit(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    EXPECT_NE(dir.read("DOOR32.SYS").find("Harbor Lights BBS v2"), std::string::npos);
}

// A BBS that runs every door on a terminal of its own and writes DOOR32.SYS
// with comm type 2 and no handle (-1, or an empty line) has the caller on that terminal:
// with no --line the door takes standard input and output for the caller's
// line and never draws its local screen there.
TEST(Startup, Door32WithoutHandleIsTheCallerOnStandardInputAndOutput) {
    for (const char* handle : {"-1", ""}) {
        SCOPED_TRACE(handle);
        DoorDir dir(std::string("door32-stdio") + (*handle ? handle : "empty"));
        dir.write("DOOR32.SYS", std::string("2\r\n") + handle +
                                    "\r\n38400\r\nHarbor Lights BBS v2\r\n12\r\nAnn Lee\r\nannie\r\n30\r\n45\r\n1\r\n4\r\n");
        BinaryRunner door(DoorRunIn(dir, {"--dropfile", "DOOR32.SYS"}));
        ReachMenu(door);
        door.write("i");
        const auto status = door.waitExit(10s);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 0);
        EXPECT_EQ(door.output().find("Initializing System Set-Up"), std::string::npos);  // the local report stays local
        EXPECT_NE(door.output().find("Thank you for using"), std::string::npos);
        EXPECT_EQ(dir.read("PORTICO.ERR").find("ERROR #"), std::string::npos) << dir.read("PORTICO.ERR");
    }
}

// A connect-back port: the terminal the door was started on is the BBS's
// (one it runs every door on, whose output nobody sees), so the door draws
// nothing there and the caller is not kept waiting for a report nobody reads.
TEST(Startup, ConnectBackLeavesTheStartingTerminalAlone) {
    DoorDir dir("connect-back-tty");
    dir.copyFixture("dropfiles/doorsys_full.sys", "DOOR.SYS");
    RunOptions o = DoorRunIn(dir, {"--dropfile", "DOOR.SYS"});
    o.line = RunOptions::Line::ConnectBack;
    o.env = {{"TERM", "xterm"}};
    BinaryRunner door(o);
    ReachMenu(door);
    door.write("i");
    const auto status = door.waitExit(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(door.localOutput().find('\x1b'), std::string::npos) << door.localOutput();  // no screen drawn there
}

// A drop file the BBS names its own way (Synchronet's XTRN.DAT): read as the
// format its lines plainly are, or as the format the sysop names, and written
// back under its own name with only the session's lines new. A file of no
// such shape is refused with a message that names it and every format read.
struct NamedByTheBbsCase {
    const char* name;
    const char* fixture;  // in dropfiles/
    std::vector<std::pair<int, const char*>> lines;  // lines replaced (from 1)
    const char* as;
    std::vector<std::string> extra;  // arguments before --dropfile
    const char* caller;              // null: the start is refused
    std::vector<int> timeLines;      // the lines of time left (minutes or seconds), which a minute may change
};

void PrintTo(const NamedByTheBbsCase& c, std::ostream* os) { *os << c.name; }

class NamedByTheBbs : public ::testing::TestWithParam<NamedByTheBbsCase> {};

TEST_P(NamedByTheBbs, StartsAsItsFormatOrIsRefusedInWords) {
    const NamedByTheBbsCase& c = GetParam();
    DoorDir dir(std::string("named-") + c.name);
    dir.copyFixture(std::string("dropfiles/") + c.fixture, "fixture");
    auto lines = linesOf(dir.read("fixture"));
    for (const auto& [n, text] : c.lines) lines[static_cast<std::size_t>(n - 1)] = text;
    std::filesystem::create_directory(dir.path() / "node1");
    dir.write(std::string("node1/") + c.as, joined(lines));
    const std::string before = dir.read(std::string("node1/") + c.as);

    RunOptions o = DoorRunIn(dir, {"--line", "fd:3"});
    for (const auto& a : c.extra) o.args.push_back(a);
    o.args.insert(o.args.end(), {"--dropfile", std::string("node1/") + c.as});
    o.line = RunOptions::Line::Socket;
    o.env = {{"TERM", "xterm"}};
    BinaryRunner door(o);
    if (!c.caller) {
        const auto status = door.waitExit(15s);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 3);
        EXPECT_NE(dir.read("PORTICO.ERR").find("ERROR #  64 "), std::string::npos);
        for (const char* said : {"node1/", "DOOR32.SYS or CHAIN.TXT", "--dropfile-format"})
            EXPECT_NE(door.localOutput().find(said), std::string::npos) << said << "\n" << door.localOutput();
        EXPECT_EQ(dir.read(std::string("node1/") + c.as), before);
        return;
    }
    ReachMenu(door);
    // The sysop's status line names the caller and the minutes the file gave.
    ASSERT_TRUE(door.readUntil([&](std::string_view) { return door.localOutput().find(c.caller) != std::string::npos; }))
        << door.localOutput().size();
    door.write("i");
    const auto status = door.waitExit(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(dir.read("PORTICO.ERR").find("ERROR #"), std::string::npos) << dir.read("PORTICO.ERR");
    const std::string after = dir.read(std::string("node1/") + c.as);
    if (after == before) return;
    // Only the time left may have changed, by the minute a slow run may cross.
    const auto back = linesOf(after);
    ASSERT_EQ(back.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (std::find(c.timeLines.begin(), c.timeLines.end(), static_cast<int>(i + 1)) == c.timeLines.end()) {
            EXPECT_EQ(back[i], lines[i]) << "line " << i + 1;
        }
    }
}

const NamedByTheBbsCase kNamedByTheBbs[] = {
    // Synchronet's "GAP (original) DOOR.SYS (31 lines)", on a socket (COM0:).
    {"DoorSys31AsXtrnDat", "doorsys_31.sys", {{1, "COM0:"}}, "XTRN.DAT", {}, "JOHN Q CALLER", {18, 19}},
    {"Door32AsXtrnDat", "door32.sys", {}, "XTRN.DAT", {}, "Stormy", {9}},
    {"ChainTxtAsXtrnDat", "chain.txt", {}, "XTRN.DAT", {}, "STORMY", {16}},
    {"DorinfoAsXtrnDat", "dorinfo1.def", {{4, "COM0"}}, "XTRN.DAT", {}, "ANN LEE", {12}},
    {"SysopNamesTheFormat", "chain.txt", {}, "INFO.DAT", {"--dropfile-format", "chain"}, "STORMY", {16}},
    // The sysop's word wins over a name that fits another format.
    {"SysopNamesAFormatTheNameDoesNotSay", "chain.txt", {}, "DOOR.SYS", {"--dropfile-format", "CHAIN.TXT"}, "STORMY", {16}},
    {"NoShapeOfAnyFormat", "doorsys_31.sys", {{4, "node one"}}, "XTRN.DAT", {}, nullptr, {}},
};

INSTANTIATE_TEST_SUITE_P(Startup, NamedByTheBbs, ::testing::ValuesIn(kNamedByTheBbs),
                         [](const ::testing::TestParamInfo<NamedByTheBbsCase>& p) { return std::string(p.param.name); });
