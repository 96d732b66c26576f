#include "platform/line_stack.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "platform/charset_line.h"
#include "platform/descriptor_line.h"
#include "platform/null_line.h"
#include "platform/tcp_line.h"
#include "platform/telnet_line.h"

namespace galeview::platform {

std::unique_ptr<Line> BuildLineStack(const LineChoice& choice, SerialLine::DevicePathFor comPath) {
    std::unique_ptr<Line> line;
    switch (choice.kind) {
        case LineKind::None: return std::make_unique<NullLine>();
        case LineKind::Stdio: line = std::make_unique<DescriptorLine>(STDIN_FILENO, STDOUT_FILENO); break;
        case LineKind::Fd: line = std::make_unique<DescriptorLine>(choice.fd, choice.fd); break;
        case LineKind::Tty: line = std::make_unique<SerialLine>(choice.path); break;
        case LineKind::Tcp: {
            // Normally connected already (start-up reports a failure before
            // the session); otherwise connected here, or a line that is lost.
            int fd = choice.fd;
            std::string error;
            if (fd < 0) fd = ConnectTcp(choice.host, choice.port, choice.allowRemote, error);
            line = std::make_unique<TcpLine>(fd);
            break;
        }
        case LineKind::NotGiven: line = std::make_unique<SerialLine>(std::move(comPath)); break;
    }
    if (choice.telnet) line = std::make_unique<TelnetLine>(std::move(line), choice.telnetOffer);
    if (choice.charset == Charset::Utf8) line = std::make_unique<CharsetLine>(std::move(line));
    return line;
}

}  // namespace galeview::platform
