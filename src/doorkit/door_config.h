// The door configuration file, its environment tokens, and finding the
// files it names on this machine.
//
// The file holds one value per line: the drop file's path, the BBS name, the
// sysop's first and last name, and (read for one format only) a port and a
// node number.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/session.h"

namespace galeview::doorkit {

// The most read of the configuration file: a few short lines.
inline constexpr std::size_t kConfigFileCap = 64 * 1024;

// Looks up an environment variable; nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;
EnvLookup ProcessEnvironment();

struct DoorConfig {
    std::string DropPath;   // upper case, tokens replaced: what formats are recognised by
    std::string openPath;   // as written, tokens replaced: what is opened
    std::string BbsName;
    std::string SysopFirst;
    std::string SysopLast;
    std::vector<std::string> lines;  // every line, trimmed (lines 5 and 6 are read for one format)
};

// Reads the configuration text. Fewer than four lines is an error the caller
// reports (the runtime's "input past end", 62). With a node (--node), every
// "%NODE%" on any line, in any letter case, becomes that node's number
// before anything else is read from the line.
std::optional<DoorConfig> ParseDoorConfig(std::string_view text, const EnvLookup& env,
                                          std::optional<int> node = std::nullopt);

// Replaces every "%NODE%" (in any letter case) by the node's number.
std::string ReplaceNodeToken(std::string text, int node);

// Replaces the first occurrence of each of %PCBDRIVE%, %PCBDIR%, %PCBNODE%
// and %WCNODEID% (in any letter case) by its environment variable's value.
std::string ReplaceEnvTokens(std::string path, const EnvLookup& env);

// The file a configured path denotes on this machine: the path as written if
// it exists, else the same path with DOS separators and drive letter taken
// away, resolved component by component ignoring letter case (relative to
// the door's directory). nullopt when no such file exists.
std::optional<std::string> LocateConfiguredFile(const std::string& path);

}  // namespace galeview::doorkit
