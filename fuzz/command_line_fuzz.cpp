// The command line: words separated by NUL bytes. Either it is refused
// with a message, or every COM port maps to a device path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "doorkit/command_line.h"
#include "fuzz_util.h"

using namespace galeview::doorkit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) words.emplace_back();
        else words.back() += static_cast<char>(data[i]);
    }
    try {
        const CommandLine cl = ParseCommandLine(words);
        for (int com = 0; com <= 9; ++com) (void)ComDevicePath(cl, com);
    } catch (const CommandLineError& e) {
        galeview::fuzz::Check(!e.message.empty());
    }
    return 0;
}
