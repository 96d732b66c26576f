// The process environment, as the door reads it (PCBDRIVE, PCBDIR, IRQ ...).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace galeview::platform {

inline std::optional<std::string> ProcessEnvironmentValue(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

}  // namespace galeview::platform
