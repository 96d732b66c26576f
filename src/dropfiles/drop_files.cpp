// Recognising a drop file by its name, the files read beside it, and the
// choice of reader and writer by format.
#include "dropfiles/drop_files.h"

#include "dropfiles/fields.h"
#include "dropfiles/line_format.h"

namespace galeview::dropfiles {

namespace {

struct Recognition {
    const char* name;
    bool containedInName;  // in the last 13 characters (DORINFO1.DEF, DORINFO12.DEF); else the path ends with it
    DropFormat format;
    int checkCode;
};

// Tried in this order, the first match wins; DOOR32.SYS and CHAIN.TXT come
// after the nine classic names. The check code is the line number the existence check
// reports for a missing file (USERS.SYS has none: its PCBOARD.SYS is checked
// instead).
constexpr Recognition kRecognitions[] = {
    {"PCBOARD.SYS", false, kDropPcboardSys, 50}, {"USERS.SYS", false, kDropUsersSys, 0},
    {"DOOR.SYS", false, kDropDoorSys, 30},       {"CALLINFO.BBS", false, kDropCallinfo, 20},
    {"DORINFO", true, kDropDorinfo, 40},         {"SFDOORS.DAT", false, kDropSfdoors, 120},
    {"USERINFO.DAT", false, kDropUserinfo, 75},  {"GTUSER.BBS", false, kDropGtuser, 45},
    {"TRIBBS.SYS", false, kDropTribbs, 73},      {"DOOR32.SYS", false, kDropDoor32, 32},
    {"CHAIN.TXT", false, kDropChain, 36},
};

// Where each format holds the caller's name: the lines a line format needs,
// the bytes a binary one needs (PCBOARD.SYS: the full name at 84, 25 bytes;
// USERS.SYS: at 40, 26 bytes).
struct NameHeld {
    DropFormat format;
    std::size_t lines;
    std::size_t bytes;
};
constexpr NameHeld kNameHeld[] = {
    {kDropPcboardSys, 0, 109}, {kDropUsersSys, 0, 66}, {kDropDoorSys, 10, 0}, {kDropCallinfo, 1, 0},
    {kDropDorinfo, 7, 0},      {kDropSfdoors, 2, 0},   {kDropUserinfo, 1, 0}, {kDropGtuser, 1, 0},
    {kDropTribbs, 2, 0},       {kDropDoor32, 6, 0},    {kDropChain, 3, 0},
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

DropFileCheck CheckDropBytes(DropFormat format, std::string_view bytes) {
    for (const auto& n : kNameHeld) {
        if (n.format != format) continue;
        if (n.bytes > 0) {
            if (bytes.empty()) return DropFileCheck::kEmptyFile;
            return bytes.size() < n.bytes ? DropFileCheck::kTooShort : DropFileCheck::kUsable;
        }
        const std::size_t lines = SplitLines(bytes, n.lines).size();
        if (lines == 0) return DropFileCheck::kEmptyFile;
        return lines < n.lines ? DropFileCheck::kTooShort : DropFileCheck::kUsable;
    }
    return DropFileCheck::kUnknownFormat;
}

void KeepRecordAsRead(const Session& s, DropKept& kept) {
    Session r = s;
    CompleteSessionRecord(r);
    // The time left as the session starts: all of it.
    r.TimeLeft = r.MinutesLeft < 0 ? std::int16_t{0} : r.MinutesLeft;
    kept.asRead = std::move(r);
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
        case kDropDoor32: ReadDoor32(bytes, s, kept, in); return true;
        case kDropChain: ReadChain(bytes, s, kept, in); return true;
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
        case kDropDoor32: return WriteDoor32(s, kept);
        case kDropChain: return WriteChain(s, kept);
        default: return std::nullopt;
    }
}

}  // namespace galeview::dropfiles
