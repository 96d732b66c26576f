#include "platform/monitor_folders.h"

#include <cstdint>
#include <cstdio>

namespace galeview::platform::monitor {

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

std::string DoorFolderPath(const std::string& base, const std::string& doorDir) { return base + "/" + DoorFolderName(doorDir); }

}  // namespace galeview::platform::monitor
