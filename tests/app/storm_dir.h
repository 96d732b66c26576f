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

#include "support/fake_platform.h"

namespace galeview::testing {

class StormDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("galeview-storm-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto& e : fs::directory_iterator(GALEVIEW_FIXTURES "/storm")) fs::copy(e.path(), dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path old_, dir_;
};

// The caller types each piece one second after the one before, from second 1;
// returns the time of the last piece.
inline std::int64_t TypeEachSecond(FakePlatform& fp, const std::vector<std::string>& pieces,
                                   std::int64_t fromMs = 1000) {
    std::int64_t at = fromMs;
    for (const auto& p : pieces) {
        fp.line.type(p, at);
        at += 1000;
    }
    return at - 1000;
}

inline std::size_t CountOf(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

}  // namespace galeview::testing
