// The stack built from a choice, in its order: backend, telnet, charset.
#include "platform/line_stack.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "line/charset_line.h"
#include "line/null_line.h"
#include "line/telnet_line.h"

namespace galeview::platform {
namespace {

std::string ReadSome(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) return {};
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

TEST(LineStack, TelnetUnderCharsetOnADescriptor) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    auto line = BuildLineStack({.kind = line::LineKind::Fd, .fd = pair[0], .telnet = true, .charset = line::Charset::Utf8},
                               [](int) { return std::string(); });
    ASSERT_NE(dynamic_cast<line::CharsetLine*>(line.get()), nullptr);
    std::uint16_t irq = 0;
    ASSERT_TRUE(line->open(1, irq, 3, 0));

    // The caller's é behind a negotiation: telnet is taken out first, then
    // the UTF-8 is read. The other way round the IAC would be lost as
    // malformed UTF-8, and the é split by it.
    const std::string in = "\xc3\xff\xfd\x01\xa9";
    ASSERT_EQ(::write(pair[1], in.data(), in.size()), static_cast<ssize_t>(in.size()));
    pollfd p{line->pollFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    ASSERT_TRUE(line->charsWaiting());
    EXPECT_EQ(line->readChar(), 0x82);
    EXPECT_EQ(ReadSome(pair[1]), "\xff\xfb\x01");  // WILL ECHO

    // CP437 255 is a no-break space: as UTF-8 it holds no byte 255 at all.
    line->send("\xff\x15");
    EXPECT_EQ(ReadSome(pair[1]), "\xc2\xa0\xc2\xa7");
    line->close();
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(LineStack, AutoCharsetLeavesTheChoiceToTheDoor) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    auto line = BuildLineStack({.kind = line::LineKind::Fd, .fd = pair[0], .telnet = true, .charset = line::Charset::Auto},
                               [](int) { return std::string(); });
    EXPECT_TRUE(line->charsetUndecided());  // asked through the telnet layer's top
    line->decideCharset(true);
    EXPECT_FALSE(line->charsetUndecided());
    std::uint16_t irq = 0;
    ASSERT_TRUE(line->open(1, irq, 3, 0));
    line->send("\x15");
    EXPECT_EQ(ReadSome(pair[1]), "\xc2\xa7");
    line->close();
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(LineStack, NoLineTakesNoLayers) {
    auto line = BuildLineStack({.kind = line::LineKind::None, .telnet = true, .charset = line::Charset::Utf8},
                               [](int) { return std::string(); });
    EXPECT_NE(dynamic_cast<line::NullLine*>(line.get()), nullptr);
}

}  // namespace
}  // namespace galeview::platform
