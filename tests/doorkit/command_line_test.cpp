#include "doorkit/command_line.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace galeview::doorkit {

using namespace line;

namespace {

using Words = std::vector<std::string>;

// The door's words: what each command line sets.
struct DoorCase {
    const char* name;
    Words args;
    bool local, editor, qemm, fossil;
    std::string configPath;
};

TEST(CommandLine, DoorWordsAreWholeWordsInAnyCase) {
    const DoorCase cases[] = {
        {"config only", {"/bbs/Door.CFG"}, false, false, false, false, "/bbs/Door.CFG"},
        {"local alone", {"local"}, true, false, false, false, ""},
        {"local with config", {"gale.cfg", "LOCAL"}, true, false, false, false, "gale.cfg"},
        {"path containing local", {"/usr/local/x"}, false, false, false, false, "/usr/local/x"},
        {"word containing local", {"NOLOCAL.cfg"}, false, false, false, false, "NOLOCAL.cfg"},
        {"editor alone, any case", {"eDiToR"}, false, true, false, false, ""},
        {"editor with qemm", {"EDITOR", "/QEMM"}, false, false, true, false, ""},
        {"editor with another word", {"EDITOR", "x"}, false, false, false, false, "x"},
        {"qemm anywhere", {"door.cfg", "/qemm"}, false, false, true, false, "door.cfg"},
        {"fossil", {"door.cfg", "/fd"}, false, false, false, true, "door.cfg"},
        {"config after options", {"/5", "*", "Door.Cfg"}, false, false, false, false, "Door.Cfg"},
        {"second unknown word ignored", {"a.cfg", "b.cfg"}, false, false, false, false, "a.cfg"},
        {"nothing", {}, false, false, false, false, ""},
    };
    for (const DoorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.local, c.local);
        EXPECT_EQ(cl.editor, c.editor);
        EXPECT_EQ(cl.qemm, c.qemm);
        EXPECT_EQ(cl.fossil, c.fossil);
        EXPECT_EQ(cl.configPath, c.configPath);
        EXPECT_EQ(cl.doorWords, c.args);
    }
}

TEST(CommandLine, UpperLineJoinsTheDoorsWordsOnly) {
    const CommandLine cl = ParseCommandLine({"--line", "stdio", "gale.cfg", "/Fd", "--sysop-terminal=off", "local"});
    EXPECT_EQ(cl.upperLine, "GALE.CFG /FD LOCAL");
    EXPECT_EQ(cl.configPath, "gale.cfg");
}

// The IRQ option: a UART's IRQ from "/n", or from the environment with "%IRQ%".
struct IrqCase {
    const char* name;
    Words args;
    const char* envIrq;
    int irq;
};

TEST(CommandLine, IrqOption) {
    const IrqCase cases[] = {
        {"no option", {"door.cfg"}, "7", 0},
        {"slash number", {"door.cfg", "/5"}, nullptr, 5},
        {"two digits", {"door.cfg", "/12"}, nullptr, 12},
        {"only two characters read", {"door.cfg", "/123"}, nullptr, 12},
        {"fossil written first", {"door.cfg", "/FD", "/5"}, nullptr, 0},
        {"fossil written after", {"door.cfg", "/5", "/FD"}, nullptr, 5},
        {"star and env", {"door.cfg", "*", "%IRQ%"}, "7", 7},
        {"slash and env", {"door.cfg", "/5", "%irq%"}, "10", 10},
        {"env word without option", {"door.cfg", "%IRQ%"}, "7", 0},
        {"star alone", {"door.cfg", "*"}, "7", 0},
        {"env unset", {"door.cfg", "*", "%IRQ%"}, nullptr, 0},
        {"env not a number", {"door.cfg", "*", "%IRQ%"}, "x", 0},
        {"absolute config path is no option", {"/12/door.cfg"}, nullptr, 0},
    };
    for (const IrqCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseCommandLine(c.args).portIrq(c.envIrq), c.irq);
    }
}

