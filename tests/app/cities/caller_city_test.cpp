// The caller's city as each drop file that carries one gives it, matched
// against city.dat for item C's offer: case, blanks and the comma do not
// matter; the state must be there; a place city.dat lacks offers nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "app/cities/city_db.h"
#include "app/cities/city_search.h"
#include "dropfiles/drop_test_util.h"
#include "support/door_dir_test.h"

using namespace galeview;
using dropfiles::test::Fixture;
using dropfiles::test::Inputs;
using dropfiles::test::WithLineText;

namespace {

class CallerCity : public galeview::testing::DoorDirTest {
protected:
    void SetUp() override {
        DoorDirTest::SetUp();
        std::ofstream f("city.dat", std::ios::binary);
        for (const auto& r : {app::cities::MakeCityRecord("FORT MYERS, FL", "81.87", "26.64"),
                              app::cities::MakeCityRecord("TAMPA, FL", "82.48", "27.97"),
                              app::cities::MakeCityRecord("BADPLACE, ZZ", "east", "north")})
            f << app::cities::CityRecordBytes(r);
    }
};

// A binary drop file with a text field at offset `at`, `width` bytes, NUL-padded.
std::string WithField(std::string bytes, std::size_t at, std::size_t width, const std::string& text) {
    std::string field = text.substr(0, width);
    field.resize(width, '\0');
    return bytes.replace(at, width, field);
}

// The city the session record holds after the drop file was read.
using Reader = std::string (*)(const std::string& city);
std::string ByLine(dropfiles::DropFormat f, const char* fixture, int line, const std::string& city) {
    dropfiles::Session s;
    dropfiles::DropKept kept;
    EXPECT_TRUE(dropfiles::ReadLineDropFile(f, WithLineText(Fixture(fixture), line, city), s, kept, Inputs()));
    return s.City;
}

}  // namespace

TEST_F(CallerCity, EveryDropFileWithACityLine) {
    struct Format {
        const char* name;
        Reader read;
    } formats[] = {
        {"DOOR.SYS", [](const std::string& c) { return ByLine(dropfiles::kDropDoorSys, "doorsys_full.sys", 11, c); }},
        {"CALLINFO.BBS", [](const std::string& c) { return ByLine(dropfiles::kDropCallinfo, "callinfo.bbs", 3, c); }},
        {"DORINFO1.DEF", [](const std::string& c) { return ByLine(dropfiles::kDropDorinfo, "dorinfo1.def", 9, c); }},
        {"SFDOORS.DAT", [](const std::string& c) { return ByLine(dropfiles::kDropSfdoors, "sfdoors.dat", 32, c); }},
        {"TRIBBS.SYS", [](const std::string& c) { return ByLine(dropfiles::kDropTribbs, "tribbs.sys", 9, c); }},
        {"USERS.SYS",
         [](const std::string& c) {
             dropfiles::Session s;
             dropfiles::DropKept kept;
             dropfiles::ReadUsersSys(WithField(Fixture("users_1500.sys"), 66, 25, c), Fixture("pcboard.sys"), s, kept);
             return s.City;
         }},
        {"PCBOARD.SYS (the user record)",
         [](const std::string& c) {
             dropfiles::Session s;
             dropfiles::DropKept kept;
             dropfiles::ReadPcboardSys(Fixture("pcboard.sys"), s, kept);
             dropfiles::ReadPcbUserRecord(WithField(Fixture("pcbuser.rec"), 25, 24, c), s, kept);
             return s.City;
         }},
    };
    struct City {
        const char* given;
        const char* found;  // the record's name, or empty when nothing is offered
    } cities[] = {
        {"Fort Myers, FL", "FORT MYERS, FL"},
        {"FORT MYERS FL", "FORT MYERS, FL"},
        {"  fort   myers ,fl  ", "FORT MYERS, FL"},
        {"tampa,fl", "TAMPA, FL"},
        {"", ""},
        {"          ", ""},
        {"Fort Myers", ""},           // no state
        {"Fort Myers, Florida", ""},  // the state not as city.dat writes it
        {"FortMyers, FL", ""},
        {"Atlantis, ZZ", ""},  // not in city.dat
        {"Badplace, ZZ", ""},  // in it, but its co-ordinates are no position
    };
    for (const Format& f : formats) {
        for (const City& c : cities) {
            const auto record = app::cities::CityOfCaller(dir(), f.read(c.given));
            EXPECT_EQ(record ? record->cityState.substr(0, record->cityState.find_last_not_of(' ') + 1) : "",
                      c.found)
                << f.name << " with \"" << c.given << "\"";
        }
    }
}

TEST_F(CallerCity, DropFilesWithoutACityOfferNone) {
    dropfiles::Session s;
    dropfiles::DropKept kept;
    ASSERT_TRUE(dropfiles::ReadLineDropFile(dropfiles::kDropDoor32, Fixture("door32.sys"), s, kept, Inputs()));
    EXPECT_EQ(s.City, "");
    EXPECT_FALSE(app::cities::CityOfCaller(dir(), s.City));
    // No city.dat at all: nothing is offered, and none is made.
    std::filesystem::remove("city.dat");
    EXPECT_FALSE(app::cities::CityOfCaller(dir(), "Tampa, FL"));
    EXPECT_FALSE(std::filesystem::exists("city.dat"));
}
