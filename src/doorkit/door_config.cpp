#include "doorkit/door_config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "base/text.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace galeview::doorkit {

EnvLookup ProcessEnvironment() { return platform::ProcessEnvironmentValue; }

std::string ReplaceEnvTokens(std::string path, const EnvLookup& env) {
    static constexpr std::string_view kTokens[] = {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"};
    for (std::string_view name : kTokens) {
        const std::string token = "%" + std::string(name) + "%";
        const auto at = base::Upper(path).find(token);
        if (at == std::string::npos) continue;
        path.replace(at, token.size(), env(name).value_or(""));
    }
    return path;
}

std::string ReplaceNodeToken(std::string text, int node) {
    static constexpr std::string_view kToken = "%NODE%";
    const std::string value = std::to_string(node);
    for (std::size_t at = base::Upper(text).find(kToken); at != std::string::npos;
         at = base::Upper(text).find(kToken, at + value.size()))
        text.replace(at, kToken.size(), value);
    return text;
}

std::optional<DoorConfig> ParseDoorConfig(std::string_view text, const EnvLookup& env, std::optional<int> node) {
    DoorConfig c;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        c.lines.push_back(base::Trim(node ? ReplaceNodeToken(std::string(line), *node) : std::string(line)));
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    if (c.lines.size() < 4) return std::nullopt;
    c.openPath = ReplaceEnvTokens(c.lines[0], env);
    c.DropPath = base::Trim(ReplaceEnvTokens(base::Upper(c.lines[0]), env));
    c.BbsName = c.lines[1];
    c.SysopFirst = c.lines[2];
    c.SysopLast = c.lines[3];
    return c;
}

std::optional<std::string> LocateConfiguredFile(const std::string& path) {
    std::error_code ec;
    if (!path.empty() && std::filesystem::exists(path, ec)) return path;
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        // A DOS drive letter: the rest is taken from the root when it starts
        // with a separator, else from the door's directory.
        p.erase(0, 2);
    }
    if (p.empty()) return std::nullopt;
    auto found = platform::ResolveCaseInsensitive(std::filesystem::current_path(ec), p);
    if (!found) return std::nullopt;
    return found->string();
}

}  // namespace galeview::doorkit
