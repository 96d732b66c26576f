/*
 * Turns the live storm file into LiveData and back, and derives from it the words, titles, map
 * points and motion the screens show. Text from disk goes through ParseLiveData, which takes a
 * file whole or not at all; LiveDataText writes the form it accepts, and LiveDataCache saves
 * reading a file again that has not changed. The rest works on parsed data and a time passed in by
 * the caller, and mostly leans on one rule the parser enforces: a storm's fixes run oldest first,
 * so observed.back() is the present. Two ages are kept apart: that of the whole file, from its
 * update time, and that of a storm's latest fix.
 */
#include "app/storms/live_data.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "app/storms/storm_viewer.h"
#include "base/numbers.h"
#include "base/text.h"
#include "platform/files.h"

namespace galeview::app::storms {

namespace {

constexpr std::string_view kCrLf = "\r\n";
// The first line of the file. LiveDataText writes this one; ParseLiveData takes either and lets
// the longer position lines through only under this one.
constexpr std::string_view kMagic = "GALEVIEW LIVE 2";
// The version before: positions without pressure and wind radii.
constexpr std::string_view kMagicWithoutRadii = "GALEVIEW LIVE 1";
// Tag, time, latitude, longitude, wind and level make 6 words; pressure and 3 winds by 4 quadrants
// of radii bring a full line to 19.
constexpr std::size_t kPositionWords = 6, kPositionWordsWithRadii = 6 + 1 + 12;
constexpr std::int64_t kMaxRadius = 1500;  // nautical miles

// A UTC date and time to the minute. Months count from 1, so kMonths is indexed with month - 1.
struct Civil {
    int year, month, day, hour, minute;
};
// Days since 1970 become a Gregorian date by counting in 400-year eras of 146097 days, with years
// that begin on 1 March so that the leap day falls last. For t = 0: z is 719468, era 4, doe
// 135080, yoe 369, doy 306 and mp 10, which gives day 1, month 1 and year 369 + 1600 + 1 = 1970.
Civil CivilOf(std::int64_t t) {
    std::int64_t days = t / 86400, rest = t % 86400;
    // Division truncates toward zero, so a time before 1970 borrows a day: t = -1 becomes day -1
    // with 86399 seconds, 23:59 on 31 Dec 1969.
    if (rest < 0) rest += 86400, --days;
    const std::int64_t z = days + 719468;
    // Subtracting 146096 first makes the division round down for a negative z.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest % 3600 / 60)};
}

constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "MILTON" -> "Milton", "TWENTY-ONE" -> "Twenty-One".
std::string TitleCase(std::string_view name) {
    std::string out;
    bool start = true;
    for (char c : name) {
        // A letter is lowered only when another letter comes just before it; after a hyphen, a
        // digit or the start it stays as it came.
        if (c >= 'A' && c <= 'Z' && !start) c = static_cast<char>(c - 'A' + 'a');
        start = !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
        out += c;
    }
    return out;
}

// The feed's placeholders for a system that has no name yet.
bool IsPlaceholderName(std::string_view name) {
    // rfind with position 0 is a prefix test, so GENESIS followed by a number counts too.
    return name.empty() || name == "INVEST" || name.rfind("GENESIS", 0) == 0;
}

// The words a depression number is named with before it gets a name.
bool IsNumberWord(std::string_view name) {
    static constexpr std::array<std::string_view, 20> kUnits{
        "ONE",   "TWO",   "THREE",  "FOUR",    "FIVE",    "SIX",      "SEVEN",   "EIGHT",    "NINE",     "TEN",
        "ELEVEN", "TWELVE", "THIRTEEN", "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN", "TWENTY"};
    static constexpr std::array<std::string_view, 3> kTens{"TWENTY", "THIRTY", "FORTY"};
    for (std::string_view u : kUnits)
        if (name == u) return true;
    for (std::string_view t : kTens) {
        if (name == t) return true;
        // Asks for a hyphen and at least one character after it, then tries just the first nine
        // units: "TWENTY-ONE" is a number word, "TWENTY-TEN" is not.
        if (name.rfind(t, 0) == 0 && name.size() > t.size() + 1 && name[t.size()] == '-') {
            for (std::size_t i = 0; i < 9; ++i)
                if (name.substr(t.size() + 1) == kUnits[i]) return true;
        }
    }
    return false;
}

// A tropical or subtropical cyclone's own levels.
bool IsCycloneLevel(std::string_view level) {
    return level == "TD" || level == "TS" || level == "HU" || level == "SD" || level == "SS" || level == "TY" ||
           level == "ST";
}

// Looks through the whole track, not just the latest fix, so that a system that has weakened can
// be told from one that never was a cyclone. The levels EX and TC do not count here.
bool WasCyclone(const LiveStorm& s) {
    return std::any_of(s.observed.begin(), s.observed.end(),
                       [](const LivePosition& p) { return IsCycloneLevel(p.level); });
}

// --- The file's words --------------------------------------------------------------

std::vector<std::string_view> Words(std::string_view line) {
    // The words are views into the line, which has to outlive them. A run of spaces separates like
    // one space, and a blank line gives no words, which ParseLiveData refuses.
    std::vector<std::string_view> w;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(line.find(' ', start), line.size());
        w.push_back(line.substr(start, end - start));
        at = end;
    }
    return w;
}

// A whole number of at most 12 digits, an optional minus sign before it.
std::optional<std::int64_t> WholeNumber(std::string_view s) {
    bool negative = false;
    if (!s.empty() && s[0] == '-') negative = true, s.remove_prefix(1);
    // Checked after the sign is gone, so a lone "-" is refused. Twelve digits stay far inside 64
    // bits, so the sum below cannot overflow.
    if (s.empty() || s.size() > 12) return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

// The alphabet for names and levels: capitals, digits and hyphens. A space must stay out, since it
// would split the word when the file is read back.
bool IsWord(std::string_view s, std::size_t maxLen) {
    if (s.empty() || s.size() > maxLen) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; });
}

