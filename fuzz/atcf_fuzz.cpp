// The feed's readers on arbitrary bytes: the deck reader and the listing
// reader must never crash, and what a deck yields must make a storm file
// the viewer can read whole (every position on the map, a title that fits
// the top row and carries no colour markup).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/storm_viewer.h"
#include "platform/numbers.h"
#include "update/atcf.h"
#include "update/listing.h"
#include "update/live_storms.h"

using namespace galeview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& d : update::ListedDecks(text, "bal")) {
        if (d.name.find('/') != std::string::npos || d.number < 1 || d.number > 99) std::abort();
    }
    const update::DeckResult deck = update::ParseDeck(text);
    if (deck.lines.empty()) return 0;
    // The deck's name (the listing's) is not in the bytes: its first line stands for it.
    auto storm = update::StormFromBestTrack(deck.lines.front().number, deck.lines.front().year, deck.lines);
    if (!storm) return 0;
    update::AddOfficialForecast(*storm, deck.lines);
    const update::StormFile file = update::MakeStormFile(*storm, storm->observed.back().time);
    const std::vector<std::string> lines = app::TextFileLines(file.text);
    if (lines.empty() || lines[0].size() > 80 || lines[0].find_first_of("@^|{}~`") != std::string::npos) std::abort();
    if (lines.size() != 1 + 2u * static_cast<std::size_t>(file.observedPoints + file.forecastPoints)) std::abort();
    for (std::size_t i = 1; i + 1 < lines.size(); i += 2) {
        const double lon = platform::ReadNumber(lines[i]), lat = platform::ReadNumber(lines[i + 1]);
        if (lon < app::kStormLongitudeMin || lon > app::kStormLongitudeMax || lat < app::kStormLatitudeMin ||
            lat > app::kStormLatitudeMax) {
            std::abort();
        }
    }
    return 0;
}
