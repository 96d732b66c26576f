// `galeview --check` with the arguments a BBS gives the door: the real
// binary reads the configuration and drop file as a session would, says in
// words what the session would be or what stops it, exits with the status
// the session's start would give, and leaves the door directory byte for
// byte as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
    void (*setUp)(const DoorDir&) = nullptr;  // what files cannot say: FIFOs, links to devices, sizes
};

namespace fs = std::filesystem;
void noDataFiles(const DoorDir& d) {
    for (const char* f : {"openg.ans", "menug.ans", "usmapg.ans", "safety.ans", "hurfreq.ans", "hurfreq.asc",
                          "cities.ans", "city.dat", "sysop.cfg", "MENU.GVW"})
        fs::remove(d.path() / f);
}
void fifoInPlace(const DoorDir& d, const char* name) {
    fs::remove(d.path() / name);
    ASSERT_EQ(::mkfifo((d.path() / name).c_str(), 0644), 0);
}
void linkInPlace(const DoorDir& d, const char* name, const char* device) {
    fs::remove(d.path() / name);
    fs::create_symlink(device, d.path() / name);
}
void cityDatFifo(const DoorDir& d) { fifoInPlace(d, "city.dat"); }
void menuGvwFifo(const DoorDir& d) { fifoInPlace(d, "MENU.GVW"); }
void sysopCfgFifo(const DoorDir& d) { fifoInPlace(d, "sysop.cfg"); }
void cityDatZero(const DoorDir& d) { linkInPlace(d, "city.dat", "/dev/zero"); }
void menuGvwZero(const DoorDir& d) { linkInPlace(d, "MENU.GVW", "/dev/zero"); }
void sysopCfgZero(const DoorDir& d) { linkInPlace(d, "sysop.cfg", "/dev/zero"); }
void porticoErrFifo(const DoorDir& d) { fifoInPlace(d, "PORTICO.ERR"); }
void porticoErrFull(const DoorDir& d) { linkInPlace(d, "PORTICO.ERR", "/dev/full"); }
// Longer than its bound, as a sparse file (nothing written to the disk).
void cityDatOverCap(const DoorDir& d) { fs::resize_file(d.path() / "city.dat", (4u << 20) + 1); }
void liveGvwOverBound(const DoorDir& d) {
    d.write("LIVE.GVW", "");
    fs::resize_file(d.path() / "LIVE.GVW", (1u << 20) + 1);
}
// A drop file in a folder, neither of which this user may write.
void dropFileReadOnly(const DoorDir& d) {
    fs::create_directory(d.path() / "ro");
    fs::rename(d.path() / "DOOR.SYS", d.path() / "ro" / "DOOR.SYS");
    ::chmod((d.path() / "ro" / "DOOR.SYS").c_str(), 0444);
    ::chmod((d.path() / "ro").c_str(), 0555);
}
void xtrnDatInNode1(const DoorDir& d) {
    fs::create_directory(d.path() / "node1");
    fs::copy_file(fs::path(GALEVIEW_FIXTURES) / "dropfiles/doorsys_full.sys", d.path() / "node1" / "DOOR.SYS");
}
void twoDropFilesInNode1(const DoorDir& d) {
    xtrnDatInNode1(d);
    fs::copy_file(fs::path(GALEVIEW_FIXTURES) / "dropfiles/sbbs_door32.sys", d.path() / "node1" / "DOOR32.SYS");
}

std::string door32(const char* commType, const char* handle) { return std::string(commType) + "\r\n" + handle + kDoor32Tail; }

// A DOOR32.SYS whose BBS name, real name and alias carry a terminal's
// control sequences (a window title, a bell, a clear screen, the 8-bit CSI).
const std::string kDoor32Controls = "2\r\n3\r\n38400\r\nEvil\x1b]0;owned\x07 BBS\r\n12\r\nAnn\x1b[2J Lee\r\n"
                                    "an\x9b" "2Jnie\x07\r\n30\r\n45\r\n1\r\n4\r\n";
