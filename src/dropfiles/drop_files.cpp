// Recognising a drop file by its name, the files read beside it, and the
// choice of reader and writer by format.
#include "dropfiles/drop_files.h"

#include <string>
#include <vector>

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

int TimeLeftLineNotANumber(DropFormat format, const DropKept& kept) {
    struct TimeLine {
        DropFormat format;
        int line;
    };
    static constexpr TimeLine kTimeLines[] = {{kDropDoorSys, 19}, {kDropCallinfo, 5}, {kDropDorinfo, 12},
                                              {kDropSfdoors, 7},  {kDropTribbs, 7},   {kDropDoor32, 9},
                                              {kDropChain, 16}};
    for (const TimeLine& t : kTimeLines) {
        if (t.format != format) continue;
        // The short SFDOORS.DAT has its minutes a line earlier.
        const int line = format == kDropSfdoors && kept.variant == kShortSfdoors ? 6 : t.line;
        std::string v = Trim(KeptLine(kept, line));
        if (!v.empty() && (v[0] == '-' || v[0] == '+')) v.erase(0, 1);
        const auto dot = v.find('.');
        const std::string whole = v.substr(0, dot), frac = dot == std::string::npos ? "" : v.substr(dot + 1);
        const bool digits = !whole.empty() && whole.find_first_not_of("0123456789") == std::string::npos &&
                            frac.find_first_not_of("0123456789") == std::string::npos;
        return digits ? 0 : line;
    }
    return 0;
}

void KeepRecordAsRead(const Session& s, DropKept& kept) {
    Session r = s;
    CompleteSessionRecord(r);
    // The time left as the session starts: all of it.
    r.TimeLeft = r.MinutesLeft < 0 ? std::int16_t{0} : r.MinutesLeft;
    kept.asRead = std::move(r);
}

