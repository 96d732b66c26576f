#include "update/atcf.h"

#include <array>

namespace galeview::update {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// An unsigned number of 1 to maxDigits digits, nothing else.
std::optional<int> Digits(std::string_view s, std::size_t maxDigits) {
    if (s.empty() || s.size() > maxDigits) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (!IsDigit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// A whole number with an optional minus sign.
std::optional<int> Signed(std::string_view s, std::size_t maxDigits) {
    const bool negative = !s.empty() && s.front() == '-';
    if (negative) s.remove_prefix(1);
    const auto v = Digits(s, maxDigits);
    if (!v) return std::nullopt;
    return negative ? -*v : *v;
}

// Tenths of a degree followed by the hemisphere letter: "262N", "848W".
std::optional<int> Tenths(std::string_view s, char positive, char negative, int highest) {
    if (s.size() < 2) return std::nullopt;
    const char h = s.back();
    if (h != positive && h != negative) return std::nullopt;
    const auto v = Digits(s.substr(0, s.size() - 1), 4);
    if (!v || *v > highest) return std::nullopt;
    return h == positive ? *v : -*v;
}

// A storm's name: capitals, digits and hyphens only, so it can never carry
// colour markup or control bytes into a title. Lower case is taken as capitals.
std::string CleanName(std::string_view s) {
    if (s.size() > 24) return {};
    std::string out;
    for (char c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!IsUpper(c) && !IsDigit(c) && c != '-') return {};
        out += c;
    }
    return out;
}

LineResult Refuse(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

std::int64_t UtcSeconds(int year, int month, int day, int hour) {
    // Days from the civil calendar (proleptic Gregorian), 1970-01-01 = 0.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    return days * 86400 + hour * 3600;
}

LineResult ParseDeckLine(std::string_view text) {
    if (text.size() > kMaxLineBytes) return Refuse("a line is too long");
    std::vector<std::string_view> f;
    std::size_t at = 0;
    for (;;) {
        if (f.size() == kMaxFields) break;
        const std::size_t comma = text.find(',', at);
        f.push_back(Trim(text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at)));
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    if (f.size() < 6) return Refuse("a line has too few fields");
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return Refuse("a line holds control characters");
        if (static_cast<unsigned char>(c) > 0x7e) return Refuse("a line holds bytes that are not text");
    }

    DeckLine d;
    if (f[0].size() != 2 || !IsUpper(f[0][0]) || !IsUpper(f[0][1])) return Refuse("a basin is not two letters");
    d.basin = f[0];
    const auto number = Digits(f[1], 2);
    if (!number || *number < 1) return Refuse("a storm number is not 1 to 99");
    d.number = *number;
    if (f[2].size() != 10 || !Digits(f[2].substr(0, 4), 4)) return Refuse("a date-time is not YYYYMMDDHH");
    const auto year = Digits(f[2].substr(0, 4), 4), month = Digits(f[2].substr(4, 2), 2),
               day = Digits(f[2].substr(6, 2), 2), hour = Digits(f[2].substr(8, 2), 2);
    if (!year || !month || !day || !hour || *year < 1800 || *month < 1 || *month > 12 || *day < 1 ||
        *day > DaysInMonth(*year, *month) || *hour > 23) {
        return Refuse("a date-time is not a real date and hour");
    }
    d.year = *year, d.month = *month, d.day = *day, d.hour = *hour;
    d.time = UtcSeconds(d.year, d.month, d.day, d.hour);
    if (!f[3].empty() && !Digits(f[3], 3)) return Refuse("a technique number is not a number");
    if (f[4].empty() || f[4].size() > 8) return Refuse("a technique name is missing or too long");
    for (char c : f[4]) {
        if (!IsUpper(c) && !IsDigit(c)) return Refuse("a technique name is not capitals and digits");
    }
    d.technique = f[4];
    // On a best-track line the fourth field holds the minutes of a special
    // fix made between the synoptic hours (20:35 is "2022092820, 35").
    if (d.technique == "BEST" && !f[3].empty()) {
        const auto minutes = Digits(f[3], 2);
        if (!minutes || *minutes > 59) return Refuse("the minutes of a fix are not 0 to 59");
        d.minute = *minutes;
        d.time += d.minute * 60;
    }
    const auto tau = Signed(f[5], 3);
    if (!tau || *tau < -24 || *tau > 240) return Refuse("a forecast hour is not -24 to 240");
    d.tau = *tau;

    if (d.technique != "BEST" && d.technique != "OFCL") return {std::move(d), {}};
    if (f.size() < 9) return Refuse("a track line has no position and wind");
    const auto lat = Tenths(f[6], 'N', 'S', 900);
    const auto lon = Tenths(f[7], 'E', 'W', 1800);
    if (!lat || !lon) return Refuse("a position is not tenths of a degree with N/S and E/W");
    const auto wind = Digits(f[8], 3);
    if (!wind || *wind > 300) return Refuse("a wind is not 0 to 300 knots");
    d.hasPosition = true;
    d.latitudeTenths = *lat;
    d.longitudeTenths = *lon;
    d.windKnots = *wind;
    if (f.size() > 10) {
        const std::string_view level = f[10];
        // Two capitals or none: a one-letter level is no code of the feed's
        // (and LIVE.GVW, which carries it, takes none).
        if (level.size() == 1 || level.size() > 2 || (level.size() == 2 && (!IsUpper(level[0]) || !IsUpper(level[1])))) {
            return Refuse("a level of development is not two letters");
        }
        d.level = level;
    }
    // Pressure and wind radii: blank or zero where the center gives none.
    if (f.size() > 9 && !f[9].empty()) {
        const auto mb = Digits(f[9], 4);
        if (!mb || *mb > 1100) return Refuse("a pressure is not 0 to 1100 millibars");
        d.pressure = *mb;
    }
    if (f.size() > 12 && !f[11].empty()) {
        const auto rad = Digits(f[11], 3);
        if (!rad) return Refuse("a radius wind is not a number");
        const std::string_view code = f[12];
        if ((*rad == 34 || *rad == 50 || *rad == 64) && (code == "NEQ" || code == "AAA")) {
            const std::size_t given = code == "NEQ" ? 4 : 1;
            if (f.size() < 13 + given) return Refuse("a line has too few wind radii");
            for (std::size_t q = 0; q < given; ++q) {
                const auto r = f[13 + q].empty() ? std::optional<int>(0) : Digits(f[13 + q], 4);
                if (!r || *r > 1500) return Refuse("a wind radius is not 0 to 1500 nautical miles");
                d.radii[q] = *r;
            }
            if (given == 1) d.radii.fill(d.radii[0]);
            d.radiusKnots = *rad;
        }
    }
    if (f.size() > 27) d.name = CleanName(f[27]);
    return {std::move(d), {}};
}

DeckResult ParseDeck(std::string_view text) {
    DeckResult r;
    if (text.size() > kMaxDeckBytes) {
        r.error = "the deck is too large";
        return r;
    }
    if (!text.empty() && text.back() != '\n') {
        r.error = "the deck ends in the middle of a line (cut off)";
        return r;
    }
    std::size_t at = 0, count = 0;
    std::optional<std::pair<std::string, int>> first;  // the deck's storm, from its first line
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++count;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (Trim(line).empty()) continue;
        if (count > kMaxDeckLines) {
            r.error = "the deck has too many lines";
            break;
        }
        LineResult l = ParseDeckLine(line);
        if (!l.line) {
            r.error = "line " + std::to_string(count) + ": " + l.error;
            break;
        }
        if (!first) {
            first = {l.line->basin, l.line->number};
        } else if (l.line->basin != first->first || l.line->number != first->second) {
            r.error = "line " + std::to_string(count) + ": another storm's line";
            break;
        }
        if (l.line->hasPosition) r.lines.push_back(std::move(*l.line));
    }
    if (!r.ok()) r.lines.clear();
    return r;
}

}  // namespace galeview::update
