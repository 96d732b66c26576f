// The feed over HTTP and HTTPS through the system's own curl program, for
// the update that links no shared library (galeview-update-static): curl
// does the networking, TLS and certificate checks in a process of its own,
// so this program needs neither the resolver nor the TLS libraries of the
// system's C library. curl is started directly (no shell), its argument
// list fixed here; the URL is one argument after "--", so no text of it
// can be read as an option. The answer's headers come back on a pipe of
// their own (descriptor 3), the body on standard output, curl's complaint
// on standard error.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "update/atcf.h"
#include "update/http_feed.h"
#include "update/http_feed_policy.h"

extern char** environ;

namespace galeview::update {
namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::size_t kHeaderCap = 64 * 1024;  // a server's headers past this are not kept
constexpr std::size_t kComplaintCap = 4096;

// The answer's time as HTTP writes it: "Tue, 01 Sep 2026 12:00:00 GMT".
std::string HttpDate(std::int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    std::tm utc{};
    if (!::gmtime_r(&tt, &utc)) return {};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buf;
}

// "Tue, 01 Sep 2026 12:00:00 GMT" as seconds since 1970; -1 for any other
// form (the update then keeps no time for the file).
std::int64_t ParseHttpDate(const std::string& text) {
    char day[4] = "", month[4] = "", zone[4] = "";
    int d = 0, y = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(text.c_str(), "%3s, %2d %3s %4d %2d:%2d:%2d %3s", day, &d, month, &y, &h, &mi, &s, zone) !=
            8 ||
        std::strcmp(zone, "GMT") != 0)
        return -1;
    int m = 0;
    while (m < 12 && std::strcmp(month, kMonths[m]) != 0) ++m;
    if (m == 12 || d < 1 || d > 31 || y < 1970 || h > 23 || mi > 59 || s > 60) return -1;
    return UtcSeconds(y, m + 1, d, h) + mi * 60 + s;
}

