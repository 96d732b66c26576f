#include "platform/windows/handle_line.h"

#include <winsock2.h>

#include <mutex>
#include <utility>

namespace galeview::platform::windows {
namespace {

// How long a reader thread's read of a COM handle lasts at most when
// nothing arrives, so that the door's writes get their turn on a handle
// opened for synchronous I/O.
constexpr DWORD kCommReadSliceMs = 100;

}  // namespace

struct HandleLine::Shared {
    HANDLE handle;
    Kind kind;
    Event ready;  // set while bytes or the end wait to be taken
    std::mutex mutex;
    std::string arrived;
    bool lost = false;
    bool stopping = false;
};

namespace {

DWORD WINAPI ReaderThread(void* arg) {
    // The thread's own reference: it lives as long as the thread does.
    std::unique_ptr<std::shared_ptr<HandleLine::Shared>> owned(static_cast<std::shared_ptr<HandleLine::Shared>*>(arg));
    HandleLine::Shared& s = **owned;
    Event done;
    char buf[4096];
    for (;;) {
        {
            std::lock_guard lock(s.mutex);
            if (s.stopping) return 0;
        }
        DWORD got = 0;
        BOOL ok;
        if (s.kind == HandleLine::Kind::kComm) {
            // A COM handle may have been opened either way: an OVERLAPPED
            // suits both (offsets mean nothing to a device).
            OVERLAPPED ov{};
            ov.hEvent = done.get();
            done.reset();
            ok = ::ReadFile(s.handle, buf, sizeof buf, &got, &ov);
            if (!ok && ::GetLastError() == ERROR_IO_PENDING) ok = ::GetOverlappedResult(s.handle, &ov, &got, TRUE);
        } else {
            ok = ::ReadFile(s.handle, buf, sizeof buf, &got, nullptr);
        }
        std::lock_guard lock(s.mutex);
        if (s.stopping) return 0;
        if (ok && got > 0) {
            s.arrived.append(buf, got);
            s.ready.set();
            continue;
        }
        // A COM read that found nothing in its slice is not an end.
        if (s.kind == HandleLine::Kind::kComm && (ok || ::GetLastError() == ERROR_OPERATION_ABORTED)) continue;
        s.lost = true;  // end of file, a broken pipe, a failed device
        s.ready.set();
        return 0;
    }
}

}  // namespace

HandleLine::HandleLine(HANDLE read, HANDLE write, Kind kind, std::chrono::milliseconds stallLimit, bool owned)
    : read_(read), write_(write), kind_(kind), owned_(owned), stallLimit_(stallLimit) {}

HandleLine::~HandleLine() {
    close();
    if (readPending_) {
        // The buffer must outlive the read: cancel it and wait for its end.
        DWORD n = 0;
        ::CancelIoEx(read_, &readOv_);
        ::GetOverlappedResult(read_, &readOv_, &n, TRUE);
    }
    if (thread_) {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->stopping = true;
        }
        ::CancelSynchronousIo(thread_);
        ::CancelIoEx(read_, nullptr);
        // A read that cannot be cancelled keeps the thread; it holds its
        // own share of what it writes to and stops at its next wake.
        ::WaitForSingleObject(thread_, 1000);
        ::CloseHandle(thread_);
    }
    if (timeoutsSaved_) ::SetCommTimeouts(read_, &savedTimeouts_);
    if (owned_ && read_ != INVALID_HANDLE_VALUE && read_ != nullptr) {
        if (kind_ == Kind::kSocket) ::closesocket(reinterpret_cast<SOCKET>(read_));
        else ::CloseHandle(read_);
    }
}

bool HandleLine::open(int port, std::uint16_t& irq, int /*flow*/, int fossil) {
    close();
    if (port == 0) return true;  // inactive, as for a local session
    if (read_ == nullptr || read_ == INVALID_HANDLE_VALUE || write_ == nullptr || write_ == INVALID_HANDLE_VALUE)
        return false;
    DWORD flags = 0;
    if (!::GetHandleInformation(read_, &flags) || !::GetHandleInformation(write_, &flags)) return false;
    active_ = true;
    lost_ = false;
    if (kind_ == Kind::kSocket) {
        if (!readPending_) startRead();
    } else {
        startReader();
    }
    if (fossil == 1) irq = line::kFossilSignature;
    return true;
}

void HandleLine::close() {
    active_ = false;
    buffer_.clear();
    pos_ = 0;
}

void HandleLine::startRead() {
    if (readPending_ || lost_) return;
    readOv_ = OVERLAPPED{};
    readOv_.hEvent = readEvent_.get();
    DWORD got = 0;
    if (::ReadFile(read_, readBuf_, sizeof readBuf_, &got, &readOv_) || ::GetLastError() == ERROR_IO_PENDING) {
        // Done at once or later: either way the result comes through
        // GetOverlappedResult and the event is set.
        readPending_ = true;
        return;
    }
    lost_ = true;
}

void HandleLine::takeRead() {
    if (!readPending_) return;
    DWORD got = 0;
    if (!::GetOverlappedResult(read_, &readOv_, &got, FALSE)) {
        if (::GetLastError() == ERROR_IO_INCOMPLETE) return;  // nothing yet
        readPending_ = false;
        lost_ = true;  // a reset connection, an aborted read
        return;
    }
    readPending_ = false;
    if (got == 0) {
        lost_ = true;  // the peer closed the connection
        return;
    }
    buffer_.append(readBuf_, got);
    startRead();
}

