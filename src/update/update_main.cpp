// galeview-update: the live-storm update, run by `galeview --update` (or
// directly) from cron or a timer, never inside a caller's session. It is a
// program of its own so that the HTTP and TLS libraries it needs are never
// loaded into a session's process.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system.h"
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
    "unreadable, 5 door directory not writable, 6 sysop.cfg unusable (and, from\n"
    "galeview --update, 7 this program refused by the system's loader).\n";

// "2006-01-02T13:00" as seconds since 1970 UTC; the date must be a real one.
std::int64_t UtcTimeOf(const std::string& text) {
    const UpdateUsageError bad("--now needs a UTC time written YYYY-MM-DDTHH:MM");
    static constexpr const char* kShape = "dddd-dd-ddTdd:dd";
    if (text.size() != std::char_traits<char>::length(kShape)) throw bad;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) throw bad;
    }
    auto field = [&](std::size_t at, std::size_t n) { return std::stoi(text.substr(at, n)); };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2), hour = field(11, 2), minute = field(14, 2);
    if (year < 1970 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59) throw bad;
    if (day > DaysInMonth(year, month)) throw bad;
    return UtcSeconds(year, month, day, hour) + minute * 60;
}

}  // namespace

int main(int argc, char** argv) {
    galeview::platform::TellRunnerStarted();
    UpdateRequest request;
    HttpOptions http;
    try {
        UpdateCommandLine cl = ParseUpdateCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (cl.help) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        request = std::move(cl.request);
        http = cl.http;
        request.now = cl.nowText.empty() ? static_cast<std::int64_t>(std::time(nullptr)) : UtcTimeOf(cl.nowText);
    } catch (const UpdateUsageError& u) {
        std::fprintf(stderr, "galeview --update: %s\n%s", u.what(), kUsage);
        return kUpdateUsage;
    }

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