// The counterpart of ReadPosition; the order of the words must be the same in both. An empty level
// is written as "-", because a missing word would change the count by which the reader tells the
// two kinds of line apart.
std::string PositionWords(std::string_view tag, const LivePosition& p, bool withRadii) {
    std::string out = std::string(tag) + " " + std::to_string(p.time) + " " + std::to_string(p.latitudeTenths) + " " +
                      std::to_string(p.longitudeTenths) + " " + std::to_string(p.windKnots) + " " +
                      (p.level.empty() ? std::string("-") : p.level);
    if (withRadii) {
        out += " " + std::to_string(p.pressure);
        for (const auto& wind : p.radii)
            for (std::uint16_t r : wind) out += " " + std::to_string(r);
    }
    return out + std::string(kCrLf);
}

std::optional<LivePosition> ReadPosition(const std::vector<std::string_view>& w, bool radiiAllowed) {
    // The short line is good under either first line, since past fixes are written without radii
    // even in the newer form. This test also has to come before any word is indexed.
    if (w.size() != kPositionWords && (!radiiAllowed || w.size() != kPositionWordsWithRadii)) return std::nullopt;
    const auto time = WholeNumber(w[1]), lat = WholeNumber(w[2]), lon = WholeNumber(w[3]), knots = WholeNumber(w[4]);
    if (!time || !lat || !lon || !knots) return std::nullopt;
    // Positions are in tenths of a degree, so 900 is 90.0 and 1800 is 180.0. The limits also
    // ensure that the casts to int below lose nothing.
    if (*lat < -900 || *lat > 900 || *lon < -1800 || *lon > 1800 || *knots < 0 || *knots > 300) return std::nullopt;
    LivePosition p{*time, static_cast<int>(*lat), static_cast<int>(*lon), static_cast<int>(*knots), {}};
    if (w[5] != "-") {
        if (w[5].size() != 2 || !IsWord(w[5], 2)) return std::nullopt;
        p.level = w[5];
    }
    if (w.size() == kPositionWordsWithRadii) {
        const auto mb = WholeNumber(w[6]);
        // Pressure may be 0, as may the radii below.
        if (!mb || *mb < 0 || *mb > 1100) return std::nullopt;
        p.pressure = static_cast<int>(*mb);
        for (std::size_t i = 0; i < 12; ++i) {
            const auto r = WholeNumber(w[7 + i]);
            if (!r || *r < 0 || *r > kMaxRadius) return std::nullopt;
            // The twelve numbers run through the four quadrants of one wind before the next wind:
            // i = 6, word 13 of the line, lands in radii[1][2]. kMaxRadius keeps the value within
            // 16 bits.
            p.radii[i / 4][i % 4] = static_cast<std::uint16_t>(*r);
        }
    }
    return p;
}

}  // namespace

