// Menu item F on the fake platform, with a real city.dat in the door's
// directory: matches anywhere in the name, one screen per record, the More
// prompt, and the ways out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/cities/city_db.h"
#include "app/cities/city_search.h"
#include "app/gale.h"
#include "app/tools_test_util.h"
#include "support/caller_terminal.h"
#include "support/fake_platform.h"

using namespace galeview;
using galeview::testing::CallerTerminal;
using galeview::testing::CountOf;
using galeview::testing::Escaped;
using galeview::testing::FakePlatform;
using galeview::testing::PlainText;
namespace fs = std::filesystem;

namespace {

class CitySearchTest : public galeview::testing::ToolsDirTest {
protected:
    // The keys at second 1, and then (when given) the closing pause's Enter
    // at second 5, well after an answer that completed by itself.
    std::string search(const std::string& keys, bool thenEnter = false) {
        fp.line.type(keys, 1000);
        if (thenEnter) fp.line.type("\r", 5000);
        app::Gale g{fp.door};
        app::cities::SearchCity(g);
        return fp.line.sent();
    }
    FakePlatform fp;
};

const std::string kClear = "\x1b[2J\x1b[H";

}  // namespace

// city.dat holds FORT MYERS, FL; HOUSTON, TX; FLORENCE, AL; MIAMI, FL.
TEST_F(CitySearchTest, WordAnywhereInTheNameAndOneScreenPerRecord) {
    fixture("city.dat");
    const std::string sent = search("fl\ryyy", true);
    const std::string plain = PlainText(sent);
    const auto fort = plain.find("FORT MYERS, FL");
    const auto florence = plain.find("FLORENCE, AL");
    const auto miami = plain.find("MIAMI, FL");
    ASSERT_NE(fort, std::string::npos);
    ASSERT_NE(florence, std::string::npos);
    ASSERT_NE(miami, std::string::npos);
    EXPECT_LT(fort, florence);
    EXPECT_LT(florence, miami);
    EXPECT_EQ(plain.find("HOUSTON"), std::string::npos);
    EXPECT_EQ(CountOf(plain, "More:"), 3u);
    // The first screen, then a clear after each record shown; HOUSTON, read
    // on a clear screen, clears nothing.
    EXPECT_EQ(CountOf(sent, kClear), 4u);
    // After the last record, the Enter pause.
    EXPECT_GT(plain.rfind("Press"), miami);
}

TEST_F(CitySearchTest, ARecordAsTheCallerSeesIt) {
    fixture("city.dat");
    // The screen is cleared after the record: look at what was sent up to the More prompt.
    const std::string sent = search("myers\rn");
    CallerTerminal first;
    first.feed(sent.substr(0, sent.find("More:")));
    const std::string name = "FORT MYERS, FL" + std::string(26, ' ');
    EXPECT_EQ(first.rowText(3), " City And State : " + name + std::string(80 - 18 - 40, ' ')) << first.dump();
    EXPECT_EQ(first.rowText(4).substr(0, 24), " Longitude      : 81.87 ") << first.dump();
    EXPECT_EQ(first.rowText(5).substr(0, 24), " Lattitude      : 26.64 ") << first.dump();
    EXPECT_EQ(first.cell(3, 2).fg, 12);   // the label
    EXPECT_EQ(first.cell(3, 17).fg, 15);  // the colon
    EXPECT_EQ(first.cell(3, 19).fg, 11);  // the name
}

// A word that matches none of 5,120 places: one clear for the search prompt's
// screen, not one per record, and the pause on that clear screen.
TEST_F(CitySearchTest, NoMatchInALargeFileSendsLittle) {
    {
        std::ofstream f(dir() / "city.dat", std::ios::binary);
        for (int i = 0; i < 5120; ++i)
            f << app::cities::CityRecordBytes(app::cities::MakeCityRecord("PLACE " + std::to_string(i) + ", FL", "81.00", "26.00"));
    }
    fp.line.type("zzz\r", 1000);
    fp.line.type("\r", 3000);  // the pause
    app::Gale g{fp.door};
    app::cities::SearchCity(g);
    // Everything the feature sent, its own first screen and the typed word included.
    const std::string sent = fp.line.sent();
    EXPECT_LE(sent.size(), 1024u) << Escaped(sent);
    EXPECT_EQ(CountOf(sent, kClear), 2u);
    // The pause on a clear screen (its row is cleared again after the Enter).
    CallerTerminal term;
    term.feed(sent.substr(0, sent.rfind("Continue") + 8));
    for (int row = 1; row <= 22; ++row) EXPECT_EQ(term.rowText(row), std::string(80, ' ')) << term.dump();
    EXPECT_NE(term.rowText(23).find("Press"), std::string::npos) << term.dump();
}

