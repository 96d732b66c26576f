// Shared by the tests of the wave, city and storm tools: a fresh door
// directory made the current directory, and what the caller got as text.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/door_dir_test.h"
#include "support/text_util.h"

namespace galeview::testing {

// A door directory with the tools' fixtures at hand: fixture("city.dat")
// copies tests/fixtures/tools/city.dat in.
class ToolsDirTest : public DoorDirTest {
protected:
    void fixture(const std::string& name, const std::string& as = "") const { DoorDirTest::fixture("tools/" + name, as); }
};

}  // namespace galeview::testing
