#include "platform/line_stack.h"

#include <utility>

#include "platform/charset_line.h"
#include "platform/null_line.h"
#include "platform/telnet_line.h"

namespace galeview::platform {

std::unique_ptr<Line> BuildLineStack(const LineChoice& choice, DevicePathFor comPath) {
    if (choice.kind == LineKind::None) return std::make_unique<NullLine>();
    std::unique_ptr<Line> line = MakeSystemLine(choice, std::move(comPath));
    if (choice.telnet) line = std::make_unique<TelnetLine>(std::move(line), choice.telnetOffer);
    if (choice.charset == Charset::Utf8) line = std::make_unique<CharsetLine>(std::move(line));
    if (choice.charset == Charset::Auto)
        line = std::make_unique<CharsetLine>(std::move(line), CharsetLine::Mode::kUndecided);
    return line;
}

}  // namespace galeview::platform
