#include "support/feed_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace galeview::testing {
namespace {

std::string HttpDate(std::int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    tm utc{};
    ::gmtime_r(&tt, &utc);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return buf;
}

std::int64_t ParseHttpDate(const std::string& text) {
    tm utc{};
    if (!::strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &utc)) return -1;
    return static_cast<std::int64_t>(::timegm(&utc));
}

void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

FeedServer::FeedServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
        ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        throw std::runtime_error("feed server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FeedServer::~FeedServer() {
    (void)!::write(stopPipe_[1], "x", 1);
    thread_.join();
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

std::string FeedServer::root() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void FeedServer::put(const std::string& path, File file) {
    std::lock_guard lock(mutex_);
    files_[path] = std::move(file);
}

void FeedServer::redirect(const std::string& path, const std::string& to) {
    std::lock_guard lock(mutex_);
    redirects_[path] = to;
}

void FeedServer::remove(const std::string& path) {
    std::lock_guard lock(mutex_);
    files_.erase(path);
}

int FeedServer::requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
}

int FeedServer::notModified(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = notModified_.find(path);
    return it == notModified_.end() ? 0 : it->second;
}

void FeedServer::serve() {
    for (;;) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) continue;
        if (p[1].revents) return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        answer(fd);
        ::close(fd);
    }
}

void FeedServer::answer(int fd) {
    // The request head, up to the blank line.
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(p, 2, 5000) <= 0 || p[1].revents) return;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        head.append(buf, static_cast<std::size_t>(n));
    }
    const std::size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return;
    std::string path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    std::int64_t since = -1;
    for (std::size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size();) {
        const std::size_t end = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, end - at - 2);
        if (line.rfind("If-Modified-Since: ", 0) == 0) since = ParseHttpDate(line.substr(19));
        at = end;
    }

    File file;
    bool found;
    std::string redirectTo;
    {
        std::lock_guard lock(mutex_);
        ++requests_[path];
        auto it = files_.find(path);
        found = it != files_.end();
        if (found) file = it->second;
        if (auto r = redirects_.find(path); r != redirects_.end()) redirectTo = r->second;
    }
    if (!redirectTo.empty()) {
        SendAll(fd, "HTTP/1.1 302 Found\r\nLocation: " + redirectTo + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    if (file.delayMillis > 0) {
        // Wait without answering (or until the server stops).
        pollfd p{stopPipe_[0], POLLIN, 0};
        if (::poll(&p, 1, file.delayMillis) > 0) return;
    }
    if (!found) {
        SendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
        return;
    }
    if (file.status == 200 && file.lastModified >= 0 && since >= file.lastModified) {
        {
            std::lock_guard lock(mutex_);
            ++notModified_[path];
        }
        SendAll(fd, "HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n");
        return;
    }
    std::string reply = "HTTP/1.1 " + std::to_string(file.status) + (file.status == 200 ? " OK" : " Error") +
                        "\r\nContent-Length: " + std::to_string(file.body.size()) + "\r\nConnection: close\r\n";
    if (file.lastModified >= 0) reply += "Last-Modified: " + HttpDate(file.lastModified) + "\r\n";
    reply += "\r\n";
    reply += file.cutShort ? file.body.substr(0, file.body.size() / 2) : file.body;
    SendAll(fd, reply);
}

std::string ListingPage(const std::vector<std::string>& names) {
    std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<html><head><title>Index</title></head><body>\n"
        "<h1>Index</h1><pre><a href=\"?C=N;O=D\">Name</a>  <a href=\"?C=M;O=A\">Last modified</a>\n<hr>"
        "<a href=\"/atcf/\">Parent Directory</a>\n";
    for (const std::string& n : names) page += "<a href=\"" + n + "\">" + n + "</a>   09-Oct-2024 21:03   56K\n";
    return page + "<hr></pre></body></html>\n";
}

}  // namespace galeview::testing
