// `galeview --monitor` on Windows: the nodes' pipes found by their marker
// files, the list asked over each, and one node drawn on the Win32 console
// with the console's keys sent to the session.
#include "platform/monitor_client.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "monitor/monitor_folders.h"
#include "monitor/monitor_protocol.h"
#include "platform/monitor_session_link.h"
#include "platform/windows/monitor_pipe.h"
#include "platform/windows/wait_handle.h"
#include "platform/windows/win_console.h"

namespace galeview::platform {

namespace {

// A connected node pipe (overlapped): one read at a time, kept across
// waits that time out so no byte is lost.
class PipeLink final : public SessionLink {
public:
    explicit PipeLink(HANDLE pipe) : pipe_(pipe) {}
    ~PipeLink() override {
        if (reading_) {
            ::CancelIo(pipe_);
            DWORD n = 0;
            ::GetOverlappedResult(pipe_, &readOv_, &n, TRUE);
        }
        ::CloseHandle(pipe_);
    }
    PipeLink(const PipeLink&) = delete;
    PipeLink& operator=(const PipeLink&) = delete;

    bool sendAll(std::string_view bytes) override {
        while (!bytes.empty()) {
            windows::Event done;
            OVERLAPPED o{};
            o.hEvent = done.get();
            DWORD n = 0;
            if (!::WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &o) &&
                ::GetLastError() != ERROR_IO_PENDING)
                return false;
            if (!::GetOverlappedResult(pipe_, &o, &n, TRUE) || n == 0) return false;
            bytes.remove_prefix(n);
        }
        return true;
    }

    long receive(char* buf, std::size_t n, int ms) override {
        if (!start()) return -1;
        if (::WaitForSingleObject(readDone_.get(), static_cast<DWORD>(std::max(ms, 0))) != WAIT_OBJECT_0) return 0;
        return take(buf, n);
    }

    // Starts a read when none is outstanding; false when the pipe broke.
    bool start() {
        if (reading_) return true;
        readOv_ = OVERLAPPED{};
        readOv_.hEvent = readDone_.get();
        readDone_.reset();
        if (!::ReadFile(pipe_, readBuf_, sizeof readBuf_, nullptr, &readOv_) && ::GetLastError() != ERROR_IO_PENDING)
            return false;
        reading_ = true;
        return true;
    }
    // Signalled when the outstanding read has finished.
    HANDLE readEvent() const { return readDone_.get(); }
    // What the finished read brought: bytes, or -1 when the session hung up.
    long take(char* buf, std::size_t n) {
        DWORD got = 0;
        reading_ = false;
        if (!::GetOverlappedResult(pipe_, &readOv_, &got, FALSE) || got == 0) return -1;
        const std::size_t m = std::min<std::size_t>(n, got);
        std::copy_n(readBuf_, m, buf);
        return static_cast<long>(m);
    }

private:
    HANDLE pipe_;
    windows::Event readDone_;
    OVERLAPPED readOv_{};
    char readBuf_[4096];
    bool reading_ = false;
};

}  // namespace


std::vector<int> OfferedNodes(const std::string& dir) { return windows::MarkedNodes(dir); }

std::unique_ptr<SessionLink> ConnectNode(const std::string& dir, int node, std::string& error) {
    const HANDLE h = windows::ConnectMonitorPipe(dir, node, error);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<PipeLink>(h);
}

std::vector<DoorFolder> DoorFolders(const std::string& base) {
    std::vector<DoorFolder> folders;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(base), ec)) {
        if (!e.is_directory(ec) || e.is_symlink(ec)) continue;
        // Named as the sessions name it (DoorFolderPath): the node's pipe
        // name is made from this very text.
        DoorFolder f{base + "/" + e.path().filename().string(), ""};
        std::ifstream in(e.path() / monitor::kDoorDirectoryFile, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.size() > 4096) text.resize(4096);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        f.doorDir = std::move(text);
        folders.push_back(std::move(f));
    }
    std::sort(folders.begin(), folders.end(),
              [](const DoorFolder& a, const DoorFolder& b) { return a.doorDir + a.path < b.doorDir + b.path; });
    return folders;
}


int AttachMonitor(const std::string& dir, int node) {
    std::string error;
    const HANDLE h = windows::ConnectMonitorPipe(dir, node, error);
    if (h == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "galeview: %s\n", error.c_str());
        return 1;
    }
    PipeLink link(h);
    return RunAttachment(node, [&] {
        windows::Win32Console view;
        Attachment attachment(link, view);
        if (!link.sendAll(monitor::Encode(monitor::Type::kAttach))) throw std::runtime_error("the session went at once");
        const HANDLE keys = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(view.pollFd()));
        for (;;) {
            if (!link.start()) break;  // the session has ended
            const HANDLE handles[2] = {link.readEvent(), keys};
            const DWORD r = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
            if (r == WAIT_FAILED) break;
            if (::WaitForSingleObject(link.readEvent(), 0) == WAIT_OBJECT_0) {
                char buf[4096];
                const long n = link.take(buf, sizeof buf);
                if (n < 0) break;  // the session has ended
                if (!attachment.received({buf, static_cast<std::size_t>(n)})) break;
            }
            if (!attachment.sendKeys()) break;
        }
        return attachment.end();
    });
}

}  // namespace galeview::platform
