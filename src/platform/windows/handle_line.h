// The caller's line over a Windows handle: the socket a BBS lets the door
// inherit (DOOR32.SYS type 2), a connect-back socket, an inherited COM
// handle (type 1), or standard input and output.
//
// Nothing blocks the door. A socket keeps one overlapped ReadFile
// outstanding, whose event is what the waiter waits on (pollFd()); its
// completion is taken in at the next look. A handle that may not be
// overlapped (pipes, a console, a COM handle the BBS opened for synchronous
// I/O) is read by a thread of its own, which sets the same kind of event.
// Sends are WriteFile with an OVERLAPPED, waited for up to a stall limit.
// End of file, a reset connection or a broken pipe is carrier loss; on a
// COM handle, the modem's carrier detect. The handles are borrowed: closing
// the line never closes them and never hangs up the caller.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>

#include "line/line.h"
#include "platform/windows/wait_handle.h"

namespace galeview::platform::windows {

// How long a send may go without the peer taking a byte before the caller
// counts as gone.
inline constexpr std::chrono::milliseconds kHandleSendStallLimit{30000};

class HandleLine final : public line::Line {
public:
    enum class Kind {
        kSocket,  // overlapped reads and writes on the handle itself
        kStream,  // pipes, files, a console: a reader thread
        kComm,    // a COM handle: a reader thread, carrier from the modem status
    };
    // read and write may be the same handle. They are not owned, unless
    // owned is set: then the (one) handle is closed with the line, as a
    // socket the door connected itself, or a COM port it opened.
    HandleLine(HANDLE read, HANDLE write, Kind kind,
               std::chrono::milliseconds stallLimit = kHandleSendStallLimit, bool owned = false);
    ~HandleLine() override;
    HandleLine(const HandleLine&) = delete;
    HandleLine& operator=(const HandleLine&) = delete;

    // Port 0 leaves the line inactive. Otherwise starts reading the handle;
    // with fossil, irq becomes kFossilSignature.
    bool open(int port, std::uint16_t& irq, int flow, int fossil) override;
    // Forgets unread bytes; the handle stays open and the caller connected.
    void close() override;
    void flushInput() override;
    bool charsWaiting() override;
    int readChar() override;
    void send(std::string_view bytes) override;
    bool carrierLost() override;
    // The read event while the line is open and the carrier is there.
    int pollFd() const override;
    // A COM port's output queue emptied, at most limit. Writes on the other
    // kinds have completed when send returns; what a socket still holds
    // cannot be asked for.
    bool drain(std::chrono::milliseconds limit) override;
    bool isDevice() const override { return kind_ == Kind::kComm; }

    // kStream, kComm: what the reader thread shares with the line (held by
    // both, so a thread that cannot be stopped never outlives it).
    struct Shared;

private:
    void startRead();   // kSocket: issues the next overlapped read
    void takeRead();    // kSocket: takes a finished read in
    void startReader();  // kStream, kComm: starts the reader thread once
    void fill();        // takes in whatever has arrived, never waits
    bool byteWaiting();
    bool commCarrier();
    bool sendAll(std::string_view bytes);

    HANDLE read_, write_;
    Kind kind_;
    bool owned_;
    std::chrono::milliseconds stallLimit_;
    bool active_ = false;
    bool lost_ = false;
    std::string buffer_;
    std::size_t pos_ = 0;

    // kSocket
    Event readEvent_;
    OVERLAPPED readOv_{};
    bool readPending_ = false;
    char readBuf_[4096];
    Event writeEvent_;

    std::shared_ptr<Shared> shared_;
    HANDLE thread_ = nullptr;
    COMMTIMEOUTS savedTimeouts_{};
    bool timeoutsSaved_ = false;
};

}  // namespace galeview::platform::windows
