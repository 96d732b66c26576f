// Helpers of the drop-file tests: fixtures, byte comparison that names the
// first differing offset, and a fixed start-up time.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dropfiles/drop_files.h"
#include "support/fake_platform.h"

namespace galeview::dropfiles::test {

inline std::string Fixture(const std::string& name) {
    std::ifstream f(std::string(GALEVIEW_FIXTURES) + "/dropfiles/" + name, std::ios::binary);
    EXPECT_TRUE(f.good()) << "missing fixture " << name;
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    std::size_t from = i < 20 ? 0 : i - 20;
    return ::testing::AssertionFailure()
           << "first difference at offset " << i << " (sizes " << actual.size() << " and " << expected.size()
           << ")\n  actual:   " << galeview::testing::Escaped(actual.substr(from, 60))
           << "\n  expected: " << galeview::testing::Escaped(expected.substr(from, 60));
}

// 31 January 1995, 14:30:00.
inline DropInputs Inputs(std::string path = {}) {
    DropInputs in;
    in.now = platform::LocalTime{1995, 1, 31, 14, 30, 0, 0};
    in.dropPath = std::move(path);
    return in;
}

}  // namespace galeview::dropfiles::test
