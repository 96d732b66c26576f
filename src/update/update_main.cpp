// galeview-update: the live-storm update, run by `galeview --update` (or
// directly) from cron or a timer, never inside a caller's session. It is a
// program of its own so that the HTTP and TLS libraries it needs are never
// loaded into a session's process.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/atcf.h"
#include "update/http_feed.h"
#include "update/update.h"

using namespace galeview::update;

namespace {

constexpr const char* kUsage =
    "usage: galeview --update [--source URL] [--set-sysop-storm] [--timeout SECONDS]\n"
    "                         [--retries N] [--max-size BYTES] [--stale-after HOURS]\n"
    "                         [--remove-after HOURS] [--now TIME] [DOOR-DIR]\n"
    "Fetches the Atlantic storms the hurricane center tracks now and writes their\n"
    "storm files (ALnnACT.DAT), the \"Active storms\" block of MENU.GVW and, with\n"
    "--set-sysop-storm, the storm lines of sysop.cfg into DOOR-DIR (default: .).\n"
    "  --source URL       the ATCF root holding btk/ and aid_public/\n"
    "                     (default https://ftp.nhc.noaa.gov/atcf/)\n"
    "  --timeout SECONDS  the longest one transfer may take (default 60)\n"
    "  --retries N        tries after a failure that may pass (default 2)\n"
    "  --max-size BYTES   the largest file accepted (default 16777216)\n"
    "  --stale-after HOURS   callers see \"not updated since\" when no update has\n"
    "                        succeeded for this long (default 12)\n"
    "  --remove-after HOURS  callers no longer see the storms after this long\n"
    "                        without a good update (default 72)\n"
    "  --now TIME         run as at TIME, UTC, written YYYY-MM-DDTHH:MM, in place\n"
    "                     of the clock (to replay a feed kept from a past storm)\n"
    "Exit status: 0 updated, 2 usage, 3 feed unreachable or refused, 4 feed\n"
    "unreadable, 5 door directory not writable, 6 sysop.cfg unusable.\n";

struct Usage {
    std::string message;
};

long Number(const std::string& option, const std::string& text, long lowest, long highest) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < lowest || v > highest) {
        throw Usage{option + " needs a number from " + std::to_string(lowest) + " to " + std::to_string(highest)};
    }
    return v;
}

// "2006-01-02T13:00" as seconds since 1970 UTC; the date must be a real one.
std::int64_t UtcTimeOf(const std::string& text) {
    const Usage bad{"--now needs a UTC time written YYYY-MM-DDTHH:MM"};
    static constexpr const char* kShape = "dddd-dd-ddTdd:dd";
    if (text.size() != std::char_traits<char>::length(kShape)) throw bad;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) throw bad;
    }
    auto field = [&](std::size_t at, std::size_t n) { return std::stoi(text.substr(at, n)); };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2), hour = field(11, 2), minute = field(14, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59) throw bad;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) throw bad;
    return UtcSeconds(year, month, day, hour) + minute * 60;
}

}  // namespace

int main(int argc, char** argv) {
    UpdateRequest request;
    HttpOptions http;
    bool dirGiven = false;
    std::optional<std::int64_t> now;
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            auto value = [&]() -> const std::string& {
                if (i + 1 >= args.size()) throw Usage{a + " needs a value"};
                return args[++i];
            };
            if (a == "--update") {
                // The word that brought us here from galeview.
            } else if (a == "--help") {
                std::fputs(kUsage, stdout);
                return 0;
            } else if (a == "--source") {
                request.source = value();
            } else if (a == "--set-sysop-storm") {
                request.setSysopStorm = true;
            } else if (a == "--timeout") {
                http.timeoutSeconds = Number(a, value(), 1, 3600);
                if (http.connectTimeoutSeconds > http.timeoutSeconds) http.connectTimeoutSeconds = http.timeoutSeconds;
            } else if (a == "--retries") {
                http.retries = static_cast<int>(Number(a, value(), 0, 10));
            } else if (a == "--max-size") {
                http.maxBytes = static_cast<std::size_t>(Number(a, value(), 1, 1L << 30));
            } else if (a == "--stale-after") {
                request.staleAfter = Number(a, value(), 1, 24 * 365) * 3600;
            } else if (a == "--remove-after") {
                request.removeAfter = Number(a, value(), 1, 24 * 365) * 3600;
            } else if (a == "--now") {
                now = UtcTimeOf(value());
            } else if (a.rfind("--", 0) == 0 || dirGiven) {
                throw Usage{"unknown argument " + a};
            } else {
                request.doorDir = a;
                dirGiven = true;
            }
        }
        const bool https = request.source.rfind("https://", 0) == 0;
        if (!https && request.source.rfind("http://", 0) != 0) throw Usage{"--source must be an http:// or https:// URL"};
        if (request.source.back() != '/') request.source += '/';
        if (request.removeAfter < request.staleAfter) throw Usage{"--remove-after must not be shorter than --stale-after"};
        http.httpsOnly = https;
    } catch (const Usage& u) {
        std::fprintf(stderr, "galeview --update: %s\n%s", u.message.c_str(), kUsage);
        return kUpdateUsage;
    }

    request.now = now ? *now : static_cast<std::int64_t>(std::time(nullptr));
    UpdateOutcome outcome;
    try {
        HttpFeed feed(http);
        outcome = RunUpdate(request, feed);
    } catch (const std::exception& e) {
        outcome = {kFeedUnreachable, e.what()};
    }
    LogOutcome(request.doorDir, outcome, request.now);
    if (outcome.status != kUpdated) std::fprintf(stderr, "galeview --update: %s\n", outcome.message.c_str());
    return outcome.status;
}
