#include "update/http_feed_policy.h"

#include <chrono>
#include <thread>

#include "update/http_feed.h"

namespace galeview::update {

std::string TooLargeError(const std::string& url, std::size_t maxBytes) {
    return url + ": larger than " + std::to_string(maxBytes) + " bytes";
}

bool SettledByStatus(Fetched& f, const std::string& url, bool& mayRetry) {
    if (f.httpStatus == 304) {
        f.result = Fetched::Result::NotModified;
        return true;
    }
    if (f.httpStatus == 200) return false;
    f.error = url + ": the server answered HTTP " + std::to_string(f.httpStatus);
    mayRetry = f.httpStatus >= 500;
    return true;
}

// A first try, then up to options_.retries more while the failure is one
// that may pass, each after a pause twice the one before.
Fetched HttpFeed::get(const std::string& url, std::int64_t ifModifiedSince) {
    long pause = options_.firstPauseMillis;
    for (int attempt = 0;; ++attempt) {
        bool mayRetry = false;
        Fetched f = once(url, ifModifiedSince, mayRetry);
        if (f.result != Fetched::Result::Failed || !mayRetry || attempt >= options_.retries) return f;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        pause *= 2;
    }
}

bool CurlFailureMayPass(int code) {
    // Name not resolved (6), no connection (7), cut off (18), time-out (28),
    // nothing received (52), sending or receiving failed (55, 56).
    return code == 6 || code == 7 || code == 18 || code == 28 || code == 52 || code == 55 || code == 56;
}

}  // namespace galeview::update
