// What the fuzz targets share: a scratch directory of the process's own as
// the door's directory, a fuzz input cut into parts, and whole door
// routines run on the fake platform until the session ends.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/runtime_error.h"
#include "doorkit/door.h"
#include "support/fake_platform.h"

namespace galeview::fuzz {

// Aborts, so that libFuzzer keeps the input, when a property does not hold;
// says first which check it was.
inline void Check(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "check failed at %s:%d\n", file, line);
    std::abort();
}

// A fresh directory under the temporary directory, made the current one the
// first time it is asked for and removed when the process ends. Targets that
// use it need their corpus and artefact paths given absolute.
inline const std::filesystem::path& ScratchDir() {
    struct Dir {
        std::filesystem::path path;
        Dir() {
            std::string tmpl = (std::filesystem::temp_directory_path() / "galeview-fuzz-XXXXXX").string();
            Check(::mkdtemp(tmpl.data()) != nullptr);
            path = tmpl;
            std::filesystem::current_path(path);
        }
        ~Dir() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir;
    return dir.path;
}

inline void WriteScratchFile(std::string_view name, std::string_view bytes) {
    std::ofstream(ScratchDir() / name, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The part before the first NUL and the part after it; without a NUL, the
// whole input twice (so a plain fixture seeds both parts).
inline std::pair<std::string_view, std::string_view> SplitAtNul(std::string_view data) {
    const auto nul = data.find('\0');
    if (nul == std::string_view::npos) return {data, data};
    return {data.substr(0, nul), data.substr(nul + 1)};
}

// Runs a door routine until it returns or the session ends. Run-time errors
// are how bad input ends a feature; a door that waits without letting time
// pass makes the fake waiter throw, which is left to end the run.
template <class F>
void RunToEnd(F&& f) {
    try {
        f();
    } catch (const doorkit::SessionEnd&) {
    } catch (const base::RuntimeError&) {
    }
}

// A caller who types Enter every second for a while and then hangs up, so
// that any screen of prompts comes to an end on virtual time.
inline void CallerPressesEnterThenHangsUp(testing::FakePlatform& fp, int presses, std::int64_t startMs = 1000) {
    for (int i = 0; i < presses; ++i) fp.line.type("\r", startMs + 1000 * i);
    fp.line.dropCarrier(startMs + 1000 * presses + 500);
}

}  // namespace galeview::fuzz