TEST(CommandLine, LineForms) {
    struct Case {
        Words args;
        line::LineKind kind;
        int fd;
        std::string path;
    };
    const Case cases[] = {
        {{"door.cfg"}, line::LineKind::NotGiven, -1, ""},
        {{"--line", "none"}, line::LineKind::None, -1, ""},
        {{"--line", "STDIO"}, line::LineKind::Stdio, -1, ""},
        {{"--line=fd:5"}, line::LineKind::Fd, 5, ""},
        {{"--line", "tty:/dev/ttyUSB0"}, line::LineKind::Tty, -1, "/dev/ttyUSB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.line.kind, c.kind);
        EXPECT_EQ(cl.line.fd, c.fd);
        EXPECT_EQ(cl.line.path, c.path);
    }
}

TEST(CommandLine, ConnectBackAndLayers) {
    struct Case {
        Words args;
        std::string host;
        int port;
        bool telnet;
        line::Charset charset;
    };
    const Case cases[] = {
        {{"--line", "tcp:127.0.0.1:2323"}, "127.0.0.1", 2323, false, line::Charset::Cp437},
        {{"--telnet", "--line=tcp:localhost:23", "--charset", "UTF8"}, "localhost", 23, true, line::Charset::Utf8},
        {{"--line", "tcp:[::1]:65535", "--telnet", "--charset=cp437"}, "::1", 65535, true, line::Charset::Cp437},
        {{"--line", "tcp:127.9.8.7:1", "--charset", "Auto"}, "127.9.8.7", 1, false, line::Charset::Auto},
        {{"--allow-remote", "--line", "tcp:bbs.example.org:4000"}, "bbs.example.org", 4000, false, line::Charset::Cp437},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const CommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.line.kind, line::LineKind::Tcp);
        EXPECT_EQ(cl.line.host, c.host);
        EXPECT_EQ(cl.line.port, c.port);
        EXPECT_EQ(cl.line.telnet, c.telnet);
        EXPECT_EQ(cl.line.telnetOffer, c.telnet);  // --telnet: the door talks first
        EXPECT_EQ(cl.line.charset, c.charset);
    }
    // The layers go on any backend; remote hosts stay refused without the option.
    const CommandLine fd = ParseCommandLine({"--line", "fd:3", "--telnet"});
    EXPECT_EQ(fd.line.kind, line::LineKind::Fd);
    EXPECT_TRUE(fd.line.telnet);
    EXPECT_FALSE(fd.line.allowRemote);
}

TEST(CommandLine, DropFileAndNode) {
    const CommandLine none = ParseCommandLine({"door.cfg"});
    EXPECT_EQ(none.dropFile, "");
    EXPECT_FALSE(none.node);
    // The drop file's path keeps its case; it is no door word, so it never
    // becomes the configuration path.
    const CommandLine cl = ParseCommandLine({"--dropfile", "/bbs/Node2/DOOR.SYS", "--node=2", "/QEMM"});
    EXPECT_EQ(cl.dropFile, "/bbs/Node2/DOOR.SYS");
    EXPECT_EQ(cl.node, 2);
    EXPECT_EQ(cl.configPath, "");
    EXPECT_TRUE(cl.qemm);
    EXPECT_EQ(ParseCommandLine({"--dropfile=d/door.sys", "door.cfg"}).configPath, "door.cfg");
    EXPECT_EQ(ParseCommandLine({"--node", "32767"}).node, 32767);
    // The drop file's format, by any name the door knows it by, as given.
    EXPECT_EQ(none.dropFileFormat, "");
    EXPECT_EQ(ParseCommandLine({"--dropfile", "node1/XTRN.DAT", "--dropfile-format", "door.sys"}).dropFileFormat,
              "door.sys");
    EXPECT_EQ(ParseCommandLine({"--dropfile-format=Chain"}).dropFileFormat, "Chain");
}

TEST(CommandLine, MonitorListsOrAttaches) {
    const CommandLine list = ParseCommandLine({"--monitor", "--monitor-dir", "/run/bbs"});
    EXPECT_TRUE(list.monitor);
    EXPECT_FALSE(list.monitorNode);
    EXPECT_EQ(list.monitorDir, "/run/bbs");
    EXPECT_EQ(ParseCommandLine({"--monitor", "3"}).monitorNode, 3);
    EXPECT_EQ(ParseCommandLine({"--monitor=12"}).monitorNode, 12);
    // A word that is no number is not the node: it stays a door word.
    const CommandLine word = ParseCommandLine({"--monitor", "door.cfg"});
    EXPECT_FALSE(word.monitorNode);
    EXPECT_EQ(word.configPath, "door.cfg");
    EXPECT_FALSE(ParseCommandLine({"door.cfg"}).monitor);
}

TEST(CommandLine, ComPathsAndDefaults) {
    const CommandLine cl = ParseCommandLine({"--com", "2=/dev/ttyUSB0", "--com=1=/dev/ttyACM0", "--com", "2=/dev/ttyUSB1"});
    EXPECT_EQ(ComDevicePath(cl, 1), "/dev/ttyACM0");
    EXPECT_EQ(ComDevicePath(cl, 2), "/dev/ttyUSB1");  // the last one given wins
    EXPECT_EQ(ComDevicePath(cl, 3), "/dev/ttyS2");
    EXPECT_EQ(ComDevicePath(ParseCommandLine({}), 1), "/dev/ttyS0");
}

