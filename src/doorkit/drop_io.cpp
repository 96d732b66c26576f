#include "doorkit/drop_io.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/text.h"
#include "doorkit/error_trap.h"
#include "doorkit/sysinfo.h"
#include "dropfiles/line_format.h"
#include "platform/files.h"

namespace galeview::doorkit {

namespace fs = std::filesystem;

namespace {

// The drop file cannot be used: the sysop's screen says so for a while,
// then the start ends through the error trap with the format's check code.
[[noreturn]] void endUnreadable(Door& d, dropfiles::DropFormat format, const StartupProblem& problem) {
    auto& sc = d.screen;
    sc.clear(sc.windowTop(), 1, sc.windowBottom(), screen::kScreenCols, 0x07);
    LocalText(d, 19, 20, "Error reading System File!!", 0x0C);
    sc.setCursor(20, 1);
    StartupPause(d, 4);
    StartupErrorTrap(d, problem, dropfiles::CheckCodeFor(format));
}

// The drop file (named as the configuration or --dropfile gives it) is
// missing: tell the sysop, then end through the error trap with the
// format's check code.
[[noreturn]] void dropFileMissing(Door& d, dropfiles::DropFormat format, const std::string& named) {
    endUnreadable(d, format,
                  {53, kExitDropFile, "the drop file " + named + " is not there, or cannot be read",
                   "check that the BBS writes this node's drop file there (--dropfile, or line 1 of the "
                   "configuration file, must name it) and that the user the BBS runs the door as may read it"});
}

// A drop file that was there but could not be used, in words.
StartupProblem unusableDropFile(const std::string& named, const base::RuntimeError& e) {
    StartupProblem p{e.number, kExitDropFile, "the drop file " + named + " cannot be read (" + ErrorText(e.number) + ")",
                     "check the drop file the BBS writes for this door"};
    if (e.number == 62) {
        p.what = "the drop file " + named + " is empty or ends before the caller's name";
        p.fix = "check that the BBS writes the drop-file type its name says, and writes it before the door starts";
    } else if (e.number == 64) {
        p.what = "the drop file " + named + " holds no drop file of the format its name says";
        p.fix = "set the BBS to write the drop-file type the file's name says, or name the file by the type it writes";
    }
    return p;
}

// A drop file that is there but is no file to read (a FIFO, a device, a
// directory, or longer than any drop file): the sysop is told what it is,
// and the start ends as for a missing one, with error 75.
[[noreturn]] void dropFileRefused(Door& d, dropfiles::DropFormat format, const std::string& named,
                                  const std::string& path, int err) {
    endUnreadable(d, format,
                  {base::ErrorNumberForErrno(err), kExitDropFile,
                   "the drop file " + named + " " + platform::ReadFailureText(path, err, kDropFileCap),
                   "have the BBS write the drop file there as a plain file of a few kilobytes, and take away "
                   "what stands in its place"});
}

bool refusedRead(int err) { return err == base::kNotRegularFile || err == base::kOverCap; }

// A file beside the drop file that the BBS wrote with it (PCBOARD.SYS,
// PCBOARD.DAT): read under the drop file's cap; refused like it.
std::optional<std::string> readCompanion(Door& d, const std::string& path, dropfiles::DropFormat format) {
    auto bytes = platform::ReadWholeFile(path, kDropFileCap);
    if (!bytes && refusedRead(errno)) dropFileRefused(d, format, path, path, errno);
    return bytes;
}

// The whole file at a located path, or the "missing" end for its format. A
// file with nothing to read (empty, or ending before the caller's name) is
// the runtime's "input past end": the session would start for nobody and
// write a skeleton over what the BBS wrote.
std::string readOrEnd(Door& d, const std::optional<std::string>& path, dropfiles::DropFormat format,
                      const std::string& named) {
    std::optional<std::string> bytes;
    if (path) bytes = platform::ReadWholeFile(*path, kDropFileCap);
    if (!bytes && path && refusedRead(errno)) dropFileRefused(d, format, named, *path, errno);
    if (!bytes) dropFileMissing(d, format, named);
    switch (dropfiles::CheckDropBytes(format, *bytes)) {
        case dropfiles::DropFileCheck::kUsable: break;
        case dropfiles::DropFileCheck::kEmptyFile:
        case dropfiles::DropFileCheck::kTooShort: throw base::RuntimeError{62, "the drop file ends too soon"};
        case dropfiles::DropFileCheck::kUnknownFormat: throw base::RuntimeError{64, "no reader for this drop file"};
    }
    return *bytes;
}

// A file of the given name in the directory of another, found ignoring case.
std::optional<std::string> beside(const std::string& file, std::string_view name) {
    auto found = platform::ResolveCaseInsensitive(fs::path(file).parent_path(), name);
    if (!found) return std::nullopt;
    return found->string();
}

dropfiles::DropInputs inputsFor(Door& d, const DoorConfig& config, std::optional<int> node) {
    dropfiles::DropInputs in;
    in.now = d.sys.clock.now();
    in.dropPath = config.DropPath;
    if (config.lines.size() >= 5) in.configComPort = config.lines[4];
    if (config.lines.size() >= 6) in.configNode = config.lines[5];
    else if (node) in.configNode = std::to_string(*node);
    return in;
}

// Whether the drop file just read named the caller's node itself. The
// binary formats always do; a line format does when its node line is there
// and not blank; DORINFOx.DEF by the digit in its name.
bool dropFileNamesNode(const Door& d, dropfiles::DropFormat format) {
    using namespace dropfiles;
    struct NodeLine {
        DropFormat format;
        std::size_t line;  // 1-based
    };
    static constexpr NodeLine kNodeLines[] = {{kDropDoorSys, 4}, {kDropCallinfo, 35}, {kDropSfdoors, 24}, {kDropTribbs, 11},
                                            {kDropDoor32, 11}};
    if (format == kDropChain) return false;  // CHAIN.TXT has no node line
    // DORINFOx.DEF's digit is no node for BBS packages that always write
    // DORINFO1.DEF: --node says which.
    if (format == kDropDorinfo) return false;
    // Node 0 in PCBOARD.SYS: a system of one node, or a BBS that does not say.
    if ((format == kDropPcboardSys || format == kDropUsersSys) && d.dropKept.pcboardSys.size() > 111 &&
        d.dropKept.pcboardSys[111] == '\0')
        return false;
    for (const NodeLine& n : kNodeLines) {
        if (n.format == format)
            return d.dropKept.lines.size() >= n.line && !base::Trim(d.dropKept.lines[n.line - 1]).empty();
    }
    return true;  // PCBOARD.SYS and USERS.SYS; USERINFO.DAT through its DOOR.SYS
}

// A time left that is no number would start a session timed from nothing
// (the caller told time is up at once): the start ends in words instead.
void checkTimeLeft(Door& d, dropfiles::DropFormat format, const std::string& named) {
    const int line = dropfiles::TimeLeftLineNotANumber(format, d.dropKept);
    if (line == 0) return;
    const std::string held = base::Trim(dropfiles::KeptLine(d.dropKept, line));
    LocalLine(d, "The drop file gives no number for the caller's time left.", 0x07);
    EndStartup(d, {13, kExitDropFile,
                   "the drop file " + named + " gives the caller's time left on line " + std::to_string(line) + " as " +
                       (held.empty() ? std::string("nothing") : "\"" + held + "\"") +
                       ", which is not a number",
                   "check that the BBS writes the drop-file type " + dropfiles::DropFormatName(format) +
                       " for this door, and writes it whole before the door starts"});
}

// Keeps what start-up read of a file the write-back will write over.
void keepAsRead(Door& d, const std::string& path, const std::string& bytes) {
    d.filesAsRead.push_back({path, platform::IdentityOf(path), bytes});
}

const Door::FileAsRead* asReadOf(const Door& d, const std::string& path) {
    for (const auto& f : d.filesAsRead)
        if (f.path == path) return &f;
    return nullptr;
}

// Why a file to write over is no longer the one start-up read, in words
// that end "during the session"; empty when it still is.
std::string changedMeanwhile(const Door::FileAsRead& f, int* number) {
    const auto now = platform::IdentityOf(f.path);
    if (!now) {
        *number = 53;
        return errno == ENOENT ? "was deleted" : "could no longer be found";
    }
    *number = 75;
    if (f.identity && *now != *f.identity) return "was replaced by another file";
    const auto bytes = platform::ReadWholeFile(f.path);
    if (!bytes) return "could no longer be read";
    if (*bytes == f.bytes) return {};
    if (bytes->size() < f.bytes.size() && f.bytes.compare(0, bytes->size(), *bytes) == 0) return "was cut short";
    return "was rewritten by another program";
}

// Every file the write-back writes over, checked before any is written:
// false, with the reason logged, when one is not the file start-up read.
bool stillAsRead(Door& d) {
    for (const auto& f : d.filesAsRead) {
        int number = 0;
        const std::string why = changedMeanwhile(f, &number);
        if (why.empty()) continue;
        const std::string sentence = "The drop file " + f.path + " " + why +
                                     " during the session, so nothing was written back to it" +
                                     (number == 53 ? " and it was not made again." : ".");
        AppendErrorLog(d, ErrorTrapLogLine(number, kLineDropWrite, d.sys.clock.now()));
        AppendErrorLog(d, sentence);
        d.diagnostic(sentence);
        return false;
    }
    return true;
}

// Replaces a file whole; where its directory cannot be written (a node
// folder of the BBS's own), rewrites it in place, which needs only the file
// itself writable, and logs that it did.
void replaceOrTrap(Door& d, const std::string& path, const std::string& bytes) {
    int err = 0;
    if (platform::ReplaceFileAtomically(path, bytes, &err)) return;
    if (err == EACCES || err == EPERM) {
        const auto* read = asReadOf(d, path);
        int inPlaceErr = 0;
        if (platform::RewriteFileInPlace(path, bytes, read && read->identity ? &*read->identity : nullptr,
                                         &inPlaceErr)) {
            AppendErrorLog(d, "The directory of the drop file " + path +
                                  " cannot be written, so the drop file was rewritten in place.");
            return;
        }
        if (inPlaceErr != EACCES && inPlaceErr != EPERM) err = inPlaceErr;
    }
    // The error line's number alone ("Device I/O Error") says too little:
    // the sentence after it says which file and what the system answered.
    const std::string sentence = "The drop file " + path + " could not be written back (" + std::strerror(err) +
                                 "), so the BBS keeps what it wrote there.";
    d.diagnostic(sentence);
    try {
        ErrorTrap(d, base::ErrorNumberForErrno(err), kLineDropWrite);
    } catch (const SessionEnd&) {
        AppendErrorLog(d, sentence);
        throw;
    }
}

// Replaces a file the write-back writes over unless its new bytes are the
// ones start-up read (and stillAsRead found there still): the file is then
// left as it is, with nothing to make durable.
void replaceIfChanged(Door& d, const std::string& path, const std::string& bytes) {
    const auto* read = asReadOf(d, path);
    if (read && read->bytes == bytes) return;
    replaceOrTrap(d, path, bytes);
}

// The PCBoard user file named by line 29 of PCBOARD.DAT, when this machine
// has both. Systems that only write PCBOARD.SYS have neither: the session
// then goes on with what PCBOARD.SYS gave, and no user record is written.
std::optional<std::string> locateUsersFile(Door& d, const std::optional<std::string>& dropFile, const EnvLookup& env) {
    const auto pcbdat = env("PCBDAT");
    const auto datFile = pcbdat ? LocateConfiguredFile(*pcbdat) : (dropFile ? beside(*dropFile, "PCBOARD.DAT") : std::nullopt);
    if (!datFile) return std::nullopt;
    const auto dat = readCompanion(d, *datFile, static_cast<dropfiles::DropFormat>(d.session.DropType));
    if (!dat) return std::nullopt;
    try {
        d.session.UsersPath = dropfiles::UsersPathFromPcboardDat(*dat);
    } catch (const base::RuntimeError&) {
        return std::nullopt;  // no line 29
    }
    if (d.session.UsersPath.empty()) return std::nullopt;
    return LocateConfiguredFile(d.session.UsersPath);
}

// Reads the caller's record from the user file, when there is one.
void readUserRecord(Door& d, const std::optional<std::string>& dropFile, const EnvLookup& env) {
    const auto users = locateUsersFile(d, dropFile, env);
    if (!users) return;
    const auto record = platform::ReadRecord(*users, dropfiles::UserRecordIndex(d.session), dropfiles::kUserRecordSize);
    if (!record) return;
    dropfiles::ReadPcbUserRecord(*record, d.session, d.dropKept);
    d.usersFile = *users;
}

}  // namespace

std::optional<std::string> StandInDropFile(const std::string& named) {
    if (named.empty() || LocateConfiguredFile(named)) return std::nullopt;
    if (dropfiles::RecogniseDropFormat(named) != dropfiles::kDropNone) return std::nullopt;
    const std::string parent = fs::path(named).parent_path().string();
    const auto folder = parent.empty() ? std::optional<std::string>(".") : LocateConfiguredFile(parent);
    if (!folder) return std::nullopt;
    std::optional<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(*folder, ec)) {
        std::error_code fileEc;
        if (!e.is_regular_file(fileEc)) continue;
        if (dropfiles::RecogniseDropFormat(e.path().filename().string()) == dropfiles::kDropNone) continue;
        if (found) return std::nullopt;  // two: which one the BBS wrote now cannot be told
        found = (parent.empty() ? e.path().filename() : fs::path(parent) / e.path().filename()).string();
    }
    return found;
}

