// Shared by the tests of the wave, city and storm tools: a fresh door
// directory made the current directory, and what the caller got as text.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/door_dir_test.h"

namespace galeview::testing {

// A door directory with the tools' fixtures at hand: fixture("city.dat")
// copies tests/fixtures/tools/city.dat in.
class ToolsDirTest : public DoorDirTest {
protected:
    void fixture(const std::string& name, const std::string& as = "") const { DoorDirTest::fixture("tools/" + name, as); }
};

// The bytes with escape sequences and bells taken out: the text in the order sent.
inline std::string PlainText(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            i += 2;
            while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e)) ++i;
            continue;
        }
        if (c == '\x07') continue;
        out += c;
    }
    return out;
}

inline std::size_t CountOf(std::string_view hay, std::string_view needle) {
    std::size_t n = 0;
    for (auto p = hay.find(needle); p != std::string_view::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

}  // namespace galeview::testing
