#include "monitor/monitor_folders.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace galeview::monitor {

std::string DoorFolderName(const std::string& doorDir) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a, 64 bits
    for (unsigned char c : doorDir) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    std::string path = doorDir;
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    for (char& c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        if (!kept) c = '_';
    }
    if (name.empty() || name == "." || name == ".." || name == "_") name = "door";
    if (name.size() > 24) name.resize(24);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%012llx", static_cast<unsigned long long>(hash & 0xffffffffffffull));
    return name + "-" + hex;
}

std::string NodeSocketName(int node) { return "node" + std::to_string(node) + ".sock"; }

std::vector<int> NodesNamed(const std::vector<std::string>& names, std::string_view suffix) {
    std::vector<int> nodes;
    for (const std::string& name : names) {
        constexpr std::string_view kPrefix = "node";
        if (name.size() <= kPrefix.size() + suffix.size() || name.rfind(kPrefix, 0) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - suffix.size());
        if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        nodes.push_back(std::stoi(digits));
    }
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

std::string DoorFolderPath(const std::string& base, const std::string& doorDir) { return base + "/" + DoorFolderName(doorDir); }

}  // namespace galeview::monitor
