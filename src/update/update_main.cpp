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
#include "update/http_feed.h"
#include "update/update.h"

using namespace galeview::update;

namespace {

constexpr const char* kUsage =
    "usage: galeview --update [--source URL] [--set-sysop-storm] [--timeout SECONDS]\n"
    "                         [--retries N] [--max-size BYTES] [--stale-after HOURS]\n"
    "                         [--remove-after HOURS] [DOOR-DIR]\n"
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
    "Exit status: 0 updated, 2 usage, 3 feed unreachable or refused, 4 feed\n"
    "unreadable, 5 door directory not writable, 6 sysop.cfg unusable (and, from\n"
    "galeview --update, 7 this program refused by the system's loader).\n";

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
    } catch (const UpdateUsageError& u) {
        std::fprintf(stderr, "galeview --update: %s\n%s", u.what(), kUsage);
        return kUpdateUsage;
    }

    request.now = static_cast<std::int64_t>(std::time(nullptr));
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
