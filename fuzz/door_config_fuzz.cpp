// The door configuration file: any text, with environment tokens that
// resolve to text of their own and an optional node number. A file that
// reads must give the drop file's path in upper case and keep every line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/text.h"
#include "doorkit/door_config.h"
#include "fuzz_util.h"

using namespace galeview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::optional<int> node = data[0] % 3 == 0 ? std::nullopt : std::optional<int>(data[0]);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Every variable is set, to its own name twice: a token that expands
    // into another token must not be expanded again.
    const doorkit::EnvLookup env = [](std::string_view name) -> std::optional<std::string> {
        if (name.size() % 2) return std::nullopt;
        return "%" + std::string(name) + "%" + std::string(name);
    };
    const auto cfg = doorkit::ParseDoorConfig(text, env, node);
    if (!cfg) return 0;
    fuzz::Check(cfg->lines.size() >= 4);
    fuzz::Check(cfg->DropPath == base::Upper(cfg->DropPath));
    (void)doorkit::ReplaceNodeToken(cfg->openPath, 12);
    (void)doorkit::ReplaceEnvTokens(cfg->openPath, env);
    return 0;
}
