// Round trip of the line formats through a session that changed nothing:
// what was written once is written again byte for byte, and a file already
// in the shape its format writes comes back byte for byte, read as the same
// record. The first byte picks the format, the rest is the file.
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
    const Pass second = readAndWrite(format, first.written);
    // What was written back is written back byte for byte.
    if (second.written != first.written) std::abort();
    // A file the rules do not reshape (no line added or dropped, nothing
    // past the table) comes back itself, and so reads as the same record.
    const std::size_t linesBefore = SplitLines(bytes, 999).size();
    const std::size_t linesAfter = SplitLines(first.written, 999).size();
    if (linesAfter == linesBefore && first.kept.rest.empty() && first.written != bytes) std::abort();
    if (first.written == bytes && second.s != first.s) std::abort();
    return 0;
}
