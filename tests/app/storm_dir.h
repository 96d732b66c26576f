// A fresh door directory for the storm screens: the small map and alert
// screen fixtures copied into a temporary directory that is the current
// directory while a test runs.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/door_dir_test.h"
#include "support/fake_platform.h"
#include "support/text_util.h"

namespace galeview::testing {

class StormDirTest : public DoorDirTest {
protected:
    void SetUp() override {
        DoorDirTest::SetUp();
        copyFixtures("storm");
    }
};

// The caller types each piece one second (or stepMs) after the one before,
// from second 1; returns the time of the last piece.
inline std::int64_t TypeEachSecond(FakePlatform& fp, const std::vector<std::string>& pieces,
                                   std::int64_t fromMs = 1000, std::int64_t stepMs = 1000) {
    std::int64_t at = fromMs;
    for (const auto& p : pieces) {
        fp.line.type(p, at);
        at += stepMs;
    }
    return at - stepMs;
}

}  // namespace galeview::testing
