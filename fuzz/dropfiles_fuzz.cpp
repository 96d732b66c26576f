// Fuzzes every drop-file reader, and the writer after it: the first byte
// picks the format, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/runtime_error.h"
#include "dropfiles/drop_files.h"

using namespace galeview::dropfiles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const DropFormat kFormats[] = {kDropPcboardSys, kDropUsersSys, kDropDoorSys, kDropCallinfo, kDropDorinfo,
                                          kDropSfdoors,    kDropUserinfo, kDropGtuser,  kDropTribbs,
                                          kDropDoor32,     kDropChain};
    const DropFormat format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
    Session s;
    DropKept kept;
    DropInputs in;
    in.now = galeview::platform::LocalTime{1995, 1, 31, 23, 59, 0, 0};
    in.dropPath = "/bbs/DORINFO1.DEF";
    in.configComPort = bytes.substr(0, 3);
    try {
        if (format == kDropPcboardSys) {
            if (ReadPcboardSys(bytes, s, kept) == DropReadResult::kReadOk) {
                ReadPcbUserRecord(bytes, s, kept);
                (void)UsersPathFromPcboardDat(bytes);
            }
        } else if (format == kDropUsersSys) {
            (void)ReadUsersSys(bytes, bytes, s, kept);
            ReadPcbUserRecord(bytes.size() > 128 ? bytes.substr(128) : bytes, s, kept);
        } else {
            (void)CheckDropBytes(format, bytes);
            (void)RecogniseDropContent(bytes);
            ReadLineDropFile(format, bytes, s, kept, in);
        }
        CompleteSessionRecord(s);
        UpdateDerivedTimes(s, 5);
        (void)WriteLineDropFile(s, kept);
        if (format == kDropPcboardSys || format == kDropUsersSys) {
            // The binary files go back in their own length.
            const std::string pcb = WritePcboardSys(s, kept);
            if (!kept.pcboardSys.empty() && pcb.size() != kept.pcboardSys.size()) std::abort();
            const std::string users = WriteUsersSys(s, kept, in.now);
            if (!kept.usersSys.empty() && users.size() != kept.usersSys.size()) std::abort();
            (void)WritePcbUserRecord(s, kept);
        }
    } catch (const galeview::base::RuntimeError&) {
        // Run-time errors are how bad records end a session; not a fault.
    }
    return 0;
}