namespace {

// What one line of a format looks like, as far as the format fixes it.
enum class Shape : std::uint8_t {
    kInteger,     // a whole number, a sign allowed
    kNumber,      // a number, decimals allowed
    kIntegerOrKb, // a whole number, or "KB"
    kYesNo,       // "Y" or "N"
    kZeroOne,     // "0" or "1"
    kComPort,     // "COM" and a number, a colon allowed
    kComOrLocal,  // the same, or "LOCAL"
    kBaud,        // a speed and "BAUD" ("38400 BAUD,N,8,1"), or "LOCAL"
    kTrueFalse,   // "TRUE" or "FALSE"
    kColorMono,   // "COLOR" or "MONO"
    kZeroToFour,  // a single digit 0 to 4
    kLineBits,    // data bits, parity and stop bits ("8N1")
};

struct LineShape {
    std::size_t line;  // from 1
    Shape shape;
};

struct ContentShape {
    DropFormat format;
    std::uint8_t variant;
    std::size_t minLines, maxLines;  // lines that are not empty at the file's end
    LineShape lines[14];  // the rest are line 0: none
};

bool integerText(std::string_view t) {
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

bool fits(std::string_view raw, Shape shape) {
    const std::string t = Upper(Trim(raw));
    switch (shape) {
        case Shape::kInteger: return integerText(t);
        case Shape::kNumber: {
            const auto dot = t.find('.');
            if (dot == std::string::npos) return integerText(t);
            const std::string frac = t.substr(dot + 1);
            return integerText(t.substr(0, dot)) && frac.find_first_not_of("0123456789") == std::string::npos;
        }
        case Shape::kIntegerOrKb: return t == "KB" || integerText(t);
        case Shape::kYesNo: return t == "Y" || t == "N";
        case Shape::kZeroOne: return t == "0" || t == "1";
        case Shape::kComOrLocal:
            if (t == "LOCAL") return true;
            [[fallthrough]];
        case Shape::kComPort: {
            if (t.rfind("COM", 0) != 0) return false;
            std::string n = t.substr(3);
            if (!n.empty() && n.back() == ':') n.pop_back();
            return !n.empty() && n.size() <= 2 && integerText(n);
        }
        case Shape::kBaud: {
            if (t == "LOCAL") return true;
            const auto at = t.find(" BAUD");
            return at != std::string::npos && integerText(t.substr(0, at));
        }
        case Shape::kTrueFalse: return t == "TRUE" || t == "FALSE";
        case Shape::kColorMono: return t == "COLOR" || t == "MONO";
        case Shape::kZeroToFour: return t.size() == 1 && t[0] >= '0' && t[0] <= '4';
        case Shape::kLineBits:
            return t.size() == 3 && (t[0] == '7' || t[0] == '8') && std::string_view("NEOMS").find(t[1]) != std::string_view::npos &&
                   (t[2] == '1' || t[2] == '2');
    }
    return false;
}

// The lines each format fixes the shape of: numbers, flags, ports and words
// where a BBS always writes them. Free text lines (names, cities, paths) are
// not looked at.
const ContentShape kContentShapes[] = {
    {kDropDoorSys, 0, 20, 60,
     {{1, Shape::kComOrLocal}, {2, Shape::kInteger}, {3, Shape::kInteger}, {4, Shape::kInteger},
      {6, Shape::kYesNo}, {7, Shape::kYesNo}, {8, Shape::kYesNo}, {9, Shape::kYesNo}, {15, Shape::kInteger},
      {16, Shape::kInteger}, {19, Shape::kInteger}}},
    {kDropDoor32, 0, 11, 11,
     {{1, Shape::kZeroToFour}, {2, Shape::kInteger}, {3, Shape::kInteger}, {5, Shape::kInteger},
      {8, Shape::kInteger}, {9, Shape::kInteger}, {10, Shape::kZeroToFour}, {11, Shape::kInteger}}},
    {kDropChain, 0, 30, 60,
     {{1, Shape::kInteger}, {5, Shape::kInteger}, {9, Shape::kInteger}, {10, Shape::kInteger},
      {11, Shape::kInteger}, {12, Shape::kZeroOne}, {13, Shape::kZeroOne}, {14, Shape::kZeroOne},
      {15, Shape::kZeroOne}, {16, Shape::kNumber}, {20, Shape::kIntegerOrKb}, {21, Shape::kInteger},
      {24, Shape::kInteger}, {30, Shape::kLineBits}}},
    {kDropDorinfo, 0, 12, 13,
     {{4, Shape::kComPort}, {5, Shape::kBaud}, {6, Shape::kInteger}, {11, Shape::kInteger}, {12, Shape::kInteger}}},
    {kDropSfdoors, 0, 30, 40,
     {{1, Shape::kInteger}, {5, Shape::kInteger}, {6, Shape::kInteger}, {7, Shape::kInteger},
      {10, Shape::kTrueFalse}, {11, Shape::kInteger}, {21, Shape::kTrueFalse}, {24, Shape::kInteger}}},
    {kDropSfdoors, kShortSfdoors, 9, 19,
     {{1, Shape::kInteger}, {5, Shape::kInteger}, {6, Shape::kInteger}, {9, Shape::kTrueFalse},
      {10, Shape::kInteger}}},
    {kDropCallinfo, 0, 30, 40,
     {{2, Shape::kInteger}, {4, Shape::kInteger}, {5, Shape::kInteger}, {6, Shape::kColorMono},
      {8, Shape::kInteger}, {9, Shape::kInteger}}},
    {kDropTribbs, 0, 16, 20,
     {{1, Shape::kInteger}, {4, Shape::kInteger}, {5, Shape::kYesNo}, {6, Shape::kYesNo},
      {7, Shape::kInteger}, {11, Shape::kInteger}, {12, Shape::kInteger}, {13, Shape::kInteger},
      {14, Shape::kInteger}, {16, Shape::kYesNo}}},
};

}  // namespace

DropFormat RecogniseDropContent(std::string_view bytes) {
    std::vector<std::string> lines = SplitLines(bytes, 61);
    while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
    DropFormat found = kDropNone;
    for (const ContentShape& c : kContentShapes) {
        if (lines.size() < c.minLines || lines.size() > c.maxLines) continue;
        bool all = true;
        for (const LineShape& l : c.lines)
            all = all && (l.line == 0 || (l.line <= lines.size() && fits(lines[l.line - 1], l.shape)));
        if (!all || c.format == found) continue;
        if (found != kDropNone) return kDropNone;  // two formats fit: not beyond doubt
        found = c.format;
    }
    return found;
}

std::optional<DropFormat> DropFormatNamed(std::string_view name) {
    const std::string n = Upper(Trim(name));
    if (n.empty()) return std::nullopt;
    for (const auto& r : kRecognitions) {
        const std::string known = r.containedInName ? std::string(r.name) + "X.DEF" : r.name;
        const std::string stem = r.containedInName ? r.name : known.substr(0, known.find('.'));
        if (n == known || n == stem) return r.format;
        if (r.containedInName && n.rfind(r.name, 0) == 0 && n.size() >= 4 && n.compare(n.size() - 4, 4, ".DEF") == 0)
            return r.format;  // DORINFO1.DEF, DORINFO12.DEF
    }
    return std::nullopt;
}

std::string DropFormatName(DropFormat format) {
    for (const auto& r : kRecognitions)
        if (r.format == format) return r.containedInName ? std::string(r.name) + "x.DEF" : std::string(r.name);
    return {};
}

std::string DropFormatList() {
    // In the order the classic message gave them, the newer ones last.
    static constexpr DropFormat kOrder[] = {kDropUsersSys, kDropPcboardSys, kDropDoorSys, kDropCallinfo,
                                            kDropUserinfo, kDropDorinfo,    kDropSfdoors, kDropGtuser,
                                            kDropTribbs,   kDropDoor32,     kDropChain};
    std::string out;
    const std::size_t n = sizeof kOrder / sizeof kOrder[0];
    for (std::size_t i = 0; i < n; ++i) {
        out += DropFormatName(kOrder[i]);
        if (i + 2 < n) out += ", ";
        else if (i + 1 < n) out += " or ";
    }
    return out;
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
