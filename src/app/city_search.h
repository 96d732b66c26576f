// Menu item F: looks a word up in the names of city.dat and shows each
// record that holds it, one screen per record, with a More prompt.
#pragma once

#include <string_view>

#include "app/gale.h"

namespace galeview::app {

inline constexpr std::string_view kCitySearchPrompt = " Please Input City or State Search Word [^ENTER^ to Quit]: ";
inline constexpr std::string_view kCityMorePrompt = " More: [^Y^/^N^] : ";

// Whether a search word occurs in a record's name: a plain substring test
// over the upper-cased 40-byte field, its padding blanks included.
bool CityNameMatches(std::string_view cityStateField, std::string_view upperWord);

void SearchCity(Gale& g);

}  // namespace galeview::app
