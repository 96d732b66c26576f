// The live-storm update's HTTP feed on Windows (WinHTTP), against a small
// HTTP server on 127.0.0.1 in this process.
#include "update/http_feed.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace galeview::update {
namespace {

// Answers each request by its path: /deck (200, with Last-Modified, or 304
// when the request is conditional), /big (a body past the cap), others 404.
class LoopbackServer {
public:
    LoopbackServer() {
        WSADATA wsa;
        ::WSAStartup(MAKEWORD(2, 2), &wsa);
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof a;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 8);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        ::closesocket(listener_);
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    std::string lastRequest() const { return last_; }

private:
    void serve() {
        for (;;) {
            SOCKET c = ::accept(listener_, nullptr, nullptr);
            if (c == INVALID_SOCKET) return;
            std::string req;
            char buf[2048];
            while (req.find("\r\n\r\n") == std::string::npos) {
                const int n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, static_cast<std::size_t>(n));
            }
            last_ = req;
            std::string answer;
            if (req.rfind("GET /deck ", 0) == 0 && req.find("If-Modified-Since:") != std::string::npos) {
                answer = "HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            } else if (req.rfind("GET /deck ", 0) == 0) {
                answer = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nLast-Modified: Tue, 01 Sep 2026 12:00:00 GMT\r\n"
                         "Connection: close\r\n\r\nAL092";
            } else if (req.rfind("GET /big ", 0) == 0) {
                answer = "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\nConnection: close\r\n\r\n" + std::string(4096, 'x');
            } else {
                answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            }
            ::send(c, answer.data(), static_cast<int>(answer.size()), 0);
            ::shutdown(c, SD_SEND);
            while (::recv(c, buf, sizeof buf, 0) > 0) {
            }
            ::closesocket(c);
        }
    }
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread thread_;
    std::string last_;
};

TEST(WinHttpFeed, GetsConditionallyWithinItsLimits) {
    LoopbackServer server;
    HttpOptions options;
    options.retries = 0;
    options.maxBytes = 1024;
    HttpFeed feed(options);

    Fetched f = feed.get(server.url("/deck"), -1);
    ASSERT_EQ(f.result, Fetched::Result::Ok) << f.error;
    EXPECT_EQ(f.body, "AL092");
    EXPECT_EQ(f.httpStatus, 200);
    EXPECT_EQ(f.lastModified, 1788264000);  // 2026-09-01 12:00:00 UTC
    EXPECT_NE(server.lastRequest().find("User-Agent: galeview-update"), std::string::npos);

    f = feed.get(server.url("/deck"), 1788264000);
    EXPECT_EQ(f.result, Fetched::Result::NotModified) << f.error;
    EXPECT_NE(server.lastRequest().find("If-Modified-Since: Tue, 01 Sep 2026 12:00:00 GMT"), std::string::npos);

    f = feed.get(server.url("/missing"), -1);
    EXPECT_EQ(f.result, Fetched::Result::Failed);
    EXPECT_NE(f.error.find("HTTP 404"), std::string::npos) << f.error;

    f = feed.get(server.url("/big"), -1);
    EXPECT_EQ(f.result, Fetched::Result::Failed);
    EXPECT_NE(f.error.find("larger than 1024 bytes"), std::string::npos) << f.error;

    // An https-only source never goes over plain http; other schemes never.
    options.httpsOnly = true;
    HttpFeed strict(options);
    f = strict.get(server.url("/deck"), -1);
    EXPECT_EQ(f.result, Fetched::Result::Failed);
    EXPECT_EQ(feed.get("ftp://127.0.0.1/deck", -1).result, Fetched::Result::Failed);
}

// A failure says what happened in words, not as a bare WinHTTP number.
TEST(WinHttpFeed, FailuresAreTold) {
    int closedPort = 0;
    {
        LoopbackServer gone;  // a port that was open a moment ago, closed now
        closedPort = gone.port();
    }
    ASSERT_NE(closedPort, 0);
    HttpOptions options;
    options.retries = 0;
    HttpFeed feed(options);
    const Fetched f = feed.get("http://127.0.0.1:" + std::to_string(closedPort) + "/deck", -1);
    EXPECT_EQ(f.result, Fetched::Result::Failed);
    EXPECT_NE(f.error.find("no connection to the server could be made"), std::string::npos) << f.error;
}

}  // namespace
}  // namespace galeview::update