dropfiles::DropFormat DropFormatByContent(const DoorConfig& config) {
    const auto located = LocateConfiguredFile(config.openPath);
    const auto bytes = located ? platform::ReadWholeFile(*located, kDropFileCap) : std::nullopt;
    return bytes ? dropfiles::RecogniseDropContent(*bytes) : dropfiles::kDropNone;
}

void ReadDropFile(Door& d, const DoorConfig& config, dropfiles::DropFormat format, const EnvLookup& env,
                  std::optional<int> node) {
    using namespace dropfiles;
    auto& s = d.session;
    const auto located = LocateConfiguredFile(config.openPath);
    const DropInputs in = inputsFor(d, config, node);
    try {
        switch (format) {
            case kDropUserinfo: {
                // The DOOR.SYS of the same directory first, then USERINFO.DAT over it.
                const auto doorSys = located ? beside(*located, "DOOR.SYS") : std::nullopt;
                s.DropType = kDropDoorSys;
                const std::string doorBytes = readOrEnd(d, doorSys, kDropDoorSys, "DOOR.SYS beside " + config.openPath);
                ReadLineDropFile(kDropDoorSys, doorBytes, s, d.dropKept, in);
                checkTimeLeft(d, kDropDoorSys, "DOOR.SYS beside " + config.openPath);
                s.DropType = kDropUserinfo;
                const std::string bytes = readOrEnd(d, located, kDropUserinfo, config.openPath);
                ReadLineDropFile(kDropUserinfo, bytes, s, d.dropKept, in);
                keepAsRead(d, *located, bytes);
                break;
            }
            case kDropPcboardSys: {
                s.DropType = kDropPcboardSys;
                const std::string bytes = readOrEnd(d, located, format, config.openPath);
                if (ReadPcboardSys(bytes, s, d.dropKept) != DropReadResult::kReadOk)
                    EndStartup(d, unusableDropFile(config.openPath, {62, ""}));
                keepAsRead(d, *located, bytes);
                readUserRecord(d, located, env);
                break;
            }
            case kDropUsersSys: {
                s.DropType = kDropUsersSys;
                const auto pcboardSys = located ? beside(*located, "PCBOARD.SYS") : std::nullopt;
                const std::string pcbBytes =
                    pcboardSys ? readCompanion(d, *pcboardSys, kDropUsersSys).value_or("") : "";
                const std::string bytes = readOrEnd(d, located, kDropUsersSys, config.openPath);
                switch (ReadUsersSys(bytes, pcbBytes, s, d.dropKept)) {
                    case DropReadResult::kReadOk: break;
                    case DropReadResult::kNoPcboardSys:
                        LocalLine(d, "Error reading PCBOARD.SYS", 0x07);
                        StartupPause(d, 4);
                        EndStartup(d, {53, kExitDropFile, "USERS.SYS needs the PCBOARD.SYS beside it, and " +
                                                              config.openPath + " has none",
                                       "let the BBS write PCBOARD.SYS in the same folder"});
                    case DropReadResult::kNoConnectSpeed: EndStartup(d, unusableDropFile(config.openPath, {62, ""}));
                }
                d.pcboardSysFile = pcboardSys.value_or("");
                keepAsRead(d, *located, bytes);
                if (pcboardSys) keepAsRead(d, *pcboardSys, pcbBytes);
                readUserRecord(d, located, env);
                break;
            }
            default: {
                s.DropType = static_cast<std::int16_t>(format);
                const std::string bytes = readOrEnd(d, located, format, config.openPath);
                if (!ReadLineDropFile(format, bytes, s, d.dropKept, in))
                    throw base::RuntimeError{5, "no reader for this drop-file format"};
                checkTimeLeft(d, format, config.openPath);
                keepAsRead(d, *located, bytes);
                break;
            }
        }
    } catch (const base::RuntimeError& e) {
        StartupErrorTrap(d, unusableDropFile(config.openPath, e));
    }
    if (node && format != kDropGtuser && !dropFileNamesNode(d, format)) s.NodeNumber = static_cast<std::int16_t>(*node);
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
        case kDropTribbs:
        case kDropDoor32:
        case kDropChain: {
            std::optional<std::string> bytes;
            try {
                bytes = WriteLineDropFile(d.session, d.dropKept);
            } catch (const base::RuntimeError& e) {
                ErrorTrap(d, e.number, kLineDropWrite);
            }
            if (!bytes) return DropWrite::kNothingToWrite;
            if (!stillAsRead(d)) return DropWrite::kChangedMeanwhile;
            replaceIfChanged(d, d.dropFile, *bytes);
            return DropWrite::kWritten;
        }
        case kDropPcboardSys:
        case kDropUsersSys: {
            const bool users = d.session.DropType == kDropUsersSys;
            std::string record, pcboardSys, usersSys;
            try {
                if (!d.usersFile.empty()) record = WritePcbUserRecord(d.session, d.dropKept);
                pcboardSys = WritePcboardSys(d.session, d.dropKept);
                if (users) usersSys = WriteUsersSys(d.session, d.dropKept, d.sys.clock.now());
            } catch (const base::RuntimeError& e) {
                ErrorTrap(d, e.number, kLineDropWrite);
            }
            if (!stillAsRead(d)) return DropWrite::kChangedMeanwhile;
            // Only the caller's record of the shared user file is rewritten, in place.
            if (!d.usersFile.empty() && record != d.dropKept.userRecord) {
                int err = 0;
                if (!platform::WriteRecord(d.usersFile, UserRecordIndex(d.session), record, &err))
                    ErrorTrap(d, base::ErrorNumberForErrno(err), kLineDropWrite);
            }
            const std::string& pcbFile = users ? d.pcboardSysFile : d.dropFile;
            if (!pcbFile.empty()) replaceIfChanged(d, pcbFile, pcboardSys);
            if (users) replaceIfChanged(d, d.dropFile, usersSys);
            return DropWrite::kWritten;
        }
        default:
            return DropWrite::kUnknownFormat;
    }
}

}  // namespace galeview::doorkit
