// What both HTTP feeds decide alike, whatever library makes the request:
// the size cap's failure and what an answer's status means. The retries
// (HttpFeed::get) are written once beside these, in http_feed_policy.cpp.
#pragma once

#include <cstddef>
#include <string>

#include "update/feed.h"

namespace galeview::update {

// The failure of a file larger than the cap.
std::string TooLargeError(const std::string& url, std::size_t maxBytes);

// An answer's f.httpStatus: true when that settles f (304, not modified;
// anything but 200, failed, a server's own error (5xx) one that may pass),
// false for a 200 whose body is still to be read.
bool SettledByStatus(Fetched& f, const std::string& url, bool& mayRetry);

// Whether a transfer that failed with code may pass on a later try (no
// answer, a time-out, a cut-off transfer); a refused certificate or a bad
// address will not. code is libcurl's result, which the curl program also
// gives as its exit status.
bool CurlFailureMayPass(int code);

}  // namespace galeview::update
