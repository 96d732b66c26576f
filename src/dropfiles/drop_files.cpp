// Recognising a drop file by its name, the files read beside it, and the
// choice of reader and writer by format.
#include "dropfiles/drop_files.h"

#include "dropfiles/fields.h"

namespace galeview::dropfiles {

namespace {

struct Recognition {
    const char* name;
    bool containedInName;  // in the last 13 characters (DORINFO1.DEF, DORINFO12.DEF); else the path ends with it
    DropFormat format;
    int checkCode;
};

// Tried in this order, the first match wins. The check code is the line
// number the existence check reports for a missing file (USERS.SYS has none:
// its PCBOARD.SYS is checked instead).
constexpr Recognition kRecognitions[] = {
    {"PCBOARD.SYS", false, kDropPcboardSys, 50}, {"USERS.SYS", false, kDropUsersSys, 0},
    {"DOOR.SYS", false, kDropDoorSys, 30},       {"CALLINFO.BBS", false, kDropCallinfo, 20},
    {"DORINFO", true, kDropDorinfo, 40},         {"SFDOORS.DAT", false, kDropSfdoors, 120},
    {"USERINFO.DAT", false, kDropUserinfo, 75},  {"GTUSER.BBS", false, kDropGtuser, 45},
    {"TRIBBS.SYS", false, kDropTribbs, 73},
};

std::string withoutLast(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, s.size() > n ? s.size() - n : 0));
}

}  // namespace

DropFormat RecogniseDropFormat(std::string_view path) {
    const std::string p = Upper(Trim(path));
    for (const auto& r : kRecognitions) {
        const std::string_view name = r.name;
        if (r.containedInName ? Right(p, 13).find(name) != std::string::npos
                                : p.size() >= name.size() && p.compare(p.size() - name.size(), name.size(), name) == 0)
            return r.format;
    }
    return kDropNone;
}

int CheckCodeFor(DropFormat format) {
    for (const auto& r : kRecognitions) {
        if (r.format == format) return r.checkCode;
    }
    return 0;
}

std::string DoorSysBesideUserinfo(std::string_view dropPath) { return withoutLast(dropPath, 12) + "DOOR.SYS"; }

std::string PcboardSysBesideUsersSys(std::string_view dropPath) { return withoutLast(dropPath, 9) + "PCBOARD.SYS"; }

std::string PcboardDatPath(std::string_view dropPath, DropFormat format, const std::optional<std::string>& pcbdatEnv) {
    if (pcbdatEnv && !pcbdatEnv->empty()) return *pcbdatEnv;
    if (format == kDropUsersSys) return withoutLast(dropPath, 9) + "PCBOARD.DAT";
    return withoutLast(Trim(dropPath), 3) + "DAT";
}

bool ReadLineDropFile(DropFormat format, std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in) {
    switch (format) {
        case kDropDoorSys: ReadDoorSys(bytes, s, kept, in); return true;
        case kDropUserinfo: ReadUserinfo(bytes, s, kept, in); return true;
        case kDropCallinfo: ReadCallinfo(bytes, s, kept, in); return true;
        case kDropDorinfo: ReadDorinfo(bytes, s, kept, in); return true;
        case kDropSfdoors: ReadSfdoors(bytes, s, kept, in); return true;
        case kDropGtuser: ReadGtuser(bytes, s, kept, in); return true;
        case kDropTribbs: ReadTribbs(bytes, s, kept, in); return true;
        default: return false;
    }
}

std::optional<std::string> WriteLineDropFile(const Session& s, const DropKept& kept) {
    switch (s.DropType) {
        case kDropDoorSys: return WriteDoorSys(s, kept);
        case kDropUserinfo: return WriteUserinfo(s, kept);
        case kDropCallinfo: return WriteCallinfo(s, kept);
        case kDropDorinfo: return WriteDorinfo(s, kept);
        case kDropSfdoors: return WriteSfdoors(s, kept);
        case kDropTribbs: return WriteTribbs(s, kept);
        default: return std::nullopt;
    }
}

}  // namespace galeview::dropfiles
