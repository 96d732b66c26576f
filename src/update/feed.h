// Where the decks come from: one GET of a URL, with the conditions that the
// updater needs. The HTTP implementation is in http_feed.*; tests may give
// their own.
#pragma once

#include <cstdint>
#include <string>

namespace galeview::update {

struct Fetched {
    enum class Result {
        Ok,           // body holds the whole file
        NotModified,  // the file has not changed since ifModifiedSince
        Failed,       // error says why (no answer, time-out, HTTP error, too large)
    };
    Result result = Result::Failed;
    long httpStatus = 0;
    std::string body;
    std::int64_t lastModified = -1;  // seconds since 1970 UTC, -1 when the server gave none
    std::string error;
};

class Feed {
public:
    virtual ~Feed() = default;
    // ifModifiedSince: -1 for an unconditional GET.
    virtual Fetched get(const std::string& url, std::int64_t ifModifiedSince) = 0;
};

}  // namespace galeview::update
