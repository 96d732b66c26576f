// Helpers of the drop-file tests: fixtures, byte comparison that names the
// first differing offset, and a fixed start-up time.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dropfiles/drop_files.h"
#include "dropfiles/line_format.h"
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

// The file with line n's text (from 1) replaced and every break and byte
// around it as it was; a line past the end is added with a CR LF.
inline std::string WithLineText(const std::string& bytes, int n, const std::string& text) {
    SplitFile f = SplitLinesKept(bytes, 999);
    const auto at = static_cast<std::size_t>(n - 1);
    while (f.lines.size() <= at) {
        if (!f.breaks.empty() && f.breaks.back().empty()) f.breaks.back() = "\r\n";
        f.lines.emplace_back();
        f.breaks.emplace_back("\r\n");
    }
    f.lines[at] = text;
    std::string out;
    for (std::size_t i = 0; i < f.lines.size(); ++i) out += f.lines[i] + f.breaks[i];
    return out + f.rest;
}

// What the record looks like at the end of a session that changed nothing:
// completed, with all of its minutes left.
inline void EndUnchanged(Session& s) {
    CompleteSessionRecord(s);
    s.TimeLeft = s.MinutesLeft < 0 ? std::int16_t{0} : s.MinutesLeft;
}

}  // namespace galeview::dropfiles::test
