// What every run of the update shares with `galeview --update`, which
// starts it: reading its command line, and the line each run appends to the
// door directory's UPDATE.LOG (the door writes it itself when the program
// could not be started).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/files.h"
#include "update/update.h"

namespace galeview::update {

namespace fs = std::filesystem;

// Appends one line with the time, status number and message. A failed append never changes the
// outcome; only a refused link is reported, on stderr.
void LogOutcome(const fs::path& doorDir, const UpdateOutcome& outcome, std::int64_t now) {
    const time_t t = static_cast<time_t>(now);
    const std::tm* utc = std::gmtime(&t);  // the update runs on one thread
    char stamp[32] = "";
    // gmtime gives null for a time it cannot represent; the stamp then stays empty and the line is
    // still written.
    if (utc) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S UTC", utc);
    std::string line = std::string(stamp) + " status " + std::to_string(outcome.status) + ": " + outcome.message + "\n";
    int err = 0;
    if (!platform::AppendToFile(doorDir / kUpdateLogFile, line, &err, platform::Links::kRefuse) && err == ELOOP)
        std::fprintf(stderr, "galeview-update: %s is a symbolic link: the log line was not written through it\n",
                     (doorDir / kUpdateLogFile).string().c_str());
}

namespace {

long UsageNumber(const std::string& option, const std::string& text, long lowest, long highest) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise reject
    // a good number.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // An empty text needs its own test: strtol reads it as 0 with nothing left over, which
    // --retries would accept. The check on end refuses trailing text such as "12x".
    if (text.empty() || *end != '\0' || errno != 0 || v < lowest || v > highest) {
        throw UpdateUsageError(option + " needs a number from " + std::to_string(lowest) + " to " +
                               std::to_string(highest));
    }
    return v;
}

}  // namespace

UpdateCommandLine ParseUpdateCommandLine(const std::vector<std::string>& args) {
    UpdateCommandLine cl;
    UpdateRequest& request = cl.request;
    HttpOptions& http = cl.http;
    bool dirGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option or the directory.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UpdateUsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--update") {
            // The word that brought the run here from galeview.
        } else if (a == "--help") {
            cl.help = true;
            return cl;
        } else if (a == "--source") {
            request.source = value();
        } else if (a == "--set-sysop-storm") {
            request.setSysopStorm = true;
        } else if (a == "--timeout") {
            http.timeoutSeconds = UsageNumber(a, value(), 1, 3600);
            // Keeps the connect limit within the whole one: a limit of 10 seconds drops to 5 under
            // --timeout 5.
            if (http.connectTimeoutSeconds > http.timeoutSeconds) http.connectTimeoutSeconds = http.timeoutSeconds;
        } else if (a == "--retries") {
            http.retries = static_cast<int>(UsageNumber(a, value(), 0, 10));
        } else if (a == "--max-size") {
            http.maxBytes = static_cast<std::size_t>(UsageNumber(a, value(), 1, 1L << 30));
        } else if (a == "--stale-after") {
            // Given in hours, kept in seconds: 24 becomes 86400. The upper limit is 8760 hours, a
            // year of 365 days.
            request.staleAfter = UsageNumber(a, value(), 1, 24 * 365) * 3600;
        } else if (a == "--remove-after") {
            request.removeAfter = UsageNumber(a, value(), 1, 24 * 365) * 3600;
        } else if (a == "--now") {
            cl.nowText = value();
        } else if (a.rfind("--", 0) == 0 || dirGiven) {
            throw UpdateUsageError("unknown argument " + a);
        } else {
            request.doorDir = a;
            dirGiven = true;
        }
    }
    // Checked after the loop, so a source that was not given on the command line passes the same
    // test.
    const bool https = request.source.rfind("https://", 0) == 0;
    if (!https && request.source.rfind("http://", 0) != 0)
        throw UpdateUsageError("--source must be an http:// or https:// URL");
    // RunUpdate appends "btk/" and "aid_public/" directly, so the slash must be there. back() has
    // a character to read because the scheme test has already refused an empty source.
    if (request.source.back() != '/') request.source += '/';
    // Compared only once both are known, so the options may come in either order; equal times are
    // accepted.
    if (request.removeAfter < request.staleAfter)
        throw UpdateUsageError("--remove-after must not be shorter than --stale-after");
    http.httpsOnly = https;
    return cl;
}


}  // namespace galeview::update
