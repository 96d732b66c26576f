// The real binary writing each kind of drop file back after a session of a
// few seconds: the file comes back as the BBS wrote it, line for line and
// byte for byte, but for the time left when a minute of the clock turned
// during the session (then one minute less, in the unit the file uses).
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dropfiles/line_format.h"
#include "support/binary_runner.h"
#include "support/caller_steps.h"
#include "support/door_dir.h"

using namespace galeview::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

enum class End { kHangUp, kMenu };

// A line that holds the caller's time: in minutes, in seconds, or the
// minutes on (which go up, not down).
struct TimeLine {
    int line;
    int perMinute;  // -1 minutes left, -60 seconds left, +1 minutes on
};

struct Case {
    const char* name;
    const char* fixture;
    const char* as;
    std::vector<TimeLine> time;
    End end = End::kHangUp;
};

// The runs' ends give the file back as read or with one minute gone.
bool SameButTime(const std::string& written, const std::string& read, const std::vector<TimeLine>& time,
                 std::string* why) {
    using galeview::dropfiles::SplitLinesKept;
    const auto a = SplitLinesKept(written, 999), b = SplitLinesKept(read, 999);
    if (a.lines.size() != b.lines.size() || a.breaks != b.breaks || a.rest != b.rest) {
        *why = "the shape changed: " + std::to_string(b.lines.size()) + " lines became " +
               std::to_string(a.lines.size());
        return false;
    }
    for (int minutes : {0, 1}) {
        bool same = true;
        for (std::size_t i = 0; i < a.lines.size() && same; ++i) {
            std::string expect = b.lines[i];
            for (const TimeLine& t : time) {
                if (static_cast<std::size_t>(t.line - 1) == i && minutes != 0)
                    expect = std::to_string(std::max(0, std::stoi(expect) + t.perMinute * minutes));
            }
            if (a.lines[i] != expect) {
                same = false;
                if (minutes == 0) *why = "line " + std::to_string(i + 1) + " is '" + a.lines[i] + "', was '" + b.lines[i] + "'";
            }
        }
        if (same) return true;
    }
    return false;
}

}  // namespace

TEST(WriteBackEndToEnd, EveryKindOfDropFileComesBackAsTheBbsWroteIt) {
    const Case cases[] = {
        {"DOOR.SYS of 52 lines", "dropfiles/doorsys_full.sys", "DOOR.SYS", {{18, -60}, {19, -1}}},
        {"DOOR.SYS of 31 lines", "dropfiles/doorsys_31.sys", "DOOR.SYS", {{18, -60}, {19, -1}}},
        {"DOOR.SYS of 31 lines padded to 52", "dropfiles/doorsys_31_padded52.sys", "DOOR.SYS", {{18, -60}, {19, -1}}},
        {"DOOR.SYS cut after line 20", "dropfiles/doorsys_cut20.sys", "DOOR.SYS", {{18, -60}, {19, -1}}},
        {"DOOR.SYS without a main directory", "dropfiles/doorsys_nomain.sys", "DOOR.SYS", {{18, -60}, {19, -1}}},
        {"CALLINFO.BBS with the seconds left", "dropfiles/callinfo_seconds.bbs", "CALLINFO.BBS", {{5, -1}, {9, -60}}},
        {"CALLINFO.BBS of 31 lines", "dropfiles/callinfo_31.bbs", "CALLINFO.BBS", {{5, -1}, {9, 1}}},
        {"CALLINFO.BBS of 30 lines", "dropfiles/callinfo_30.bbs", "CALLINFO.BBS", {{5, -1}, {9, 1}}},
        {"TRIBBS.SYS saying ANSI, left from the menu", "dropfiles/tribbs_lf.sys", "TRIBBS.SYS", {{7, -1}}, End::kMenu},
        {"TRIBBS.SYS saying no ANSI to a terminal that answers", "dropfiles/tribbs_lf.sys", "TRIBBS.SYS no ANSI",
         {{7, -1}}},
        {"DORINFO1.DEF", "dropfiles/dorinfo1.def", "DORINFO1.DEF", {{12, -1}}},
        {"SFDOORS.DAT", "dropfiles/sfdoors.dat", "SFDOORS.DAT", {{7, -1}}},
        {"DOOR32.SYS", "dropfiles/door32.sys", "DOOR32.SYS", {{9, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string as = std::string(c.as).substr(0, std::string(c.as).find(' '));
        DoorDir dir("writeback");
        dir.copyFixture(c.fixture, as);
        if (as != c.as) {
            // Line 6 says no ANSI; the caller's terminal answers the door's query.
            std::string t = dir.read(as);
            t.replace(t.find("\nY\n50\n") + 1, 1, "N");
            dir.write(as, t);
        }
        dir.configure(as);
        const std::string before = dir.read(as);
        RunOptions o = DoorRunIn(dir, {"--line", "fd:3", "--sysop-terminal", "off", "door.cfg"});
        o.line = RunOptions::Line::Socket;
        BinaryRunner door(o);
        if (c.end == End::kMenu) {
            ReachMenu(door);
            door.write("I");
        } else {
            ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << door.terminal().dump();
            door.hangUp();
        }
        const auto status = door.waitExit(15s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0) << door.localOutput();
        std::string why;
        EXPECT_TRUE(SameButTime(dir.read(as), before, c.time, &why)) << why;
    }
}

TEST(WriteBackEndToEnd, UsersSysOfTheShortRecordKeepsItsLength) {
    DoorDir dir("writeback-users");
    dir.copyFixture("dropfiles/users_1530_noalias.sys", "USERS.SYS");
    dir.copyFixture("dropfiles/pcboard.sys", "PCBOARD.SYS");
    dir.configure("USERS.SYS");
    const std::string users = dir.read("USERS.SYS"), pcb = dir.read("PCBOARD.SYS");
    RunOptions o = DoorRunIn(dir, {"--line", "fd:3", "--sysop-terminal", "off", "door.cfg"});
    o.line = RunOptions::Line::Socket;
    BinaryRunner door(o);
    ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << door.terminal().dump();
    door.hangUp();
    const auto status = door.waitExit(15s);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0) << door.localOutput();
    // USERS.SYS: the same 258 bytes but the call's stamps (the code at 39,
    // the time last on at 134).
    std::string expect = users, written = dir.read("USERS.SYS");
    ASSERT_EQ(written.size(), users.size());
    expect[39] = written[39];
    expect.replace(134, 6, written.substr(134, 6));
    EXPECT_EQ(written, expect);
    // PCBOARD.SYS: but for the minutes left (109) and used (54), as read.
    std::string pcbWritten = dir.read("PCBOARD.SYS");
    ASSERT_EQ(pcbWritten.size(), pcb.size());
    std::string pcbExpect = pcb;
    for (std::size_t at : {54u, 109u}) {
        const int was = static_cast<std::int16_t>(static_cast<unsigned char>(pcb[at]) | (static_cast<unsigned char>(pcb[at + 1]) << 8));
        const int now = static_cast<std::int16_t>(static_cast<unsigned char>(pcbWritten[at]) |
                                                  (static_cast<unsigned char>(pcbWritten[at + 1]) << 8));
        EXPECT_LE(std::abs(now - was), 1) << "offset " << at;
        pcbExpect.replace(at, 2, pcbWritten.substr(at, 2));
    }
    EXPECT_EQ(pcbWritten, pcbExpect);
}