// Writes without checking. To be read back, the data must already keep the parser's rules: at
// least one fix for each storm, times strictly rising, names of at most 24 characters from
// IsWord's alphabet.
std::string LiveDataText(const LiveData& data) {
    std::string out = std::string(kMagic) + std::string(kCrLf);
    out += "UPDATED " + std::to_string(data.updated) + std::string(kCrLf);
    out += "STALE-AFTER " + std::to_string(data.staleAfter) + std::string(kCrLf);
    out += "REMOVE-AFTER " + std::to_string(data.removeAfter) + std::string(kCrLf);
    for (const LiveStorm& s : data.storms) {
        out += "STORM " + std::to_string(s.number) + " " + std::to_string(s.year);
        // Without a name the line has three words instead of four; the parser takes both.
        if (!s.name.empty()) out += " " + s.name;
        out += kCrLf;
        // Pressure and radii of the present fix only: the past track is drawn, never measured.
        for (std::size_t i = 0; i < s.observed.size(); ++i)
            out += PositionWords("FIX", s.observed[i], i + 1 == s.observed.size());
        // START and POINT lines are refused unless a FORECAST line precedes them, so it is written
        // when any of the three is there, even with a forecast time of 0.
        if (!s.forecast.empty() || s.forecastStart || s.forecastTime != 0) {
            out += "FORECAST " + std::to_string(s.forecastTime) + std::string(kCrLf);
            if (s.forecastStart) out += PositionWords("START", *s.forecastStart, true);
            for (const LivePosition& p : s.forecast) out += PositionWords("POINT", p, true);
        }
    }
    // The parser refuses a file without this line, which is how one cut off halfway is noticed.
    out += "END";
    out += kCrLf;
    return out;
}

// Reads line by line with two pieces of state: the storm being filled and whether its FORECAST
// line has been passed. An unknown tag, a wrong count of words or a value out of range rejects the
// whole file, so callers do not get half a storm. Reading stops at END.
std::optional<LiveData> ParseLiveData(std::string_view text) {
    if (text.size() > kMaxLiveDataBytes) return std::nullopt;
    const std::vector<std::string> lines = TextFileLines(text);
    if (lines.empty() || (lines[0] != kMagic && lines[0] != kMagicWithoutRadii)) return std::nullopt;
    const bool radiiAllowed = lines[0] == kMagic;
    LiveData d;
    bool ended = false;
    // Points into d.storms, whose elements may move when it grows, so it is set anew after every
    // push_back.
    LiveStorm* storm = nullptr;
    bool inForecast = false;
    for (std::size_t i = 1; i < lines.size() && !ended; ++i) {
        const std::vector<std::string_view> w = Words(lines[i]);
        if (w.empty()) return std::nullopt;
        const std::string_view tag = w[0];
        if (tag == "END" && w.size() == 1) {
            ended = true;
        } else if ((tag == "UPDATED" || tag == "STALE-AFTER" || tag == "REMOVE-AFTER") && w.size() == 2) {
            const auto v = WholeNumber(w[1]);
            if (!v || *v < 0) return std::nullopt;
            (tag == "UPDATED" ? d.updated : tag == "STALE-AFTER" ? d.staleAfter : d.removeAfter) = *v;
        } else if (tag == "STORM" && (w.size() == 3 || w.size() == 4)) {
            const auto number = WholeNumber(w[1]), year = WholeNumber(w[2]);
            if (!number || !year || *number < 1 || *number > 99 || *year < 1800 || *year > 9999) return std::nullopt;
            if (w.size() == 4 && !IsWord(w[3], 24)) return std::nullopt;
            if (d.storms.size() == kMaxLiveStorms) return std::nullopt;
            // The values go in by position, so they must follow the order of LiveStorm's fields.
            d.storms.push_back({static_cast<int>(*number), static_cast<int>(*year),
                                w.size() == 4 ? std::string(w[3]) : std::string(), {}, {}, 0, std::nullopt});
            storm = &d.storms.back();
            inForecast = false;
        } else if (tag == "FORECAST" && w.size() == 2 && storm && !inForecast) {
            const auto v = WholeNumber(w[1]);
            if (!v) return std::nullopt;
            storm->forecastTime = *v;
            // With this set, a second FORECAST line for the same storm fails the condition above
            // and ends in the refusal at the bottom.
            inForecast = true;
        } else if (tag == "FIX" || tag == "START" || tag == "POINT") {
            const auto p = ReadPosition(w, radiiAllowed);
            // The comparison covers both wrong orders at once: a FIX after FORECAST, and a START
            // or POINT before it.
            if (!p || !storm || (tag == "FIX") == inForecast) return std::nullopt;
            if (tag == "START") {
                // START comes at most once and ahead of the points. Its time is not compared with
                // theirs, which is why MotionOf tests the order itself.
                if (storm->forecastStart || !storm->forecast.empty()) return std::nullopt;
                storm->forecastStart = *p;
            } else {
                auto& list = tag == "FIX" ? storm->observed : storm->forecast;
                if (list.size() == kMaxLivePositions) return std::nullopt;
                if (!list.empty() && p->time <= list.back().time) return std::nullopt;  // oldest first, one per time
                list.push_back(*p);
            }
        } else {
            return std::nullopt;
        }
    }
    if (!ended) return std::nullopt;  // cut short
    // A storm has no present without a fix, so one such storm rejects the file.
    for (const LiveStorm& s : d.storms)
        if (s.observed.empty()) return std::nullopt;
    return d;
}