// The file is read in blocks of records: matches on either side of a block's
// edge, in the last whole record and in a last record the file holds only in
// part are all found, in file order.
TEST_F(CitySearchTest, MatchesAcrossBlocksAndAPartialLastRecord) {
    {
        std::ofstream f(dir() / "city.dat", std::ios::binary);
        for (int i = 1; i <= 130; ++i) {
            const bool match = i == 64 || i == 65 || i == 130;
            f << app::cities::CityRecordBytes(
                app::cities::MakeCityRecord((match ? "MATCH " : "PLACE ") + std::to_string(i) + ", TX", "95.00", "29.00"));
        }
        f << app::cities::CityRecordBytes(app::cities::MakeCityRecord("MATCH TAIL, TX", "95.00", "29.00")).substr(0, 20);
    }
    const std::string plain = PlainText(search("match\ryyyy", true));
    std::size_t at = 0;
    for (const char* name : {"MATCH 64,", "MATCH 65,", "MATCH 130,", "MATCH TAIL"}) {
        const auto found = plain.find(name, at);
        ASSERT_NE(found, std::string::npos) << name << "\n" << plain;
        at = found;
    }
    EXPECT_EQ(CountOf(plain, "More:"), 4u);
}

TEST_F(CitySearchTest, DelErasesAtThePrompt) {
    fixture("city.dat");
    const std::string plain = PlainText(search("houst\x7f\x7f\x7f\x7f\x7f" "miami\rn"));
    EXPECT_NE(plain.find("MIAMI, FL"), std::string::npos);
    EXPECT_EQ(plain.find("HOUSTON"), std::string::npos);
}

TEST_F(CitySearchTest, NAtMoreEndsAtOnce) {
    fixture("city.dat");
    for (const char* answer : {"n", "N"}) {
        fp.line.takeSent();
        const std::string plain = PlainText(search(std::string("fl\r") + answer));
        EXPECT_NE(plain.find("FORT MYERS"), std::string::npos) << answer;
        EXPECT_EQ(plain.find("FLORENCE"), std::string::npos) << answer;
        EXPECT_EQ(plain.find("Press"), std::string::npos) << answer;
    }
}

TEST_F(CitySearchTest, EnterOrABlankReturnsWithoutOpeningTheFile) {
    for (const char* keys : {"\r", " \r"}) {
        const std::string plain = PlainText(search(keys));
        EXPECT_FALSE(fs::exists(dir() / "city.dat")) << "[" << keys << "]";
        EXPECT_EQ(plain.find("Press"), std::string::npos);
    }
}

TEST_F(CitySearchTest, MissingFileIsCreatedEmpty) {
    const std::string plain = PlainText(search("miami\r\r"));
    ASSERT_TRUE(fs::exists(dir() / "city.dat"));
    EXPECT_EQ(fs::file_size(dir() / "city.dat"), 0u);
    EXPECT_EQ(plain.find("More:"), std::string::npos);
    EXPECT_NE(plain.find("Press"), std::string::npos);
}

TEST_F(CitySearchTest, FileFoundWhateverTheCaseOfItsName) {
    fixture("city.dat", "CITY.DAT");
    EXPECT_NE(PlainText(search("houston\rn")).find("HOUSTON, TX"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir() / "city.dat"));
}

TEST_F(CitySearchTest, LastRecordHeldOnlyInPartReadsWithBlanks) {
    {
        std::ofstream f(dir() / "city.dat", std::ios::binary);
        f << app::cities::CityRecordBytes(app::cities::MakeCityRecord("tampa, fl", "82.46", "27.95"));
        f << "KEY WEST, FL" << std::string(28, ' ') << "81.7";  // 56 of 52 + 52 bytes
    }
    const std::string sent = search("key\rn");
    const auto more = sent.find("More:");
    ASSERT_NE(more, std::string::npos);
    CallerTerminal term;
    term.feed(sent.substr(0, more));
    EXPECT_EQ(term.rowText(2).substr(0, 26), " Longitude      : 81.7    ") << term.dump();
    EXPECT_EQ(term.rowText(3).substr(0, 26), " Lattitude      :         ") << term.dump();
}

TEST(CityRecord, FieldsAndCount) {
    const auto r = app::cities::MakeCityRecord("miami, fl", "80.123456", "25.7");
    EXPECT_EQ(r.cityState, "MIAMI, FL" + std::string(31, ' '));
    EXPECT_EQ(r.longitude, "80.123");
    EXPECT_EQ(r.latitude, "25.7  ");
    EXPECT_EQ(app::cities::CityRecordBytes(r).size(), 52u);
    EXPECT_EQ(app::cities::CityRecordFrom(app::cities::CityRecordBytes(r)), r);
    EXPECT_EQ(app::cities::MakeCityRecord(std::string(45, 'a'), "", "").cityState, std::string(40, 'A'));
    // Length over 52, rounded half to even.
    struct { std::uintmax_t bytes; int count; } counts[] = {{0, 0}, {25, 0}, {26, 0}, {27, 1}, {52, 1},
                                                             {78, 2}, {130, 2}, {131, 3}, {156, 3}};
    for (const auto& c : counts) EXPECT_EQ(app::cities::CityRecordCount(c.bytes), c.count) << c.bytes;
    EXPECT_TRUE(app::cities::CityNameMatches(r.cityState, "  "));  // through the padding
    EXPECT_FALSE(app::cities::CityNameMatches(r.cityState, std::string(41, ' ')));
}
