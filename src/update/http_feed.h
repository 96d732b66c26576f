// The feed over HTTP and HTTPS, with libcurl (or WinHTTP on Windows,
// http_feed_winhttp.cpp): certificates and host names
// verified, only http and https (redirects kept to the same or a safer
// scheme), time limits, a size cap and a few retries with growing pauses
// (those two written once for both, http_feed_policy.*).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "update/feed.h"

namespace galeview::update {

struct HttpOptions {
    long timeoutSeconds = 60;         // a whole transfer
    long connectTimeoutSeconds = 15;
    std::size_t maxBytes = 16u << 20;  // a file larger than this is refused
    int retries = 2;                   // after the first try, for failures that may pass
    long firstPauseMillis = 2000;      // doubled after each retry
    bool httpsOnly = false;            // true when the source is https: never follow to http
};

class HttpFeed final : public Feed {
public:
    explicit HttpFeed(HttpOptions options);
    ~HttpFeed() override;
    HttpFeed(const HttpFeed&) = delete;
    HttpFeed& operator=(const HttpFeed&) = delete;

    Fetched get(const std::string& url, std::int64_t ifModifiedSince) override;

private:
    Fetched once(const std::string& url, std::int64_t ifModifiedSince, bool& mayRetry);
    HttpOptions options_;
    void* session_ = nullptr;  // the HTTP library's own (libcurl's handle, or WinHTTP's session)
};

}  // namespace galeview::update
