#include "platform/line_stack.h"

#include <unistd.h>

#include <utility>

#include "platform/descriptor_line.h"
#include "platform/null_line.h"

namespace galeview::platform {

std::unique_ptr<Line> BuildLineStack(const LineChoice& choice, SerialLine::DevicePathFor comPath) {
    std::unique_ptr<Line> line;
    switch (choice.kind) {
        case LineKind::None: return std::make_unique<NullLine>();
        case LineKind::Stdio: line = std::make_unique<DescriptorLine>(STDIN_FILENO, STDOUT_FILENO); break;
        case LineKind::Fd: line = std::make_unique<DescriptorLine>(choice.fd, choice.fd); break;
        case LineKind::Tty: line = std::make_unique<SerialLine>(choice.path); break;
        case LineKind::Tcp: return std::make_unique<NullLine>();  // connect-back: not yet here
        case LineKind::NotGiven: line = std::make_unique<SerialLine>(std::move(comPath)); break;
    }
    return line;
}

}  // namespace galeview::platform
