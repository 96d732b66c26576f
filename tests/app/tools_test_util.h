// Shared by the tests of the wave, city and storm tools: a fresh door
// directory made the current directory, and what the caller got as text.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace galeview::testing {

// A new, empty current directory for one test, removed afterwards.
class DoorDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               ("galeview-tools-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    // Copies a fixture of tests/fixtures/tools into the door's directory, under another name if given.
    void fixture(const std::string& name, const std::string& as = "") {
        std::filesystem::copy_file(std::filesystem::path(GALEVIEW_FIXTURES) / "tools" / name,
                                   dir_ / (as.empty() ? name : as));
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path old_, dir_;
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