namespace {

// LIVE.GVW at a path already found. The update writes it as a plain file;
// anything else (a link, a FIFO, one past the bound) is not its file and
// shows no live storms.
std::optional<LiveData> readLiveFile(const std::filesystem::path& path) {
    std::error_code ec;
    // This test follows links, so a link to a plain file gets past it; the kRefuse passed to the
    // read below is there for that case. The error code keeps a failed lookup from throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const auto text = platform::ReadWholeFile(path, kMaxLiveDataBytes, platform::Links::kRefuse);
    if (!text) return std::nullopt;
    return ParseLiveData(*text);
}

}  // namespace

// A file that is absent and one that cannot be parsed give the same empty result.
std::optional<LiveData> ReadLiveData(const std::filesystem::path& dir) {
    const auto path = platform::ResolveCaseInsensitive(dir, kLiveDataFile);
    return path ? readLiveFile(*path) : std::nullopt;
}

// The reference is to the cache's own copy, which a later call may replace. The stamp is taken
// before the file is read: if the file is swapped in between, the kept stamp is the older one, and
// the next call sees a difference and reads again.
const std::optional<LiveData>& LiveDataCache::read(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::optional<Stamp> now;
    const auto path = platform::ResolveCaseInsensitive(dir, kLiveDataFile);
    if (path) {
        std::error_code ec, sizeEc, timeEc;
        const auto id = platform::IdentityOf(*path);
        // symlink_status looks at the entry itself, so a link gets no stamp even when it leads to
        // a plain file.
        const bool plain = fs::symlink_status(*path, ec).type() == fs::file_type::regular;
        const auto size = fs::file_size(*path, sizeEc);
        const auto changed = fs::last_write_time(*path, timeEc);
        if (id && plain && !sizeEc && !timeEc) now = Stamp{*path, id->device, id->inode, size, changed};
    }
    // What is kept still stands for the file now there (or for there being none).
    if (kept_ && now == stamp_) return data_;
    ++reads_;
    data_ = path ? readLiveFile(*path) : std::nullopt;
    stamp_ = now;
    // A file changed within the last clock step could be written again with the same time and
    // size, and the stamp would not show it. Such a result is returned but read afresh next time.
    // Having no stamp counts as a state that can be kept, so a missing file is not tried again on
    // each call.
    kept_ = !now || fs::file_time_type::clock::now() - now->changed >= std::chrono::seconds(platform::kFileClockStepSeconds);
    return data_;
}

// The limits themselves still belong to the better state: an age equal to staleAfter is fresh.
// Removal is tested first because an age past both limits must give kRemoved. An update time ahead
// of now gives a negative age, which is fresh for the limits the parser admits.
Freshness FreshnessAt(const LiveData& data, std::int64_t now) {
    const std::int64_t age = now - data.updated;
    if (age > data.removeAfter) return Freshness::kRemoved;
    if (age > data.staleAfter) return Freshness::kStale;
    return Freshness::kFresh;
}

std::string NotUpdatedSince(const LiveData& data) { return "not updated since " + UtcText(data.updated); }

