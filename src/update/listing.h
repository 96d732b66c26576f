// The deck files named in one of the feed's HTML directory listings.
//
// A listing is the web server's page of links, one per file. Only links to
// a plain file name of the expected shape are taken: the prefix ("bal" for
// the best tracks, "aal" for the forecasts), two digits of storm number,
// four of year, ".dat" and an optional ".gz". The name is rebuilt from those
// parts, so nothing else of the page can reach a URL or a path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace galeview::update {

inline constexpr std::size_t kMaxListingBytes = 4u << 20;
inline constexpr std::size_t kMaxListedFiles = 5000;

struct ListedDeck {
    int number = 0;   // 1 to 99
    int year = 0;
    bool gzip = false;
    std::string name;  // e.g. "bal142024.dat.gz"
};

// The decks of the page with that prefix, in page order, each storm once
// (its compressed form when both are listed). Nothing for a page too large.
std::vector<ListedDeck> ListedDecks(std::string_view html, std::string_view prefix);

}  // namespace galeview::update
