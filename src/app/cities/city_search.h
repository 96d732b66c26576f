// Menu item F: looks a word up in the names of city.dat and shows each
// record that holds it, one screen per record, with a More prompt.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/cities/city_db.h"
#include "app/gale.h"

namespace galeview::app::cities {

inline constexpr std::string_view kCitySearchPrompt = " Please Input City or State Search Word [^ENTER^ to Quit]: ";
inline constexpr std::string_view kCityMorePrompt = " More: [^Y^/^N^] : ";

// Whether a search word occurs in a record's name: a plain substring test
// over the upper-cased 40-byte field, its padding blanks included.
bool CityNameMatches(std::string_view cityStateField, std::string_view upperWord);

void SearchCity(Gale& g);

// A place's name for matching: upper case, a comma taken as a blank, blanks
// run together and trimmed ("  Tampa ,fl " and "TAMPA, FL" are both "TAMPA FL").
std::string CityKey(std::string_view name);

// The record of city.dat that names the caller's city as the drop file gives
// it: the same name and state whatever the case, blanks and comma. Nothing
// when the drop file names no city, city.dat has no such record or there is
// no city.dat, or the record's co-ordinates do not read as a position on the map.
std::optional<CityRecord> CityOfCaller(const std::filesystem::path& dir, std::string_view city);

}  // namespace galeview::app::cities