// Rewrites the update's block at the top of a menu when its data is old. Lines come back untouched
// when the first is not a block head, when the data is fresh, or when the block has no end line.
// Lines after the block are kept in every case.
std::vector<std::string> MenuAsShown(std::vector<std::string> lines, const std::optional<LiveData>& data,
                                     std::int64_t now) {
    if (lines.empty() || lines[0].rfind(kBlockBeginPrefix, 0) != 0) return lines;
    // Missing data counts as stale, not removed, so the storms in the block stay visible under the
    // marked head.
    const Freshness fresh = data ? FreshnessAt(*data, now) : Freshness::kStale;
    if (fresh == Freshness::kFresh) return lines;
    std::size_t end = 1;
    while (end < lines.size() && lines[end] != kBlockEnd) ++end;
    if (end == lines.size()) return lines;  // no end line: not the update's block
    // Without the live data the update wrote beside the block (cut short,
    // replaced by something not a file, gone), nothing says the block is
    // still kept up: it is marked as of the time its own head gives.
    std::string since;
    if (data) {
        since = NotUpdatedSince(*data);
    } else {
        constexpr std::string_view kUpdated = ", updated ";
        // When ", updated " is not found, the search for the bracket starts at npos and fails as
        // well, so both tests below hold. A head with ", updated 5 Oct 0900 UTC)" gives "not
        // updated since 5 Oct 0900 UTC".
        const std::size_t at = lines[0].find(kUpdated), close = lines[0].find(')', at);
        since = at == std::string::npos || close == std::string::npos
                    ? std::string("not updated since its last good update")
                    : "not updated since " + lines[0].substr(at + kUpdated.size(), close - at - kUpdated.size());
    }
    std::string head = std::string(kBlockBeginPrefix) + " (hurricane center data, " + since + ") ";
    // Dashes fill the new head to at least the length of the end line.
    if (head.size() < kBlockEnd.size()) head.append(kBlockEnd.size() - head.size(), '-');
    lines[0] = head;
    if (fresh == Freshness::kRemoved) {
        // The end line itself survives, so the block shrinks to head, notice and end and can still
        // be recognised the next time.
        lines.erase(lines.begin() + 1, lines.begin() + static_cast<std::ptrdiff_t>(end));
        lines.insert(lines.begin() + 1, std::string(kLiveUnavailable));
    }
    return lines;
}

// Gives an empty string unless the data is fresh and at least one storm's latest fix is on the
// map. The storms are named if that fits, otherwise counted.
std::string ActiveNowLine(const std::optional<LiveData>& data, std::int64_t now) {
    if (!data || FreshnessAt(*data, now) != Freshness::kFresh) return {};
    std::vector<std::string> names;
    std::size_t stale = 0;
    for (const LiveStorm& s : data->storms) {
        if (s.observed.empty() || !OnMap(s.observed.back())) continue;
        std::string name = base::Upper(StormLabel(s));
        const std::string withCat = StormLabelWithCategory(s);
        // Only the category part is added from the longer label, so it keeps its small letters:
        // "HURRICANE MILTON (Cat 4)".
        name += withCat.substr(StormLabel(s).size());
        // A storm whose latest fix is old is not "now" where it was.
        if (FixIsStale(s, now)) name += " STALE", ++stale;
        names.push_back(name);
    }
    if (names.empty()) return {};
    // The first character is a single byte, so size() still counts columns. The space after it is
    // needed: without it the C would be read as another hex digit of the escape.
    const std::string tail = " \xC4 C to track, E to see";
    std::string line = "Active now: ";
    for (std::size_t i = 0; i < names.size(); ++i) line += (i ? ", " : "") + names[i];
    line += tail;
    if (line.size() > 79) {
        line = "Active now: " + std::to_string(names.size()) + " storms";
        if (stale > 0) line += " (" + std::to_string(stale) + " STALE)";
        line += tail;
    }
    return line;
}

// Rounded to the nearest 5 mph: 100 knots is 115.08, a fifth of that rounds to 23, and the result
// is 115.
int MilesPerHour(int knots) { return 5 * static_cast<int>(std::nearbyint(knots * 1.15078 / 5)); }

int HurricaneCategory(int knots) {
    // The lowest wind of each category, in knots.
    static constexpr std::array<int, 5> kFrom{64, 83, 96, 113, 137};
    // The category is the number of thresholds reached: 100 knots passes 64, 83 and 96, so 3.
    // Below 64 it stays 0, which callers take as no category.
    int category = 0;
    for (int from : kFrom)
        if (knots >= from) ++category;
    return category;
}

