#include "doorkit/drop_io.h"

#include <cerrno>
#include <filesystem>

#include "doorkit/error_trap.h"
#include "doorkit/sysinfo.h"
#include "platform/files.h"

namespace galeview::doorkit {

namespace fs = std::filesystem;

namespace {

// The drop file is missing: tell the sysop, then end through the error trap
// with the format's check code.
[[noreturn]] void dropFileMissing(Door& d, dropfiles::DropFormat format) {
    auto& sc = d.screen;
    sc.clear(sc.windowTop(), 1, sc.windowBottom(), platform::kScreenCols, 0x07);
    int col = 20;
    for (unsigned char c : std::string_view("Error reading System File!!")) sc.setCell(19, col++, {c, 0x0C});
    sc.setCursor(20, 1);
    DelaySeconds(d, 4);
    ErrorTrap(d, 53, dropfiles::CheckCodeFor(format));
}

// The whole file at a located path, or the "missing" end for its format.
std::string readOrEnd(Door& d, const std::optional<std::string>& path, dropfiles::DropFormat format) {
    if (path) {
        if (auto bytes = platform::ReadWholeFile(*path)) return *bytes;
    }
    dropFileMissing(d, format);
}

// A file of the given name in the directory of another, found ignoring case.
std::optional<std::string> beside(const std::string& file, std::string_view name) {
    auto found = platform::ResolveCaseInsensitive(fs::path(file).parent_path(), name);
    if (!found) return std::nullopt;
    return found->string();
}

dropfiles::DropInputs inputsFor(Door& d, const DoorConfig& config) {
    dropfiles::DropInputs in;
    in.now = d.sys.clock.now();
    in.dropPath = config.DropPath;
    if (config.lines.size() >= 5) in.configComPort = config.lines[4];
    if (config.lines.size() >= 6) in.configNode = config.lines[5];
    return in;
}

void replaceOrTrap(Door& d, const std::string& path, const std::string& bytes) {
    int err = 0;
    if (!platform::ReplaceFileAtomically(path, bytes, &err)) ErrorTrap(d, platform::ErrorNumberForErrno(err), kLineDropWrite);
}

}  // namespace

void ReadDropFile(Door& d, const DoorConfig& config, dropfiles::DropFormat format) {
    using namespace dropfiles;
    auto& s = d.session;
    const auto located = LocateConfiguredFile(config.openPath);
    const DropInputs in = inputsFor(d, config);
    try {
        switch (format) {
            case kDropUserinfo: {
                // The DOOR.SYS of the same directory first, then USERINFO.DAT over it.
                const auto doorSys = located ? beside(*located, "DOOR.SYS") : std::nullopt;
                s.DropType = kDropDoorSys;
                const std::string doorBytes = readOrEnd(d, doorSys, kDropDoorSys);
                ReadLineDropFile(kDropDoorSys, doorBytes, s, d.dropKept, in);
                s.DropType = kDropUserinfo;
                const std::string bytes = readOrEnd(d, located, kDropUserinfo);
                ReadLineDropFile(kDropUserinfo, bytes, s, d.dropKept, in);
                break;
            }
            default: {
                s.DropType = static_cast<std::int16_t>(format);
                const std::string bytes = readOrEnd(d, located, format);
                if (!ReadLineDropFile(format, bytes, s, d.dropKept, in))
                    throw platform::RuntimeError{5, "no reader for this drop-file format"};
                break;
            }
        }
    } catch (const platform::RuntimeError& e) {
        ErrorTrap(d, e.number, kLineStartup);
    }
    d.dropFile = located.value_or(config.openPath);
}

DropWrite WriteDropFile(Door& d) {
    using namespace dropfiles;
    switch (d.session.DropType) {
        case kDropGtuser:
        case 5:
            return DropWrite::kNothingToWrite;
        case kDropDoorSys:
        case kDropCallinfo:
        case kDropDorinfo:
        case kDropSfdoors:
        case kDropUserinfo:
        case kDropTribbs: {
            std::optional<std::string> bytes;
            try {
                bytes = WriteLineDropFile(d.session, d.dropKept);
            } catch (const platform::RuntimeError& e) {
                ErrorTrap(d, e.number, kLineDropWrite);
            }
            if (!bytes) return DropWrite::kNothingToWrite;
            replaceOrTrap(d, d.dropFile, *bytes);
            return DropWrite::kWritten;
        }
        default:
            return DropWrite::kUnknownFormat;
    }
}

}  // namespace galeview::doorkit
