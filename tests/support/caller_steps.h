// Steps every end-to-end caller session shares: the real binary started in a
// door directory, and the way from its opening screens to the main menu.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "binary_runner.h"
#include "door_dir.h"

namespace galeview::testing {

inline constexpr const char* kMenuPrompt = "Use [ or ]  Keys or Press Highlighted Letters";

// The real binary with these arguments, run in the door directory.
inline RunOptions DoorRunIn(const DoorDir& dir, std::vector<std::string> args) {
    RunOptions o;
    o.args = std::move(args);
    o.workDir = dir.str();
    return o;
}

// A BBS of today handing the caller over as a telnet socket it has
// negotiated already: a DOOR32.SYS of comm type 2 naming handle 3, where the
// runner puts the loopback connection of a telnet caller.
inline RunOptions Door32TelnetCallerIn(DoorDir& dir) {
    dir.write("DOOR32.SYS", "2\r\n3\r\n38400\r\nHarbor Lights BBS v2\r\n12\r\nAnn Lee\r\nannie\r\n30\r\n45\r\n1\r\n4\r\n");
    RunOptions o = DoorRunIn(dir, {"--dropfile", "DOOR32.SYS"});
    o.line = RunOptions::Line::Socket;
    o.loopbackTcp = true;
    o.telnet = true;
    o.env = {{"TERM", "xterm"}};
    return o;
}

// The fixture DOOR.SYS names MIAMI, FL, which city.dat holds, so item C
// first offers it; a caller who types the worked example refuses it.
inline constexpr const char* kMiamiOffer = "Use MIAMI, FL (80.21W 25.78N)? (Y/N)";
inline void StartTypedEntry(BinaryRunner& door) {
    door.write("c");
    ASSERT_TRUE(door.waitForScreen(kMiamiOffer)) << door.terminal().dump();
    door.write("n");
}

// Enter through the opening screen and the disclaimer to the main menu.
inline void ReachMenu(BinaryRunner& door) {
    ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << door.terminal().dump();
    door.write("\r");
    ASSERT_TRUE(door.waitForScreen("DISCLAIMER -  PLEASE READ!")) << door.terminal().dump();
    ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << door.terminal().dump();
    door.write("\r");
    ASSERT_TRUE(door.waitForScreen(kMenuPrompt)) << door.terminal().dump();
}

// From the opening screen to the main menu with Enter as telnet clients
// send it: CR NUL on the opening screen, CR LF on the disclaimer.
inline void ReachMenuOverTelnet(BinaryRunner& door) {
    using namespace std::string_literals;
    door.writeRaw("\r\0"s);
    ASSERT_TRUE(door.waitForScreen("DISCLAIMER -  PLEASE READ!")) << door.terminal().dump();
    ASSERT_TRUE(door.waitForScreen("Press (ENTER) to Continue")) << door.terminal().dump();
    door.writeRaw("\r\n");
    ASSERT_TRUE(door.waitForScreen(kMenuPrompt)) << door.terminal().dump();
}

// The fixture DOOR.SYS (dropfiles/doorsys_full.sys) as a session writes it
// back: as it was read, but for the time left (in seconds and in minutes),
// when a minute of the clock passed during the session.
inline void ExpectDoorSysWrittenBack(const std::string& before, const std::string& after) {
    std::string expect = before;
    const std::size_t seconds = expect.find("\r\n5400\r\n");
    const std::size_t minutes = expect.find("\r\n90\r\n");
    ASSERT_NE(seconds, std::string::npos);
    ASSERT_NE(minutes, std::string::npos);
    if (after != before) {
        expect.replace(minutes, 6, "\r\n89\r\n");
        expect.replace(seconds, 8, "\r\n5340\r\n");
    }
    EXPECT_EQ(after, expect);
}

}  // namespace galeview::testing