// The latest fix's level decides if the table knows it; otherwise the storm's past and then its
// name do. A storm that was TS and is now LO is a "Remnant Low", with another unlisted level
// "Remnants". The views are of constant text, so they outlive the storm.
std::string_view ClassWords(const LiveStorm& storm) {
    const std::string_view level = storm.observed.empty() ? std::string_view() : storm.observed.back().level;
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kCyclones{{
        {"HU", "Hurricane"},
        {"TY", "Typhoon"},
        {"ST", "Super Typhoon"},
        {"TS", "Tropical Storm"},
        {"TD", "Tropical Depression"},
        {"SS", "Subtropical Storm"},
        {"SD", "Subtropical Depression"},
        {"EX", "Post-Tropical Cyclone"},
        {"TC", "Tropical Cyclone"},
    }};
    for (const auto& [code, words] : kCyclones)
        if (code == level) return words;
    // A low, a wave or a disturbance: what is left of a cyclone, one the
    // center already writes advisories for (it carries a number's name), or
    // one it only watches.
    if (WasCyclone(storm)) return level == "LO" ? "Remnant Low" : "Remnants";
    if (IsNumberWord(storm.name)) return "Potential Tropical Cyclone";
    return "Disturbance";
}

std::string StormId(const LiveStorm& storm) {
    // The remainder keeps the number to two digits: storm 9 is "AL09".
    char buf[8];
    std::snprintf(buf, sizeof buf, "AL%02d", storm.number % 100);
    return buf;
}

std::string NameOrId(const LiveStorm& storm) {
    return IsPlaceholderName(storm.name) ? StormId(storm) : storm.name;
}

std::string ShortLabel(const LiveStorm& storm) { return TitleCase(NameOrId(storm)); }

std::string StormLabel(const LiveStorm& storm) {
    std::string label(ClassWords(storm));
    // Only the exact word "Remnants" takes "of": "Remnants of Milton", but "Remnant Low Milton".
    label += label == "Remnants" ? " of " : " ";
    label += IsPlaceholderName(storm.name) ? StormId(storm) : TitleCase(storm.name);
    return label;
}

std::string StormLabelWithCategory(const LiveStorm& storm) {
    std::string label = StormLabel(storm);
    // Typhoon levels get no category, and neither does an HU fix of less than 64 knots.
    if (!storm.observed.empty() && storm.observed.back().level == "HU") {
        const int cat = HurricaneCategory(storm.observed.back().windKnots);
        if (cat > 0) label += " (Cat " + std::to_string(cat) + ")";
    }
    return label;
}

std::string UtcText(std::int64_t time) {
    const Civil c = CivilOf(time);
    char buf[40];
    // The month is copied into a string because "%s" needs a terminated one, which a string_view
    // does not promise.
    std::snprintf(buf, sizeof buf, "%d %s %02d%02d UTC", c.day, std::string(kMonths[c.month - 1]).c_str(), c.hour,
                  c.minute);
    return buf;
}

std::string FixTimeText(std::int64_t time) {
    const Civil c = CivilOf(time);
    char buf[40];
    // On the hour the minutes are dropped: "5 Oct 09 UTC" beside "5 Oct 0930 UTC".
    if (c.minute == 0) {
        std::snprintf(buf, sizeof buf, "%d %s %02d UTC", c.day, std::string(kMonths[c.month - 1]).c_str(), c.hour);
    } else {
        std::snprintf(buf, sizeof buf, "%d %s %02d%02d UTC", c.day, std::string(kMonths[c.month - 1]).c_str(), c.hour,
                      c.minute);
    }
    return buf;
}

std::string PositionText(const LivePosition& p) {
    char buf[40];
    // The absolute value is taken before dividing and the sign shown by the letter alone, so -5
    // tenths of latitude prints as "0.5S" and does not lose its sign with the zero. Longitude 0 is
    // given as W.
    std::snprintf(buf, sizeof buf, "%d.%d%c %d.%d%c", std::abs(p.latitudeTenths) / 10, std::abs(p.latitudeTenths) % 10,
                  p.latitudeTenths >= 0 ? 'N' : 'S', std::abs(p.longitudeTenths) / 10,
                  std::abs(p.longitudeTenths) % 10, p.longitudeTenths <= 0 ? 'W' : 'E');
    return buf;
}