void HandleLine::startReader() {
    if (thread_) return;
    if (kind_ == Kind::kComm && ::GetCommTimeouts(read_, &savedTimeouts_)) {
        timeoutsSaved_ = true;
        // A read returns with the first bytes, or empty after a slice.
        COMMTIMEOUTS t{};
        t.ReadIntervalTimeout = MAXDWORD;
        t.ReadTotalTimeoutMultiplier = MAXDWORD;
        t.ReadTotalTimeoutConstant = kCommReadSliceMs;
        t.WriteTotalTimeoutMultiplier = savedTimeouts_.WriteTotalTimeoutMultiplier;
        t.WriteTotalTimeoutConstant = savedTimeouts_.WriteTotalTimeoutConstant;
        ::SetCommTimeouts(read_, &t);
    }
    shared_ = std::make_shared<Shared>();
    shared_->handle = read_;
    shared_->kind = kind_;
    auto* ref = new std::shared_ptr<Shared>(shared_);
    thread_ = ::CreateThread(nullptr, 0, ReaderThread, ref, 0, nullptr);
    if (!thread_) {
        delete ref;
        lost_ = true;
    }
}

void HandleLine::fill() {
    if (!active_ || lost_) return;
    if (pos_ == buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
    }
    if (kind_ == Kind::kSocket) {
        takeRead();
        return;
    }
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    buffer_.append(shared_->arrived);
    shared_->arrived.clear();
    // The end is taken after the bytes before it.
    if (shared_->lost && buffer_.size() == pos_) lost_ = true;
    if (!shared_->lost) shared_->ready.reset();
}

bool HandleLine::byteWaiting() {
    if (pos_ < buffer_.size()) return true;
    fill();
    return pos_ < buffer_.size();
}

bool HandleLine::commCarrier() {
    DWORD status = 0;
    if (!::GetCommModemStatus(read_, &status)) return true;  // not a modem line: no carrier signal to watch
    return (status & MS_RLSD_ON) != 0;
}

void HandleLine::flushInput() {
    if (!active_) return;
    buffer_.clear();
    pos_ = 0;
    std::size_t dropped = 0;
    while (!lost_ && dropped < line::kFlushInputLimit) {
        fill();
        if (buffer_.empty()) break;
        dropped += buffer_.size();
        buffer_.clear();
        pos_ = 0;
    }
}

bool HandleLine::charsWaiting() {
    if (!active_) return false;
    if (byteWaiting()) return true;
    if (lost_) raiseCarrierEvent();
    return false;
}

int HandleLine::readChar() {
    if (!active_ || !byteWaiting()) return 0;
    return static_cast<unsigned char>(buffer_[pos_++]);
}

bool HandleLine::sendAll(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD n = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        DWORD wrote = 0;
        BOOL ok;
        if (kind_ == Kind::kStream) {
            // Standard output is a synchronous handle, perhaps a file, where
            // an OVERLAPPED would put every write at its offset.
            ok = ::WriteFile(write_, bytes.data() + done, n, &wrote, nullptr);
        } else {
            OVERLAPPED ov{};
            ov.hEvent = writeEvent_.get();
            ok = ::WriteFile(write_, bytes.data() + done, n, &wrote, &ov);
            if (!ok && ::GetLastError() == ERROR_IO_PENDING) {
                const DWORD limit = static_cast<DWORD>(stallLimit_.count());
                if (::WaitForSingleObject(writeEvent_.get(), limit) != WAIT_OBJECT_0) {
                    // The peer has taken nothing for too long.
                    ::CancelIoEx(write_, &ov);
                    ::GetOverlappedResult(write_, &ov, &wrote, TRUE);
                    return false;
                }
                ok = ::GetOverlappedResult(write_, &ov, &wrote, FALSE);
            }
        }
        if (!ok || wrote == 0) return false;
        done += wrote;
    }
    return true;
}

void HandleLine::send(std::string_view bytes) {
    if (!active_) return;
    if (lost_ || !sendAll(bytes)) {
        lost_ = true;
        raiseCarrierEvent();
    }
}

bool HandleLine::carrierLost() {
    if (!active_) return false;
    if (!byteWaiting()) fill();
    if (!lost_ && kind_ == Kind::kComm && !commCarrier()) lost_ = true;
    return lost_;
}

bool HandleLine::drain(std::chrono::milliseconds limit) {
    if (!active_ || kind_ != Kind::kComm) return true;
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    for (;;) {
        if (lost_) return false;
        DWORD errors = 0;
        COMSTAT st{};
        if (!::ClearCommError(write_, &errors, &st) || st.cbOutQue == 0) return true;
        if (::GetTickCount64() >= deadline) return false;
        ::Sleep(10);
    }
}

int HandleLine::pollFd() const {
    if (!active_ || lost_) return -1;
    if (kind_ == Kind::kSocket) return readPending_ ? FdOfHandle(readEvent_.get()) : -1;
    return shared_ ? FdOfHandle(shared_->ready.get()) : -1;
}

}  // namespace galeview::platform::windows
