#include "update/http_feed.h"

#include <curl/curl.h>

#include <stdexcept>

#include "update/http_feed_policy.h"

namespace galeview::update {
namespace {

struct Sink {
    std::string body;
    std::size_t cap = 0;
    bool tooLarge = false;
};

// Keeps what arrives, up to the cap; past it the transfer is stopped.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->body.size() + n > sink->cap) {
        sink->tooLarge = true;
        return 0;
    }
    sink->body.append(data, n);
    return n;
}

}  // namespace

HttpFeed::HttpFeed(HttpOptions options) : options_(options) {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl cannot start");
    session_ = curl_easy_init();
    if (!session_) throw std::runtime_error("libcurl cannot start");
}

HttpFeed::~HttpFeed() {
    curl_easy_cleanup(static_cast<CURL*>(session_));
    curl_global_cleanup();
}

Fetched HttpFeed::once(const std::string& url, std::int64_t ifModifiedSince, bool& mayRetry) {
    CURL* c = static_cast<CURL*>(session_);
    curl_easy_reset(c);
    Sink sink;
    sink.cap = options_.maxBytes;
    char errorText[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, options_.httpsOnly ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, options_.httpsOnly ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, options_.timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBytes));
    curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "galeview-update");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    if (ifModifiedSince >= 0) {
        curl_easy_setopt(c, CURLOPT_TIMECONDITION, static_cast<long>(CURL_TIMECOND_IFMODSINCE));
        curl_easy_setopt(c, CURLOPT_TIMEVALUE_LARGE, static_cast<curl_off_t>(ifModifiedSince));
    }

    Fetched f;
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &f.httpStatus);
    if (rc != CURLE_OK) {
        if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            f.error = TooLargeError(url, options_.maxBytes);
            return f;
        }
        f.error = url + ": " + (errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(rc)));
        mayRetry = CurlFailureMayPass(static_cast<int>(rc));
        return f;
    }
    long unmet = 0;
    curl_easy_getinfo(c, CURLINFO_CONDITION_UNMET, &unmet);
    if (unmet) {
        f.result = Fetched::Result::NotModified;
        return f;
    }
    if (SettledByStatus(f, url, mayRetry)) return f;
    curl_off_t filetime = -1;
    if (curl_easy_getinfo(c, CURLINFO_FILETIME_T, &filetime) == CURLE_OK && filetime >= 0) {
        f.lastModified = static_cast<std::int64_t>(filetime);
    }
    f.body = std::move(sink.body);
    f.result = Fetched::Result::Ok;
    return f;
}

}  // namespace galeview::update