double WestDegrees(const LivePosition& p) { return -p.longitudeTenths / 10.0; }
double NorthDegrees(const LivePosition& p) { return p.latitudeTenths / 10.0; }

bool OnMap(const LivePosition& p) {
    const double w = WestDegrees(p), n = NorthDegrees(p);
    return w >= kStormLongitudeMin && w <= kStormLongitudeMax && n >= kStormLatitudeMin && n <= kStormLatitudeMax;
}

// MapTrackOf calls this only for positions that OnMap has accepted.
MapCell CellOf(const LivePosition& p) {
    return MapCellOf(base::ToReal32(WestDegrees(p)), base::ToReal32(NorthDegrees(p)));
}

std::string StormFileName(int number) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "AL%02dACT.DAT", number % 100);
    return buf;
}

// Thins the track to what a map of cells can show: points off the map are dropped, and a run of
// points in one cell keeps its first. A storm that leaves a cell and comes back gets a second
// point there.
MapTrack MapTrackOf(const LiveStorm& storm) {
    MapTrack t;
    std::optional<MapCell> last;
    // True when the point should be drawn. It remembers the last cell taken, so the order of calls
    // has to be the order of the track: past, present, forecast.
    auto take = [&](const LivePosition& p) {
        if (!OnMap(p)) return false;
        const MapCell cell = CellOf(p);
        if (last && *last == cell) return false;
        last = cell;
        return true;
    };
    for (std::size_t i = 0; i + 1 < storm.observed.size(); ++i)
        if (take(storm.observed[i])) t.past.push_back(storm.observed[i]);
    if (!storm.observed.empty()) {
        const LivePosition& now = storm.observed.back();
        // The present always has its own mark: it takes the place of a past
        // point in its cell.
        if (OnMap(now)) {
            if (!t.past.empty() && CellOf(t.past.back()) == CellOf(now)) t.past.pop_back();
            // Set by hand because the present does not go through take; a first forecast point in
            // the same cell is then skipped.
            last = CellOf(now);
            t.present = now;
        }
    }
    for (const LivePosition& p : storm.forecast) {
        if (take(p)) {
            t.forecast.push_back(p);
            // Overwritten by each point kept, so it ends as the hours from the forecast's time to
            // the last point drawn, not to the last one forecast.
            t.forecastHours = static_cast<int>((p.time - storm.forecastTime) / 3600);
        }
    }
    return t;
}

namespace {

// A title in two parts: the storm's label, then what is said of it.
struct TitleForm {
    std::string label;
    std::string tail;
};
// The fullest of the forms that fits; in the last one the label is cut so
// what is said of the storm stays whole.
std::string Fitting(std::string_view prefix, std::initializer_list<TitleForm> forms) {
    // The forms must come fullest first, and there must be at least one, since the last is used
    // when none fits. The prefix counts towards the width.
    for (const TitleForm& f : forms) {
        const std::string t = std::string(prefix) + f.label + f.tail;
        if (t.size() <= kLiveTitleWidth) return t;
    }
    const TitleForm& last = std::data(forms)[forms.size() - 1];
    const std::string head = std::string(prefix) + last.label;
    // A tail as wide as the title leaves no room for the label, and the subtraction below would
    // wrap around, so here the end is cut instead.
    if (last.tail.size() >= kLiveTitleWidth) return (head + last.tail).substr(0, kLiveTitleWidth);
    return head.substr(0, kLiveTitleWidth - last.tail.size()) + last.tail;
}

}  // namespace

std::string LiveTitle(const LiveStorm& storm, std::string_view prefix) {
    const std::string label = StormLabelWithCategory(storm), plain = StormLabel(storm);
    if (storm.observed.empty()) return Fitting(prefix, {{label, ""}});
    const LivePosition& now = storm.observed.back();
    if (!OnMap(now)) {
        const std::string left = ", left the map, last at " + PositionText(now) + ", " + FixTimeText(now.time);
        // Only the storm's label gets shorter here; where it was last seen stays whole.
        return Fitting(prefix, {{label, left}, {plain, left}, {ShortLabel(storm), left}});
    }
    const MapTrack track = MapTrackOf(storm);
    const std::string wind = ", " + std::to_string(MilesPerHour(now.windKnots)) + " mph";
    const std::string at = " at " + UtcText(now.time);
    const std::string fcst = track.forecast.empty() ? "" : "; forecast to +" + std::to_string(track.forecastHours) + " h";
    const std::string shortFcst = track.forecast.empty() ? "" : "; to +" + std::to_string(track.forecastHours) + " h";
    // Gives up the wind first, then the category and the word "forecast", then the forecast
    // altogether. The time of the fix is in all four.
    return Fitting(prefix, {{label, wind + at + fcst}, {label, at + fcst}, {plain, at + shortFcst}, {plain, at}});
}