bool StartsWithNoCase(const std::string& line, const char* word) {
    const std::size_t n = std::strlen(word);
    if (line.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

struct Head {
    long status = 0;
    std::int64_t lastModified = -1;
};

// The last answer's status and Last-Modified, from every header block curl
// wrote (one per answer: a redirect's, a proxy's, then the final one).
Head LastHead(const std::string& headers) {
    Head head;
    std::size_t at = 0;
    while (at < headers.size()) {
        std::size_t end = headers.find('\n', at);
        if (end == std::string::npos) end = headers.size();
        std::string line = headers.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("HTTP/", 0) == 0) {
            head = Head{};
            const std::size_t sp = line.find(' ');
            if (sp != std::string::npos) head.status = std::strtol(line.c_str() + sp + 1, nullptr, 10);
        } else if (StartsWithNoCase(line, "last-modified:")) {
            std::size_t v = line.find(':') + 1;
            while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
            head.lastModified = ParseHttpDate(line.substr(v));
        }
    }
    return head;
}

// curl's exit status in words, and whether the failure may pass on a later
// try (no answer, a time-out, a cut-off transfer), as the libcurl feed has it.
std::string CurlFailure(int code, bool& mayRetry) {
    mayRetry = CurlFailureMayPass(code);
    switch (code) {
        case 1: return "the address is not one this source may be fetched or redirected to";
        case 3: return "the address is not a well-formed URL";
        case 5: return "the proxy's name could not be resolved";
        case 6: return "the server's name could not be resolved";
        case 7: return "no connection to the server could be made";
        case 18: return "the transfer was cut off before its end";
        case 28: return "the transfer took longer than its time limit";
        case 35: return "no secure connection to the server could be made";
        case 47: return "the server redirected too many times";
        case 52: return "the server answered nothing";
        case 55: return "the connection failed while sending";
        case 56: return "the connection failed while receiving";
        case 60: return "the server's certificate could not be verified";
        default: return "curl ended with status " + std::to_string(code);
    }
}

// curl's own sentence ("curl: (7) Failed to connect ..."), first line only,
// without its prefix.
std::string Complaint(std::string text) {
    const std::size_t nl = text.find('\n');
    if (nl != std::string::npos) text.erase(nl);
    if (text.rfind("curl: ", 0) == 0) text.erase(0, 6);
    if (!text.empty() && text[0] == '(') {
        const std::size_t close = text.find(") ");
        if (close != std::string::npos) text.erase(0, close + 2);
    }
    return text;
}

void ClosePipe(int (&p)[2]) {
    for (int& fd : p) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace

HttpFeed::HttpFeed(HttpOptions options) : options_(options) {}

HttpFeed::~HttpFeed() = default;

Fetched HttpFeed::once(const std::string& url, std::int64_t ifModifiedSince, bool& mayRetry) {
    Fetched f;
    // Only http and https, https alone for an https source; curl is told
    // the same (--proto), this says it in the feed's words first.
    const bool https = url.rfind("https://", 0) == 0;
    if (!https && (options_.httpsOnly || url.rfind("http://", 0) != 0)) {
        f.error = url + ": " + (options_.httpsOnly ? "not an https:// URL" : "not an http:// or https:// URL");
        return f;
    }
    const std::string protocols = options_.httpsOnly ? "=https" : "=http,https";
    std::vector<std::string> args = {
        "curl",
        "-q",  // first: no .curlrc changes what is fetched or how
        // No --fail: the answer's status is read from its headers, which
        // older curl programs (7.74) do not write with --fail.
        "--silent", "--show-error",
        "--proto", protocols, "--proto-redir", protocols,
        "--location", "--max-redirs", "3",
        "--max-time", std::to_string(options_.timeoutSeconds),
        "--connect-timeout", std::to_string(options_.connectTimeoutSeconds),
        "--max-filesize", std::to_string(options_.maxBytes),
        "--user-agent", "galeview-update",
        "--dump-header", "/dev/fd/3",
    };
    if (ifModifiedSince >= 0) {
        // The header itself rather than --time-cond, which would take a
        // file's time when a file of the date's name is in the directory.
        args.push_back("--header");
        args.push_back("If-Modified-Since: " + HttpDate(ifModifiedSince));
    }
    args.push_back("--");
    args.push_back(url);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2] = {-1, -1}, hdr[2] = {-1, -1}, err[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(hdr, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        f.error = url + ": cannot start curl: " + std::strerror(errno);
        ClosePipe(out), ClosePipe(hdr), ClosePipe(err);
        return f;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_adddup2(&actions, hdr[1], 3);
    // None of this program's other descriptors (the door directory's lock
    // among them) stays open in curl.
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "curl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]), ::close(hdr[1]), ::close(err[1]);
    out[1] = hdr[1] = err[1] = -1;
    if (spawned != 0) {
        f.error = url + ": cannot run curl: " + std::strerror(spawned) +
                  (spawned == ENOENT ? " (install it: sudo apt-get install curl)" : "");
        ClosePipe(out), ClosePipe(hdr), ClosePipe(err);
        return f;
    }

    // Read the three pipes together until curl closes them. A body past the
    // cap ends the transfer (curl's --max-filesize cannot stop an answer of
    // no announced length); so does a curl still running well past its own
    // time limit.
    std::string body, headers, complaint;
    bool tooLarge = false, overdue = false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options_.timeoutSeconds + 10);
    struct Stream {
        int fd;
        std::string* text;
        std::size_t cap;
    };
    Stream streams[] = {{out[0], &body, options_.maxBytes}, {hdr[0], &headers, kHeaderCap},
                        {err[0], &complaint, kComplaintCap}};
    char buf[16384];
    for (;;) {
        pollfd p[3];
        int n = 0;
        for (const Stream& s : streams)
            if (s.fd >= 0) p[n++] = {s.fd, POLLIN, 0};
        if (n == 0) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            overdue = true;
            break;
        }
        const int ready = ::poll(p, static_cast<nfds_t>(n), static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        for (int i = 0; i < n; ++i) {
            if (!p[i].revents) continue;
            for (Stream& s : streams) {
                if (s.fd != p[i].fd) continue;
                const ssize_t got = ::read(s.fd, buf, sizeof buf);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) {
                    ::close(s.fd);
                    s.fd = -1;
                    continue;
                }
                const std::size_t room = s.cap - std::min(s.cap, s.text->size());
                s.text->append(buf, std::min(room, static_cast<std::size_t>(got)));
                if (s.text == &body && static_cast<std::size_t>(got) > room) tooLarge = true;
            }
        }
        if (tooLarge) break;
    }
    if (tooLarge || overdue) ::kill(pid, SIGKILL);
    for (const Stream& s : streams)
        if (s.fd >= 0) ::close(s.fd);
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }

    const Head head = LastHead(headers);
    f.httpStatus = head.status;
    if (tooLarge) {
        f.error = TooLargeError(url, options_.maxBytes);
        return f;
    }
    if (overdue) {
        f.error = url + ": " + CurlFailure(28, mayRetry);
        return f;
    }
    const int code = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    // An answer other than 200 (304, 404, 5xx ...) is settled by its status,
    // even when its page was past the cap (curl's status 63).
    if (head.status != 0 && head.status != 200 && (code == 0 || code == 63)) {
        SettledByStatus(f, url, mayRetry);
        return f;
    }
    if (code == 63) {  // the announced length is past the cap
        f.error = TooLargeError(url, options_.maxBytes);
        return f;
    }
    if (code != 0) {
        const std::string said = Complaint(complaint);
        f.error = url + ": " + (code < 0 ? std::string("curl was ended by a signal") : CurlFailure(code, mayRetry)) +
                  (said.empty() ? "" : " (curl: " + said + ")");
        return f;
    }
    if (head.status == 0) {
        f.error = url + ": the answer had no status line";
        return f;
    }
    if (SettledByStatus(f, url, mayRetry)) return f;
    f.lastModified = head.lastModified;
    f.body = std::move(body);
    f.result = Fetched::Result::Ok;
    return f;
}

}  // namespace galeview::update
