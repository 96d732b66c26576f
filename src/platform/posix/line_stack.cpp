#include "platform/posix/line_stack.h"

#include <unistd.h>

#include <utility>

#include "platform/charset_line.h"
#include "platform/posix/descriptor_line.h"
#include "platform/null_line.h"
#include "platform/posix/tcp_line.h"
#include "platform/telnet_line.h"

namespace galeview::platform {

std::unique_ptr<Line> BuildLineStack(const LineChoice& choice, SerialLine::DevicePathFor comPath) {
    std::unique_ptr<Line> line;
    switch (choice.kind) {
        case LineKind::None: return std::make_unique<NullLine>();
        case LineKind::Stdio: line = std::make_unique<DescriptorLine>(STDIN_FILENO, STDOUT_FILENO); break;
        case LineKind::Fd: line = std::make_unique<DescriptorLine>(choice.fd, choice.fd); break;
        case LineKind::Tty: line = std::make_unique<SerialLine>(choice.path); break;
        // Connected by the program before the session starts (a port that is
        // not there ends the run then); a socket of -1 is a line that is lost.
        case LineKind::Tcp: line = std::make_unique<TcpLine>(choice.fd); break;
        case LineKind::NotGiven: line = std::make_unique<SerialLine>(std::move(comPath)); break;
    }
    if (choice.telnet) line = std::make_unique<TelnetLine>(std::move(line), choice.telnetOffer);
    if (choice.charset == Charset::Utf8) line = std::make_unique<CharsetLine>(std::move(line));
    if (choice.charset == Charset::Auto)
        line = std::make_unique<CharsetLine>(std::move(line), CharsetLine::Mode::kUndecided);
    return line;
}

}  // namespace galeview::platform
