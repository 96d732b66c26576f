// Round trip of the line formats through a session that changed nothing:
// every file comes back byte for byte and reads again as the same record;
// through one that took a minute, the file keeps its lines (none added or
// dropped) and the bytes past the table. The first byte picks the format,
// the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dropfiles/drop_files.h"
#include "dropfiles/line_format.h"

using namespace galeview::dropfiles;

namespace {

struct Pass {
    Session s;
    DropKept kept;
    std::string written;
};

Pass readAndWrite(DropFormat format, const std::string& bytes) {
    Pass p;
    DropInputs in;
    in.now = galeview::platform::LocalTime{1995, 1, 31, 23, 59, 0, 0};
    in.dropPath = "/bbs/DORINFO1.DEF";
    ReadLineDropFile(format, bytes, p.s, p.kept, in);
    CompleteSessionRecord(p.s);
    p.s.TimeLeft = p.s.MinutesLeft < 0 ? std::int16_t{0} : p.s.MinutesLeft;
    p.written = WriteLineDropFile(p.s, p.kept).value_or("");
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const DropFormat kFormats[] = {kDropDoorSys, kDropCallinfo, kDropDorinfo, kDropSfdoors,
                                          kDropUserinfo, kDropTribbs,  kDropDoor32, kDropChain};
    const DropFormat format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Pass first = readAndWrite(format, bytes);
    if (first.written != bytes) std::abort();
    const Pass second = readAndWrite(format, first.written);
    if (second.s != first.s) std::abort();

    // A minute taken and the level raised: the same lines, the same tail.
    Pass changed = first;
    changed.s.TimeLeft = static_cast<std::int16_t>(changed.s.TimeLeft > 0 ? changed.s.TimeLeft - 1 : 0);
    changed.s.MinutesInDoor = 1;
    if (changed.s.SecurityLevel < 1000000) changed.s.SecurityLevel += 1;
    const std::string written = WriteLineDropFile(changed.s, changed.kept).value_or("");
    if (SplitLines(written, 999).size() != SplitLines(bytes, 999).size()) std::abort();
    const std::string& rest = first.kept.rest;
    if (written.size() < rest.size() || written.compare(written.size() - rest.size(), rest.size(), rest) != 0)
        std::abort();
    return 0;
}
