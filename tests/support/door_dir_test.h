// A test that runs in a fresh, empty directory of its own, made the current
// directory (the door's directory) while it runs and removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace galeview::testing {

class DoorDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("galeview-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

    const std::filesystem::path& dir() const { return dir_; }

    // Copies every file of tests/fixtures/<folder> into the directory.
    void copyFixtures(const std::string& folder) const {
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(GALEVIEW_FIXTURES) / folder))
            std::filesystem::copy(e.path(), dir_);
    }
    // Copies one fixture (a path below tests/fixtures) into the directory, under another name if given.
    void fixture(const std::string& path, const std::string& as = "") const {
        const std::filesystem::path from = std::filesystem::path(GALEVIEW_FIXTURES) / path;
        std::filesystem::copy_file(from, dir_ / (as.empty() ? from.filename().string() : as));
    }
    static std::string slurp(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::filesystem::path old_, dir_;
};

}  // namespace galeview::testing
