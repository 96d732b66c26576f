// `galeview --check` with the arguments a BBS gives the door: the real
// binary reads the configuration and drop file as a session would, says in
// words what the session would be or what stops it, exits with the status
// the session's start would give, and leaves the door directory byte for
// byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/binary_runner.h"
#include "support/caller_steps.h"
#include "support/door_dir.h"

using namespace galeview::testing;
using namespace std::chrono_literals;

namespace {

// Every file under a directory with its bytes, and every directory.
std::map<std::string, std::string> snapshot(const DoorDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
        const std::string name = std::filesystem::relative(e.path(), dir.path()).string();
        files[name] = e.is_regular_file() ? dir.read(name) : std::string("<directory>");
    }
    return files;
}

const char* const kDoor32Tail = "\r\n38400\r\nHarbor Lights BBS v2\r\n12\r\nAnn Lee\r\nannie\r\n30\r\n45\r\n1\r\n4\r\n";

struct CheckCase {
    const char* name;
    // Files to add: (name, "@fixture" or the bytes themselves).
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;  // after --check
    int code;
    std::vector<std::string> says;  // each somewhere in what --check prints
};

std::string door32(const char* commType, const char* handle) { return std::string(commType) + "\r\n" + handle + kDoor32Tail; }

const std::string kStarts = "The session would start (exit status 0).";