const std::string kChainControls =
    "12\r\nal\x1b[2Jias\r\nReal\x07 Name\r\n\r\n46\r\nF\r\n0\r\n12/30/26\r\n80\r\n24\r\n30\r\n0\r\n0\r\n1\r\n1\r\n"
    "2700\r\n/n/\r\n/d/\r\nnode.log\r\n38400\r\n1\r\nBBS\x1b]2;x\x07Name\r\nSys\x9bop\r\n0\r\n0\r\n1\r\n1\r\n1\r\n1\r\n8N1\r\n";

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
    // A local logon passes only at the terminal --check runs on: started by the BBS it ends with 68.
    {"Door32LocalAtTheSysopsTerminal", {{"DOOR32.SYS", door32("0", "0")}}, {"--dropfile", "DOOR32.SYS"}, 3,
     {"none: the drop file describes a local logon", "Sysop's terminal   yes",
      "Problem: the drop file DOOR32.SYS describes a local logon", "run galeview LOCAL", "(exit status 3)"}},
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
    // Set-ups the start-up alone would pass, that fail once the session runs.
    {"NoDoorDirectory", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "stdio", "--dropfile", "DOOR.SYS"}, 2,
     {"Problem: none of the door's 10 data files is in", "What to do: start the door in its door directory",
      "(exit status 2)"}, noDataFiles},
    {"TelnetOnStdio", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "stdio", "--telnet", "--dropfile", "DOOR.SYS"}, 2,
     {"Problem: --telnet reads telnet's protocol on standard input and output, but standard input is not a socket",
      "leave out --telnet with --line stdio", "(exit status 2)"}},
    {"SocketIoGivenLineStdio", {{"DOOR32.SYS", door32("2", "3")}}, {"--line", "stdio", "--dropfile", "DOOR32.SYS"}, 4,
     {"Problem: DOOR32.SYS puts the caller on handle 3 (a telnet socket), but --line stdio", "--line fd:%h",
      "(exit status 4)"}},
    {"DropFileCannotBeWrittenBack", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "stdio", "--dropfile", "ro/DOOR.SYS"},
     1, {"Problem: the drop file ro/DOOR.SYS can be read but not written back", "error 70", "(exit status 1)"},
     dropFileReadOnly},
    {"CityDatFifo", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "stdio", "--dropfile", "DOOR.SYS"}, 1,
     {"Problem: city.dat is a FIFO, not a regular file", "(exit status 1)"}, cityDatFifo},
    {"MenuGvwFifo", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "stdio", "--dropfile", "DOOR.SYS"}, 1,
     {"Problem: MENU.GVW is a FIFO, not a regular file", "(exit status 1)"}, menuGvwFifo},
    {"SysopCfgFifo", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "stdio", "--dropfile", "DOOR.SYS"}, 1,
     {"Problem: sysop.cfg is a FIFO, not a regular file", "(exit status 1)"}, sysopCfgFifo},
    {"CityDatDevZero", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "stdio", "--dropfile", "DOOR.SYS"}, 1,
     {"Problem: city.dat is a character device, not a regular file", "(exit status 1)"}, cityDatZero},
    {"MenuGvwDevZero", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "stdio", "--dropfile", "DOOR.SYS"}, 1,
     {"Problem: MENU.GVW is a character device", "(exit status 1)"}, menuGvwZero},
    {"SysopCfgDevZero", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "stdio", "--dropfile", "DOOR.SYS"}, 1,
     {"Problem: sysop.cfg is a character device", "(exit status 1)"}, sysopCfgZero},
    {"PorticoErrFifo", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "stdio", "--dropfile", "DOOR.SYS"}, 1,
     {"Problem: PORTICO.ERR is a FIFO, not a regular file, so no error could be logged there", "(exit status 1)"},
     porticoErrFifo},
    {"PorticoErrDevFull", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "stdio", "--dropfile", "DOOR.SYS"}, 1,
     {"Problem: PORTICO.ERR is a character device", "(exit status 1)"}, porticoErrFull},
    {"CityDatOverItsCap", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "stdio", "--dropfile", "DOOR.SYS"}, 1,
     {"Problem: city.dat is longer than 4194304 bytes, so item F would end the caller's session", "(exit status 1)"},
     cityDatOverCap},
    {"LiveGvwOverItsBound", {{"DOOR.SYS", "@doorsys_full.sys"}}, {"--line", "stdio", "--dropfile", "DOOR.SYS"}, 1,
     {"Problem: LIVE.GVW is longer than 1048576 bytes", "(exit status 1)"}, liveGvwOverBound},
    // Drop files as BBS packages write them.
    {"WwivDoor32Seconds", {{"DOOR32.SYS", "@wwiv_door32.sys"}}, {"--dropfile", "DOOR32.SYS"}, 0,
     {"Minutes left       247", kStarts}},
    {"WwivPcboardNodeZero", {{"PCBOARD.SYS", "@wwiv_pcboard.sys"}}, {"--line", "stdio", "--node", "2", "--dropfile", "PCBOARD.SYS"},
     0, {"Minutes left       247", "Node               2", kStarts}},
    {"NodeBeatsTheDigitOfDorinfo1", {{"DORINFO1.DEF", "@wwiv_dorinfo1.def"}},
     {"--line", "stdio", "--node", "2", "--dropfile", "DORINFO1.DEF"}, 0, {"Node               2", kStarts}},
    {"SynchronetChainTxtByContent", {{"XTRN.DAT", "@sbbs_chain.txt"}}, {"--line", "stdio", "--dropfile", "XTRN.DAT"}, 0,
     {"XTRN.DAT (CHAIN.TXT, told by what it holds)", "Minutes left       247", kStarts}},
    {"NamedFileNotThereOneDropFileBeside", {}, {"--line", "stdio", "--dropfile", "node1/XTRN.DAT"}, 0,
     {"Note: The drop file node1/XTRN.DAT is not there; the door started with node1/DOOR.SYS, the one drop file in "
      "its folder.", "node1/DOOR.SYS (DOOR.SYS, told by its name)", kStarts}, xtrnDatInNode1},
    {"NamedFileNotThereTwoDropFilesBeside", {}, {"--line", "stdio", "--dropfile", "node1/XTRN.DAT"}, 3,
     {"Problem: the drop file node1/XTRN.DAT is not there", "(exit status 3)"}, twoDropFilesInNode1},
    {"ChainTimeLeftNotANumber", {{"CHAIN.TXT", "@sbbs_chain.txt"}}, {"--line", "stdio", "--dropfile", "CHAIN.TXT"}, 3,
     {"Problem: the drop file CHAIN.TXT gives the caller's time left on line 16 as \"abc\", which is not a number",
      "(exit status 3)"}, [](const DoorDir& d) {
         std::string b = d.read("CHAIN.TXT");
         b.replace(b.find("\n14820\n"), 7, "\nabc\n");
         d.write("CHAIN.TXT", b);
     }},
    {"ChainTimeLeftEmpty", {{"CHAIN.TXT", "@sbbs_chain.txt"}}, {"--line", "stdio", "--dropfile", "CHAIN.TXT"}, 3,
     {"gives the caller's time left on line 16 as nothing, which is not a number", "(exit status 3)"},
     [](const DoorDir& d) {
         std::string b = d.read("CHAIN.TXT");
         b.replace(b.find("\n14820\n"), 7, "\n\n");
         d.write("CHAIN.TXT", b);
     }},
    // Over a day, and no whole minutes of seconds (which DOOR32.SYS would be read as): a warning.
    {"TimeOverADayWarns", {{"DOOR32.SYS", door32("2", "3").replace(door32("2", "3").find("45\r\n"), 2, "20000")}},
     {"--dropfile", "DOOR32.SYS"}, 0, {"Warning: the drop file gives the caller 20000 minutes, more than a day", kStarts}},
    // Text from the drop file and the command line reaches the terminal escaped.
    {"ControlBytesInDoor32Names", {{"DOOR32.SYS", kDoor32Controls}}, {"--dropfile", "DOOR32.SYS"}, 0,
     {"Caller             an\\x9B2Jnie\\x07", kStarts}},
    {"ControlBytesInChainNames", {{"CHAIN.TXT", kChainControls}, {"door.cfg", "CHAIN.TXT\r\nHarbor\x1b[5mLights\r\nAnn\r\nOa\x07kes\r\n"}},
     {"--line", "stdio", "door.cfg"}, 0, {"Caller             al\\x1B[2Jias", "Harbor\\x1B[5mLights", kStarts}},
    {"ControlBytesInTheDropFilesName", {}, {"--line", "stdio", "--dropfile", "node1/EV\x1b]0;x\x07IL.DAT"}, 3,
     {"node1/EV\\x1B]0;x\\x07IL.DAT", "(exit status 3)"}},
    {"ControlBytesInADropFileFormat", {{"DOOR.SYS", "@doorsys_full.sys"}},
     {"--line", "stdio", "--dropfile-format", "D\x1b[2JOOR", "--dropfile", "DOOR.SYS"}, 2,
     {"D\\x1B[2JOOR", "(exit status 2)"}},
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
    if (c.setUp) c.setUp(dir);
    if (HasFatalFailure()) return;
    RunOptions run = DoorRunIn(dir, {"--check", "--monitor-dir", dir.str() + "/mon"});
    run.args.insert(run.args.end(), c.args.begin(), c.args.end());
    if (c.setUp == dropFileReadOnly && ::geteuid() == 0) {
        // root writes anything: the check runs as an ordinary user, who owns the door directory but not ro/.
        constexpr int kNobody = 65534;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (e.path().parent_path().filename() != "ro" && e.path().filename() != "ro")
                (void)::chown(e.path().c_str(), kNobody, kNobody);
        (void)::chown(dir.path().c_str(), kNobody, kNobody);
        run.runAsUid = kNobody;
        run.runAsGid = kNobody;
    }
    const auto before = snapshot(dir);
    BinaryRunner check(run);
    const auto status = check.waitExit(10s);
    ASSERT_TRUE(status);
    check.readFor(0ms);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, c.code) << check.output();
    for (const std::string& s : c.says) EXPECT_NE(check.output().find(s), std::string::npos) << s << "\n" << check.output();
    EXPECT_EQ(snapshot(dir), before);  // no PORTICO.ERR, no drop file written back, no monitor folder
    // Nothing drawn on the terminal: no control byte but the line breaks, no C1 code.
    for (const unsigned char ch : check.output()) {
        EXPECT_TRUE(ch >= 0x20 ? ch != 0x7f && (ch < 0x80 || ch > 0x9f) : ch == '\n' || ch == '\r')
            << "byte " << static_cast<int>(ch) << " in\n" << check.output();
        if (HasFailure()) break;
    }
    if (c.setUp == dropFileReadOnly) ::chmod((dir.path() / "ro").c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Startup, Check, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CheckCase>& p) { return std::string(p.param.name); });

}  // namespace
