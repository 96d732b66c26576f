#include "update/listing.h"

#include <optional>

namespace galeview::update {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The deck a link's target names, or nothing. The target may carry a
// directory ("./", "/atcf/btk/"); the file name after the last "/" counts.
std::optional<ListedDeck> DeckOf(std::string_view target, std::string_view prefix) {
    const std::size_t slash = target.rfind('/');
    if (slash != std::string_view::npos) target.remove_prefix(slash + 1);
    ListedDeck d;
    if (target.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view rest = target.substr(prefix.size());
    if (rest.size() < 10) return std::nullopt;
    for (std::size_t i = 0; i < 6; ++i) {
        if (!IsDigit(rest[i])) return std::nullopt;
    }
    d.number = (rest[0] - '0') * 10 + (rest[1] - '0');
    d.year = (rest[2] - '0') * 1000 + (rest[3] - '0') * 100 + (rest[4] - '0') * 10 + (rest[5] - '0');
    rest.remove_prefix(6);
    if (rest == ".dat") {
        d.gzip = false;
    } else if (rest == ".dat.gz") {
        d.gzip = true;
    } else {
        return std::nullopt;
    }
    if (d.number < 1) return std::nullopt;
    d.name = std::string(prefix) + std::string(target.substr(prefix.size(), 6)) + (d.gzip ? ".dat.gz" : ".dat");
    return d;
}

}  // namespace

std::vector<ListedDeck> ListedDecks(std::string_view html, std::string_view prefix) {
    std::vector<ListedDeck> out;
    if (html.size() > kMaxListingBytes) return out;
    std::size_t at = 0;
    while (out.size() < kMaxListedFiles) {
        // href=, in any letter case, then a quoted or bare target.
        std::size_t h = std::string_view::npos;
        for (std::size_t i = at; i + 5 <= html.size(); ++i) {
            if ((html[i] | 0x20) == 'h' && (html[i + 1] | 0x20) == 'r' && (html[i + 2] | 0x20) == 'e' &&
                (html[i + 3] | 0x20) == 'f' && html[i + 4] == '=') {
                h = i + 5;
                break;
            }
        }
        if (h == std::string_view::npos) break;
        std::size_t end;
        std::string_view target;
        if (h < html.size() && (html[h] == '"' || html[h] == '\'')) {
            end = html.find(html[h], h + 1);
            if (end == std::string_view::npos) break;
            target = html.substr(h + 1, end - h - 1);
        } else {
            end = html.find_first_of(" \t\r\n>", h);
            if (end == std::string_view::npos) end = html.size();
            target = html.substr(h, end - h);
        }
        at = end;
        auto d = DeckOf(target, prefix);
        if (!d) continue;
        bool seen = false;
        for (ListedDeck& e : out) {
            if (e.number == d->number && e.year == d->year) {
                if (d->gzip) e = *d;
                seen = true;
            }
        }
        if (!seen) out.push_back(std::move(*d));
    }
    return out;
}

}  // namespace galeview::update
