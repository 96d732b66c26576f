// Feed files for the live-storm tests, made from a HURDAT2 track: a b-deck
// whose fixes are moved in time so the last one falls when the test wants,
// an a-deck with a made-up official forecast, and gzip for the compressed form.
#pragma once

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "update/atcf.h"

namespace galeview::testing {

struct DeckPoint {
    double north;  // degrees, north positive
    double west;   // degrees, west positive
    int knots;
    std::string level = "HU";
};

inline std::string Dtg(std::int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    tm utc{};
    ::gmtime_r(&tt, &utc);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour);
    return buf;
}

// One deck line in the published layout (28 fields, the name last).
inline std::string DeckText(int number, std::int64_t time, const std::string& technique, int tau, const DeckPoint& p,
                            const std::string& name) {
    char buf[400];
    const long lat = std::lround(std::abs(p.north) * 10), lon = std::lround(std::abs(p.west) * 10);
    std::snprintf(buf, sizeof buf,
                  "AL, %02d, %s, %s, %s, %3d, %3ld%c, %4ld%c, %3d, 1000, %s,  34, NEQ,    0,    0,    0,    0, "
                  "1010,  240,  15,   0,   0,   L,   0,    ,   0,   0, %10s,\n",
                  number, Dtg(time).c_str(), technique == "BEST" ? "  " : "03", technique.c_str(), tau, lat,
                  p.north >= 0 ? 'N' : 'S', lon, p.west >= 0 ? 'W' : 'E', p.knots, p.level.c_str(), name.c_str());
    return buf;
}

// The synoptic fixes (minutes 00) of a HURDAT2 track, oldest first.
struct TimedPoint {
    std::int64_t time;
    DeckPoint point;
};
inline std::vector<TimedPoint> HurdatFixes(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<TimedPoint> out;
    std::string line;
    std::getline(in, line);  // the storm's header
    while (std::getline(in, line)) {
        int y, m, d, hhmm, knots;
        char rec[4] = "", level[4] = "", ns, ew;
        double lat, lon;
        if (std::sscanf(line.c_str(), "%4d%2d%2d, %d, %3[^,], %2s, %lf%c, %lf%c, %d", &y, &m, &d, &hhmm, rec, level, &lat,
                        &ns, &lon, &ew, &knots) != 11) {
            // A fix without a record mark has an empty third field.
            if (std::sscanf(line.c_str(), "%4d%2d%2d, %d, , %2s, %lf%c, %lf%c, %d", &y, &m, &d, &hhmm, level, &lat, &ns,
                            &lon, &ew, &knots) != 10) {
                continue;
            }
        }
        if (hhmm % 100 != 0) continue;
        out.push_back({update::UtcSeconds(y, m, d, hhmm / 100),
                       {ns == 'N' ? lat : -lat, ew == 'W' ? lon : -lon, knots, level}});
    }
    return out;
}

// A b-deck of the fixes, moved in time so the last fix is at lastFix.
inline std::string BestTrackDeck(const std::vector<TimedPoint>& fixes, int number, std::int64_t lastFix,
                                 const std::string& name) {
    std::string deck;
    const std::int64_t shift = lastFix - fixes.back().time;
    for (const TimedPoint& f : fixes) {
        deck += DeckText(number, f.time + shift, "BEST", 0, f.point, name);
        if (f.point.knots >= 50) deck += DeckText(number, f.time + shift, "BEST", 0, f.point, name);  // the 50-kt radii line
    }
    return deck;
}

// An a-deck: a model's forecast and the official one, issued at issued,
// one point every 12 hours.
inline std::string ForecastDeck(int number, std::int64_t issued, const std::vector<DeckPoint>& official,
                                const std::string& name) {
    std::string deck;
    for (std::size_t i = 0; i < official.size(); ++i) {
        DeckPoint model = official[i];
        model.west += 5;  // a model's track, which must not be drawn
        deck += DeckText(number, issued, "AVNO", 12 * static_cast<int>(i + 1), model, name);
    }
    for (std::size_t i = 0; i < official.size(); ++i) {
        deck += DeckText(number, issued, "OFCL", 12 * static_cast<int>(i + 1), official[i], name);
    }
    return deck;
}

// A real deck's lines moved in time by `shift` seconds (a whole number of
// hours), and only those up to `until` (their time before the move): the
// date-time field is rewritten, every other byte stays as published.
inline std::string MovedDeck(const std::string& deck, std::int64_t shift, std::int64_t until) {
    std::string out;
    std::istringstream in(deck);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t a = line.find(',', line.find(',') + 1) + 1, b = line.find(',', a);
        const std::string dtg = line.substr(line.find_first_not_of(' ', a), 10);
        const std::int64_t t = update::UtcSeconds(std::stoi(dtg.substr(0, 4)), std::stoi(dtg.substr(4, 2)),
                                                  std::stoi(dtg.substr(6, 2)), std::stoi(dtg.substr(8, 2)));
        if (t > until) continue;
        out += line.substr(0, a) + " " + Dtg(t + shift) + line.substr(b) + "\n";
    }
    return out;
}

inline std::string Gzip(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace galeview::testing