const CheckCase kCases[] = {
    {"DoorSys", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "stdio", "--dropfile", "DOOR.SYS"}, 0,
     {"DOOR.SYS (DOOR.SYS, told by its name)", "Line               standard input and output (--line stdio)", kStarts}},
    {"DorinfoDef", {{"DORINFO1.DEF", "@dorinfo1.def"}}, {"--line", "stdio", "--node", "2", "--dropfile", "DORINFO1.DEF"}, 0,
     {"(DORINFOx.DEF, told by its name)", kStarts}},
    {"PcboardSys", {{"PCBOARD.SYS", "@pcboard.sys"}}, {"--line", "stdio", "--dropfile", "PCBOARD.SYS"}, 0,
     {"(PCBOARD.SYS, told by its name)", kStarts}},
    {"UsersSys", {{"USERS.SYS", "@users_1500.sys"}, {"PCBOARD.SYS", "@pcboard.sys"}},
     {"--line", "stdio", "--dropfile", "USERS.SYS"}, 0, {"(USERS.SYS, told by its name)", kStarts}},
    {"CallinfoBbs", {{"CALLINFO.BBS", "@callinfo.bbs"}}, {"--line", "stdio", "--dropfile", "CALLINFO.BBS"}, 0,
     {"(CALLINFO.BBS, told by its name)", kStarts}},
    {"SfdoorsDat", {{"SFDOORS.DAT", "@sfdoors.dat"}}, {"--line", "stdio", "--dropfile", "SFDOORS.DAT"}, 0,
     {"(SFDOORS.DAT, told by its name)", kStarts}},
    {"UserinfoDat", {{"USERINFO.DAT", "@userinfo.dat"}, {"DOOR.SYS", "@doorsys_full.sys"}},
     {"--line", "stdio", "--dropfile", "USERINFO.DAT"}, 0, {"(USERINFO.DAT, told by its name)", kStarts}},
    {"GtuserBbs", {{"GTUSER.BBS", "@gtuser.bbs"}}, {"--line", "stdio", "--dropfile", "GTUSER.BBS"}, 0,
     {"(GTUSER.BBS, told by its name)", kStarts}},
    {"TribbsSysOfALocalLogon", {{"TRIBBS.SYS", "@tribbs.sys"}}, {"--line", "stdio", "--dropfile", "TRIBBS.SYS"}, 3,
     {"(TRIBBS.SYS, told by its name)", "Problem: the drop file TRIBBS.SYS describes a local logon", "What to do: check the drop file the BBS",
      "(exit status 3)"}},
    {"ChainTxt", {{"CHAIN.TXT", "@chain.txt"}}, {"--line", "stdio", "--dropfile", "CHAIN.TXT"}, 0, {"(CHAIN.TXT, told by its name)", kStarts}},
    {"FormatNamedOnTheCommandLine", {{"XTRN.DAT", "@chain.txt"}},
     {"--line", "stdio", "--dropfile-format", "CHAIN.TXT", "--dropfile", "XTRN.DAT"}, 0, {"XTRN.DAT (CHAIN.TXT, named with --dropfile-format)", kStarts}},
    {"ThroughTheConfigurationFile", {{"DOOR.SYS", "@doorsys_full.sys"}, {"door.cfg", "DOOR.SYS\r\nHarbor Lights\r\nAnn\r\nOakes\r\n"}},
     {"--line", "stdio", "door.cfg"}, 0, {"Configuration      door.cfg", "Harbor Lights, Ann Oakes", kStarts}},
    // A connect-back port is named, not tried, and the terminal is not the sysop's.
    {"ConnectBack", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "tcp:127.0.0.1:2323", "--dropfile", "DOOR.SYS"}, 0,
     {"a connection to 127.0.0.1:2323 (--line tcp:); not tried here",
      "Sysop's terminal   no: the caller comes through a port the BBS opened", kStarts}},
    {"Local", {}, {"LOCAL"}, 0, {"Mode               LOCAL", "Line               none: LOCAL", kStarts}},
    // DOOR32.SYS names the line itself: its comm type and handle.
    {"Door32SocketWithHandle", {{"DOOR32.SYS", door32("2", "3")}}, {"--dropfile", "DOOR32.SYS"}, 0,
     {"Caller             annie", "Line               descriptor 3 (DOOR32.SYS comm type 2, handle 3)",
      "Telnet             yes, answering only", kStarts}},
    {"Door32SerialWithHandle", {{"DOOR32.SYS", door32("1", "5")}}, {"--dropfile", "DOOR32.SYS"}, 0,
     {"descriptor 5 (DOOR32.SYS comm type 1, handle 5)", "Telnet             no", kStarts}},
    {"Door32SocketWithoutHandle", {{"DOOR32.SYS", door32("2", "-1")}}, {"--dropfile", "DOOR32.SYS"}, 0,
     {"standard input and output (DOOR32.SYS comm type 2 with no handle, -1)",
      "Sysop's terminal   no: the caller is on standard input and output", kStarts}},
    {"Door32SerialWithoutHandle", {{"DOOR32.SYS", door32("1", "-1")}}, {"--dropfile", "DOOR32.SYS"}, 0,
     {"standard input and output (DOOR32.SYS comm type 1 with no handle, -1)", kStarts}},
    {"Door32HandleZero", {{"DOOR32.SYS", door32("2", "0")}}, {"--dropfile", "DOOR32.SYS"}, 4,
     {"Problem: DOOR32.SYS line 2 gives the caller's handle as 0, which is no line", "The session would not start (exit status 4)."}},
    {"Door32HandleNoNumber", {{"DOOR32.SYS", door32("2", "abc")}}, {"--dropfile", "DOOR32.SYS"}, 4,
     {"Problem: DOOR32.SYS line 2 gives the caller's handle as \"abc\", which is no number",
      "The session would not start (exit status 4)."}},
    {"Door32LocalAtTheSysopsTerminal", {{"DOOR32.SYS", door32("0", "0")}}, {"--dropfile", "DOOR32.SYS"}, 0,
     {"none: the drop file describes a local logon", "Sysop's terminal   yes", kStarts}},
    {"Door32LocalWithNoSysopsTerminal", {{"DOOR32.SYS", door32("0", "0")}}, {"--sysop-terminal", "off", "--dropfile", "DOOR32.SYS"}, 3,
     {"Sysop's terminal   no: --sysop-terminal off", "Problem: the drop file DOOR32.SYS describes a local logon",
      "PORTICO.ERR would get: Portico: ERROR #  68  in Line 20 ", "The session would not start (exit status 3)."}},
    {"Door32WithoutHandleOnTheSysopsTerminal", {{"DOOR32.SYS", door32("2", "-1")}},
     {"--sysop-terminal", "on", "--dropfile", "DOOR32.SYS"}, 4,
     {"Problem: DOOR32.SYS gives no handle", "What to do: leave out --sysop-terminal on", "(exit status 4)"}},
    // What stops a start, each with what to do.
    {"MissingDropFile", {}, {"--line", "stdio", "--dropfile", "node1/DOOR.SYS"}, 3,
     {"Problem: the drop file node1/DOOR.SYS is not there", "What to do: check that the BBS writes",
      "Portico: ERROR #  53 ", "The caller would be told: \"The door cannot start now; the sysop has been told.\"",
      "(exit status 3)"}},
    {"UnknownFormat", {{"EXITINFO.BBS", "x\r\n"}}, {"--line", "stdio", "--dropfile", "EXITINFO.BBS"}, 3,
     {"Problem: the drop file EXITINFO.BBS is of no format the door can tell by its name or by what it holds",
      "--dropfile-format NAME", "CHAIN.TXT", "Portico: ERROR #  64 ",
      "(exit status 3)"}},
    {"ConfigurationTooShort", {{"door.cfg", "DOOR.SYS\r\nHarbor Lights\r\n"}}, {"--line", "stdio", "door.cfg"}, 2,
     {"Problem: the configuration file door.cfg has fewer than four lines", "Portico: ERROR #  62 ", "(exit status 2)"}},
    {"MissingConfiguration", {}, {"--line", "stdio", "missing.cfg"}, 2,
     {"Problem: the configuration file missing.cfg is not there", "(exit status 2)"}},
    {"BadOption", {}, {"--line", "stdio", "--node", "0"}, 2,
     {"Problem: the door's command line is wrong: --node takes a node number", "(exit status 2)"}},
    {"DeviceThatIsNotThere", {{"DOOR.SYS", "@doorsys_full.sys"}},
     {"--line", "tty:/dev/galeview-no-such-device", "--dropfile", "DOOR.SYS"}, 4,
     {"Problem: the caller's line, /dev/galeview-no-such-device, cannot be opened", "Portico: ERROR #  68 ",
      "(exit status 4)"}},
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class Check : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Check, SaysWhatTheSessionWouldBeAndWritesNothing) {
    const CheckCase& c = GetParam();
    DoorDir dir(std::string("check-") + c.name);
    for (const auto& [name, bytes] : c.files) {
        if (bytes.rfind('@', 0) == 0) dir.copyFixture("dropfiles/" + bytes.substr(1), name);
        else dir.write(name, bytes);
    }
    const auto before = snapshot(dir);
    std::vector<std::string> args = {"--check", "--monitor-dir", dir.str() + "/mon"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    BinaryRunner check(DoorRunIn(dir, args));
    const auto status = check.waitExit(10s);
    ASSERT_TRUE(status);
    check.readFor(0ms);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, c.code) << check.output();
    for (const std::string& s : c.says) EXPECT_NE(check.output().find(s), std::string::npos) << s << "\n" << check.output();
    EXPECT_EQ(snapshot(dir), before);  // no PORTICO.ERR, no drop file written back, no monitor folder
    EXPECT_EQ(check.output().find("\x1b"), std::string::npos);  // nothing drawn on the terminal
}

INSTANTIATE_TEST_SUITE_P(Startup, Check, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CheckCase>& p) { return std::string(p.param.name); });

}  // namespace
