// The update's feed through the system's curl program (the feed of
// galeview-update-static), with the real curl against the loopback feed
// server: answers, conditions, caps, failures in words, redirects and the
// addresses curl must never read as options.
#include "update/http_feed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/feed_server.h"

namespace galeview::update {
namespace {

using testing::FeedServer;

HttpOptions Quick() {
    HttpOptions o;
    o.retries = 0;
    o.maxBytes = 1024;
    o.timeoutSeconds = 5;
    o.connectTimeoutSeconds = 5;
    return o;
}

TEST(CurlCommandFeed, GetsConditionallyAndTellsStatusesApart) {
    FeedServer server;
    server.put("deck", {.body = "AL092", .status = 200, .delayMillis = 0, .cutShort = false, .lastModified = 1788264000});  // 2026-09-01 12:00:00 UTC
    server.put("gone", {.body = "busy", .status = 503, .delayMillis = 0, .cutShort = false, .lastModified = -1});
    HttpFeed feed(Quick());

    Fetched f = feed.get(server.root() + "deck", -1);
    ASSERT_EQ(f.result, Fetched::Result::Ok) << f.error;
    EXPECT_EQ(f.body, "AL092");
    EXPECT_EQ(f.httpStatus, 200);
    EXPECT_EQ(f.lastModified, 1788264000);

    // If-Modified-Since: the file's own time is not modified, an older one is.
    f = feed.get(server.root() + "deck", 1788264000);
    EXPECT_EQ(f.result, Fetched::Result::NotModified) << f.error;
    EXPECT_EQ(server.notModified("deck"), 1);
    f = feed.get(server.root() + "deck", 1788264000 - 1);
    EXPECT_EQ(f.result, Fetched::Result::Ok) << f.error;
    EXPECT_EQ(f.body, "AL092");

    f = feed.get(server.root() + "missing", -1);
    EXPECT_EQ(f.result, Fetched::Result::Failed);
    EXPECT_NE(f.error.find("the server answered HTTP 404"), std::string::npos) << f.error;

    // A server's own error is retried, a 404 is not.
    HttpOptions retrying = Quick();
    retrying.retries = 2;
    retrying.firstPauseMillis = 1;
    HttpFeed patient(retrying);
    f = patient.get(server.root() + "gone", -1);
    EXPECT_NE(f.error.find("HTTP 503"), std::string::npos) << f.error;
    EXPECT_EQ(server.requests("gone"), 3);
    patient.get(server.root() + "missing", -1);
    EXPECT_EQ(server.requests("missing"), 2);  // once from each feed
}

TEST(CurlCommandFeed, CutAndOversizeBodiesFail) {
    FeedServer server;
    server.put("cut", {.body = std::string(600, 'x'), .status = 200, .delayMillis = 0, .cutShort = true, .lastModified = -1});
    server.put("big", {.body = std::string(4096, 'x'), .status = 200, .delayMillis = 0, .cutShort = false, .lastModified = -1});
    HttpFeed feed(Quick());

    Fetched f = feed.get(server.root() + "cut", -1);
    EXPECT_EQ(f.result, Fetched::Result::Failed);
    EXPECT_NE(f.error.find("cut off before its end"), std::string::npos) << f.error;
    EXPECT_TRUE(f.body.empty());

    f = feed.get(server.root() + "big", -1);
    EXPECT_EQ(f.result, Fetched::Result::Failed);
    EXPECT_NE(f.error.find("larger than 1024 bytes"), std::string::npos) << f.error;
}

TEST(CurlCommandFeed, NoAnswerAndSlowAnswersAreToldInWords) {
    int closedPort = 0;
    {
        FeedServer gone;  // a port that was open a moment ago, closed now
        closedPort = std::stoi(gone.root().substr(gone.root().rfind(':') + 1));
    }
    HttpFeed feed(Quick());
    Fetched f = feed.get("http://127.0.0.1:" + std::to_string(closedPort) + "/deck", -1);
    EXPECT_EQ(f.result, Fetched::Result::Failed);
    EXPECT_NE(f.error.find("no connection to the server could be made"), std::string::npos) << f.error;

    FeedServer server;
    server.put("slow", {.body = "late", .status = 200, .delayMillis = 4000, .cutShort = false, .lastModified = -1});
    HttpOptions hurried = Quick();
    hurried.timeoutSeconds = 1;
    hurried.connectTimeoutSeconds = 1;
    HttpFeed impatient(hurried);
    f = impatient.get(server.root() + "slow", -1);
    EXPECT_EQ(f.result, Fetched::Result::Failed);
    EXPECT_NE(f.error.find("longer than its time limit"), std::string::npos) << f.error;
}

TEST(CurlCommandFeed, RedirectsAreFollowedWithinTheSourcesScheme) {
    FeedServer server;
    server.put("deck", {.body = "AL092", .status = 200, .delayMillis = 0, .cutShort = false, .lastModified = 1788264000});
    server.redirect("moved", server.root() + "deck");
    server.redirect("to-ftp", "ftp://127.0.0.1/deck");
    server.redirect("loop", server.root() + "loop");
    HttpFeed feed(Quick());

    Fetched f = feed.get(server.root() + "moved", -1);
    ASSERT_EQ(f.result, Fetched::Result::Ok) << f.error;
    EXPECT_EQ(f.body, "AL092");
    EXPECT_EQ(f.lastModified, 1788264000);  // the final answer's, not the redirect's

    f = feed.get(server.root() + "to-ftp", -1);
    EXPECT_EQ(f.result, Fetched::Result::Failed);
    EXPECT_EQ(server.requests("deck"), 1);

    f = feed.get(server.root() + "loop", -1);
    EXPECT_EQ(f.result, Fetched::Result::Failed);
    EXPECT_NE(f.error.find("redirected too many times"), std::string::npos) << f.error;

    // An https source never goes over plain http, not even to start.
    HttpOptions strict = Quick();
    strict.httpsOnly = true;
    HttpFeed httpsOnly(strict);
    const int before = server.requests("deck");
    f = httpsOnly.get(server.root() + "deck", -1);
    EXPECT_EQ(f.result, Fetched::Result::Failed);
    EXPECT_EQ(server.requests("deck"), before);
}

// No address is ever an option of curl's: one that is no http(s) URL is
// refused before curl starts, and one that is passes after "--", whatever
// its text.
TEST(CurlCommandFeed, AnAddressIsNeverReadAsAnOption) {
    FeedServer server;
    server.put("-o/tmp/x", {.body = "dash", .status = 200, .delayMillis = 0, .cutShort = false, .lastModified = -1});
    const std::filesystem::path planted = std::filesystem::current_path() / "curl-option-planted";
    std::filesystem::remove(planted);
    HttpFeed feed(Quick());
    for (const std::string& url : std::vector<std::string>{"-o" + planted.string(), "--output=" + planted.string(),
                                                           "ftp://127.0.0.1/", "file:///etc/passwd", "-K/etc/passwd"}) {
        const Fetched f = feed.get(url, -1);
        EXPECT_EQ(f.result, Fetched::Result::Failed) << url;
        EXPECT_NE(f.error.find("not an http:// or https:// URL"), std::string::npos) << f.error;
    }
    EXPECT_FALSE(std::filesystem::exists(planted));

    const Fetched f = feed.get(server.root() + "-o/tmp/x", -1);
    ASSERT_EQ(f.result, Fetched::Result::Ok) << f.error;
    EXPECT_EQ(f.body, "dash");
}

}  // namespace
}  // namespace galeview::update
