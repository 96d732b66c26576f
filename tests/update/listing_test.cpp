// The deck names taken from a directory listing page.
#include <gtest/gtest.h>

#include "update/listing.h"

using namespace galeview::update;

TEST(Listing, TakesTheDecksOfThePrefixOnly) {
    const std::string page =
        "<a href=\"?C=M;O=A\">Last modified</a><a href=\"/atcf/\">Parent</a>\n"
        "<a href=\"bal012026.dat\">bal012026.dat</a>\n"
        "<A HREF='./bal142026.dat'>x</A> <a href=\"bal142026.dat.gz\">x</a>\n"  // both forms: the compressed one
        "<a href=/atcf/btk/bal052025.dat>x</a>\n"
        "<a href=\"bep012026.dat\">other basin</a><a href=\"bal012026.dat.Z\">x</a>\n"
        "<a href=\"bal1a2026.dat\">x</a><a href=\"bal002026.dat\">x</a><a href=\"bal012026.datx\">x</a>\n"
        "<a href=\"../../etc/bal012026.dat/../passwd\">x</a><a href=\"bal992026.dat\n";
    const auto decks = ListedDecks(page, "bal");
    ASSERT_EQ(decks.size(), 3u);
    EXPECT_EQ(decks[0].name, "bal012026.dat");
    EXPECT_EQ(decks[1].name, "bal142026.dat.gz");
    EXPECT_TRUE(decks[1].gzip);
    EXPECT_EQ(decks[1].number, 14);
    EXPECT_EQ(decks[1].year, 2026);
    EXPECT_EQ(decks[2].name, "bal052025.dat");
    EXPECT_TRUE(ListedDecks(page, "aal").empty());
    EXPECT_TRUE(ListedDecks(std::string(kMaxListingBytes + 1, ' '), "bal").empty());
}
