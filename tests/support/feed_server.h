// A small HTTP server on 127.0.0.1 for the live-storm tests: it serves the
// files a test puts at paths, and can answer slowly, with an error status,
// with a body cut short of its Content-Length, or "not modified" to an
// If-Modified-Since no older than the file; or redirect a path elsewhere. One connection at a time, each
// closed after its answer; it runs on a thread of its own and waits in poll.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace galeview::testing {

class FeedServer {
public:
    struct File {
        std::string body;
        int status = 200;
        int delayMillis = 0;             // before answering
        bool cutShort = false;           // announce the whole body, send half, close
        std::int64_t lastModified = -1;  // seconds since 1970; -1: no Last-Modified
    };

    FeedServer();
    ~FeedServer();
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    // "http://127.0.0.1:PORT/"
    std::string root() const;
    void put(const std::string& path, File file);  // path without the leading "/"
    void remove(const std::string& path);
    // Answers path with a 302 whose Location is `to`.
    void redirect(const std::string& path, const std::string& to);
    // Requests for path so far, and how many were answered "not modified".
    int requests(const std::string& path) const;
    int notModified(const std::string& path) const;

private:
    void serve();
    void answer(int fd);

    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, File> files_;
    std::map<std::string, std::string> redirects_;
    std::map<std::string, int> requests_, notModified_;
    std::thread thread_;
};

// A directory listing page as a web server writes one, linking each name.
std::string ListingPage(const std::vector<std::string>& names);

}  // namespace galeview::testing
