#include "platform/line_stack.h"

#include <utility>

#include "line/charset_line.h"
#include "line/null_line.h"
#include "line/telnet_line.h"

namespace galeview::platform {

std::unique_ptr<line::Line> BuildLineStack(const line::LineChoice& choice, DevicePathFor comPath) {
    if (choice.kind == line::LineKind::None) return std::make_unique<line::NullLine>();
    std::unique_ptr<line::Line> line = MakeSystemLine(choice, std::move(comPath));
    if (choice.telnet) line = std::make_unique<line::TelnetLine>(std::move(line), choice.telnetOffer);
    if (choice.charset == line::Charset::Utf8) line = std::make_unique<line::CharsetLine>(std::move(line));
    if (choice.charset == line::Charset::Auto)
        line = std::make_unique<line::CharsetLine>(std::move(line), line::CharsetLine::Mode::kUndecided);
    return line;
}

}  // namespace galeview::platform