std::string StaleTitle(const LiveStorm& storm, const LiveData& data) {
    const std::string stale = ", " + NotUpdatedSince(data);
    return Fitting({}, {{StormLabelWithCategory(storm), stale}, {StormLabel(storm), stale}});
}

// Separate from FreshnessAt: a file updated a minute ago may still carry an old fix for one storm.
// A storm without fixes counts as stale.
bool FixIsStale(const LiveStorm& storm, std::int64_t now) {
    return storm.observed.empty() || now - storm.observed.back().time > kFixStaleAfter;
}

std::string FixAge(const LiveStorm& storm, std::int64_t now) {
    const std::int64_t age = storm.observed.empty() ? 0 : now - storm.observed.back().time;
    // Whole hours, rounded down: 5400 seconds is "1 h". A fix later than now, or none at all,
    // gives "0 h".
    return std::to_string(std::max<std::int64_t>(age, 0) / 3600) + " h";
}

std::string ShownTitle(const LiveStorm& storm, const LiveData& data, std::int64_t now) {
    // The age of the file goes first: once it is not fresh, the title says when it was updated,
    // whatever the age of the fix.
    if (FreshnessAt(data, now) != Freshness::kFresh) return StaleTitle(storm, data);
    return LiveTitle(storm, FixIsStale(storm, now) ? kStaleTitlePrefix : std::string_view());
}

// Takes the leg from the forecast's hour 0, or the latest fix, to the first forecast point, and
// falls back on two fixes. Gives nothing when neither yields two places with time rising between
// them.
std::optional<Motion> MotionOf(const LiveStorm& storm) {
    const LivePosition* from = nullptr;
    const LivePosition* to = nullptr;
    if (!storm.forecast.empty()) {
        from = storm.forecastStart ? &*storm.forecastStart : (storm.observed.empty() ? nullptr : &storm.observed.back());
        to = &storm.forecast.front();
    }
    auto samePlace = [](const LivePosition& a, const LivePosition& b) {
        return a.latitudeTenths == b.latitudeTenths && a.longitudeTenths == b.longitudeTenths;
    };
    // A forecast leg that starts later than it ends, or goes nowhere, says
    // nothing of the motion: the fixes do. Of those, the latest before the
    // present at another place (a special fix can repeat the position of the
    // fix just before it).
    if (from == nullptr || to->time <= from->time || samePlace(*from, *to)) {
        from = to = nullptr;
        if (!storm.observed.empty()) {
            to = &storm.observed.back();
            // Starts at the fix before the present and goes back. With a single fix the body does
            // not run, and from stays null.
            for (std::size_t i = storm.observed.size() - 1; i-- > 0;) {
                if (!samePlace(storm.observed[i], *to)) {
                    from = &storm.observed[i];
                    break;
                }
            }
        }
    }
    if (from == nullptr || to == nullptr || to->time <= from->time) return std::nullopt;
    // On so short a leg the earth is flat enough: degrees of longitude
    // shrink with the cosine of the latitude.
    const double meanLat = (from->latitudeTenths + to->latitudeTenths) / 20.0;
    const double north = (to->latitudeTenths - from->latitudeTenths) / 10.0;
    const double east = (to->longitudeTenths - from->longitudeTenths) / 10.0 * std::cos(meanLat * std::numbers::pi / 180);
    const double degrees = std::hypot(north, east);
    if (degrees == 0) return std::nullopt;
    // East goes in first, so the angle is measured from north. Due west comes out as -90, and the
    // next line makes it 270.
    double course = std::atan2(east, north) * 180 / std::numbers::pi;  // clockwise from north
    if (course < 0) course += 360;
    const double hours = static_cast<double>(to->time - from->time) / 3600;
    // One degree covered in 6 hours is 69.05 / 6 = 11.5, shown as 12.
    return Motion{kDirections[CompassSector(course)].compassPoint, static_cast<int>(std::lround(degrees * 69.05 / hours))};
}

}  // namespace galeview::app::storms
