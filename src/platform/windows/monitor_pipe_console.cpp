#include "platform/windows/monitor_pipe_console.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/windows/monitor_pipe.h"
#include "platform/windows/wait_handle.h"

namespace galeview::platform::windows {

namespace {

constexpr DWORD kReadChunk = 1024;
// The most one write carries; the rest waits in the console until it is done.
constexpr std::size_t kWriteChunk = 8192;
// How long a closing channel lets its last write reach the pipe.
constexpr DWORD kLastWriteMs = 500;

// What the pending reads and writes use: it lives until the last of the
// waiter's calls that may still be running has let go of it.
struct PipeState {
    HANDLE pipe;
    Event readDone, writeDone;
    OVERLAPPED readOv{}, writeOv{};
    char readBuf[kReadChunk];
    std::string inbox;  // bytes read, not yet received
    std::vector<char> writeBuf;
    bool reading = false, writing = false, broken = false;

    explicit PipeState(HANDLE h) : pipe(h) {}
    ~PipeState() {
        if (writing && ::WaitForSingleObject(writeDone.get(), kLastWriteMs) != WAIT_OBJECT_0) ::CancelIo(pipe);
        if (reading) ::CancelIo(pipe);
        DWORD n = 0;
        if (reading) ::GetOverlappedResult(pipe, &readOv, &n, TRUE);
        if (writing) ::GetOverlappedResult(pipe, &writeOv, &n, TRUE);
        ::CloseHandle(pipe);
    }
    PipeState(const PipeState&) = delete;
    PipeState& operator=(const PipeState&) = delete;

    void harvestRead() {
        if (!reading) return;
        DWORD n = 0;
        if (::GetOverlappedResult(pipe, &readOv, &n, FALSE)) {
            inbox.append(readBuf, n);
            reading = false;
        } else if (::GetLastError() != ERROR_IO_INCOMPLETE) {
            reading = false;
            broken = true;
        }
    }
    void harvestWrite() {
        if (!writing) return;
        DWORD n = 0;
        if (::GetOverlappedResult(pipe, &writeOv, &n, FALSE)) {
            writing = false;
        } else if (::GetLastError() != ERROR_IO_INCOMPLETE) {
            writing = false;
            broken = true;
        }
    }
    // Keeps a read outstanding while nothing waits to be received; when
    // bytes or a hang-up wait, the read event stays signalled so the
    // waiter comes back for them.
    void arm() {
        while (!broken && !reading && inbox.empty()) {
            readOv = OVERLAPPED{};
            readOv.hEvent = readDone.get();
            readDone.reset();
            DWORD n = 0;
            if (::ReadFile(pipe, readBuf, kReadChunk, &n, &readOv)) {
                inbox.append(readBuf, n);
            } else if (::GetLastError() == ERROR_IO_PENDING) {
                reading = true;
            } else {
                broken = true;
            }
        }
        if (!reading) readDone.set();
    }
};

class PipeChannel final : public monitor::MonitorChannel {
public:
    PipeChannel(HANDLE pipe, EventWaiter& waiter) : s_(std::make_shared<PipeState>(pipe)), waiter_(waiter) { s_->arm(); }
    ~PipeChannel() override {
        waiter_.unwatch(s_->readDone.get());
        waiter_.unwatch(s_->writeDone.get());
    }
    PipeChannel(const PipeChannel&) = delete;
    PipeChannel& operator=(const PipeChannel&) = delete;

    long receive(char* buf, std::size_t n) override {
        PipeState& s = *s_;
        s.harvestRead();
        if (s.inbox.empty()) {
            s.arm();
            if (s.inbox.empty()) return s.broken ? -1 : 0;
        }
        const std::size_t m = std::min(n, s.inbox.size());
        std::memcpy(buf, s.inbox.data(), m);
        s.inbox.erase(0, m);
        s.arm();
        return static_cast<long>(m);
    }

    long send(const char* buf, std::size_t n) override {
        PipeState& s = *s_;
        s.harvestWrite();
        if (s.broken) return -1;
        if (s.writing || n == 0) return 0;
        const std::size_t m = std::min(n, kWriteChunk);
        s.writeBuf.assign(buf, buf + m);
        s.writeOv = OVERLAPPED{};
        s.writeOv.hEvent = s.writeDone.get();
        s.writeDone.reset();
        DWORD put = 0;
        if (::WriteFile(s.pipe, s.writeBuf.data(), static_cast<DWORD>(m), &put, &s.writeOv)) return static_cast<long>(m);
        if (::GetLastError() == ERROR_IO_PENDING) {
            s.writing = true;
            return static_cast<long>(m);
        }
        s.broken = true;
        return -1;
    }

    void watch(std::function<void()> ready, bool wantRoom) override {
        std::weak_ptr<PipeState> weak = s_;
        waiter_.watch(s_->readDone.get(), [weak, ready] {
            std::shared_ptr<PipeState> s = weak.lock();
            if (!s) return;
            s->harvestRead();
            if (!s->reading) s->readDone.reset();  // what it read is received in ready()
            ready();
        });
        if (!wantRoom) {
            waiter_.unwatch(s_->writeDone.get());
            return;
        }
        waiter_.watch(s_->writeDone.get(), [weak, ready] {
            std::shared_ptr<PipeState> s = weak.lock();
            if (!s) return;
            s->harvestWrite();
            if (!s->writing) s->writeDone.reset();
            ready();
        });
    }

private:
    std::shared_ptr<PipeState> s_;
    EventWaiter& waiter_;
};

std::string Narrow(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(std::max(n, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

class PipeTransport final : public monitor::MonitorTransport {
public:
    explicit PipeTransport(EventWaiter& waiter) : waiter_(waiter) {}
    ~PipeTransport() override {
        if (listener_.listening()) waiter_.unwatch(listener_.event());
        listener_.close();
    }
    PipeTransport(const PipeTransport&) = delete;
    PipeTransport& operator=(const PipeTransport&) = delete;

    std::string listen(const std::string& dir, int node, std::function<void()> ready) override {
        if (std::string error = listener_.listen(dir, node); !error.empty()) return error;
        name_ = MonitorPipeName(dir, node);
        waiter_.watch(listener_.event(), std::move(ready));
        return {};
    }
    bool listening() const override { return listener_.listening(); }
    std::string where() const override { return Narrow(name_); }
    std::unique_ptr<monitor::MonitorChannel> take() override {
        const HANDLE h = listener_.take();
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        return std::make_unique<PipeChannel>(h, waiter_);
    }
    void serveUntil(const std::function<bool()>& done) override { waiter_.serveUntil(done); }

private:
    EventWaiter& waiter_;
    PipeListener listener_;
    std::wstring name_;
};

}  // namespace

PipeMonitorConsole::PipeMonitorConsole(SysopConsole& inner, EventWaiter& waiter)
    : MonitoredConsole(inner, std::make_unique<PipeTransport>(waiter)) {}

}  // namespace galeview::platform::windows