TEST(CommandLine, SysopTerminalAndHelp) {
    EXPECT_EQ(ParseCommandLine({}).sysopTerminal, SysopTerminalMode::Auto);
    EXPECT_EQ(ParseCommandLine({"--sysop-terminal", "on"}).sysopTerminal, SysopTerminalMode::On);
    EXPECT_EQ(ParseCommandLine({"--sysop-terminal=OFF"}).sysopTerminal, SysopTerminalMode::Off);
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
    const std::string help = CommandLineHelp("galeview");
    for (const char* word : {"--line", "tcp:HOST:PORT", "--telnet", "--charset", "--allow-remote", "--com",
                             "--sysop-terminal", "--dropfile", "--node", "--monitor", "--monitor-dir", "Ctrl-]", "--help", "LOCAL", "EDITOR", "/FD", "/QEMM",
                             "%IRQ%", "/n"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

TEST(CommandLine, BadOptionsAreErrorsThatNameTheOption) {
    const struct {
        Words args;
        const char* mentions;
    } cases[] = {
        {{"--lines", "stdio"}, "--lines"},
        {{"--line"}, "--line"},
        {{"--line", "serial"}, "serial"},
        {{"--line", "fd:x"}, "fd:x"},
        {{"--line", "fd:"}, "fd:"},
        {{"--line", "tty:"}, "tty:"},
        {{"--line", "tcp:127.0.0.1"}, "tcp:127.0.0.1"},
        {{"--line", "tcp:127.0.0.1:0"}, "tcp:127.0.0.1:0"},
        {{"--line", "tcp::23"}, "tcp::23"},
        {{"--line", "tcp:[::1:23"}, "tcp:[::1:23"},
        {{"--line", "tcp:bbs.example.org:23"}, "--allow-remote"},
        {{"--line", "tcp:10.0.0.1:23"}, "--allow-remote"},
        {{"--charset", "latin1"}, "latin1"},
        {{"--telnet=yes"}, "--telnet"},
        {{"--com", "0=/dev/ttyS0"}, "--com"},
        {{"--com", "1"}, "--com"},
        {{"--com", "1="}, "--com"},
        {{"--sysop-terminal", "maybe"}, "maybe"},
        {{"--help=yes"}, "--help"},
        {{"--dropfile"}, "--dropfile"},
        {{"--dropfile="}, "--dropfile"},
        {{"--node", "0"}, "--node"},
        {{"--dropfile-format", "XTRN.DAT"}, "CHAIN.TXT"},  // the message lists the formats
        {{"--dropfile-format"}, "--dropfile-format"},
        {{"--node", "32768"}, "32768"},
        {{"--node", "-1"}, "-1"},
        {{"--node", "2x"}, "2x"},
        {{"--monitor=two"}, "two"},
        {{"--monitor=99999999999"}, "99999999999"},
        {{"--monitor-dir"}, "--monitor-dir"},
        {{"--monitor-dir="}, "--monitor-dir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        try {
            ParseCommandLine(c.args);
            ADD_FAILURE() << "no error";
        } catch (const CommandLineError& e) {
            EXPECT_NE(e.message.find(c.mentions), std::string::npos) << e.message;
        }
    }
}

TEST(CommandLine, SysopTerminalChoice) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int other = -1, otherSlave = -1;
    ASSERT_EQ(::openpty(&other, &otherSlave, nullptr, nullptr, nullptr), 0);
    const int dupSlave = ::dup(slave);

    EXPECT_TRUE(UseSysopTerminal(SysopTerminalMode::Auto, line::LineKind::Fd, slave, otherSlave));
    EXPECT_FALSE(UseSysopTerminal(SysopTerminalMode::Auto, line::LineKind::Stdio, slave, -1));
    EXPECT_FALSE(UseSysopTerminal(SysopTerminalMode::Auto, line::LineKind::Fd, slave, dupSlave));  // the line itself
    EXPECT_FALSE(UseSysopTerminal(SysopTerminalMode::Auto, line::LineKind::None, -1, -1));
    EXPECT_TRUE(UseSysopTerminal(SysopTerminalMode::On, line::LineKind::Stdio, slave, -1));
    EXPECT_FALSE(UseSysopTerminal(SysopTerminalMode::Off, line::LineKind::None, slave, -1));
    // A connect-back port: the terminal is the BBS's (a pty it runs every door on), not a sysop's.
    EXPECT_FALSE(UseSysopTerminal(SysopTerminalMode::Auto, line::LineKind::Tcp, slave, -1));
    EXPECT_TRUE(UseSysopTerminal(SysopTerminalMode::On, line::LineKind::Tcp, slave, -1));
    // The serial line a drop file names, with the sysop at the terminal.
    EXPECT_TRUE(UseSysopTerminal(SysopTerminalMode::Auto, line::LineKind::NotGiven, slave, -1));
    EXPECT_FALSE(UseSysopTerminal(SysopTerminalMode::On, line::LineKind::Fd, -1, otherSlave));

    for (int fd : {master, slave, other, otherSlave, dupSlave}) ::close(fd);
}

}  // namespace
}  // namespace galeview::doorkit
