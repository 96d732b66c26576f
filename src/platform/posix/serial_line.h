// The caller's line on a serial device (a modem port, a USB adapter, or any
// terminal device named by path).
//
// The device is taken as the BBS left it: its speed is kept, the data path
// is made raw (8 data bits, no parity, one stop bit), flow control is set as
// asked, and the carrier comes from DCD. HUPCL is cleared so that closing and
// reopening the line never drops DTR and never hangs up the caller.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "line/line.h"
#include "platform/posix/descriptor_line.h"

namespace galeview::platform {

class SerialLine final : public line::Line {
public:
    // The device path of COM port n (for example from ComDevicePath).
    using DevicePathFor = std::function<std::string(int port)>;

    explicit SerialLine(DevicePathFor pathFor, std::chrono::milliseconds stallLimit = kSendStallLimit);
    // One device whatever the port (--line tty:PATH).
    explicit SerialLine(std::string devicePath, std::chrono::milliseconds stallLimit = kSendStallLimit);
    ~SerialLine() override;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Port 0 leaves the line inactive. Otherwise opens the port's device;
    // false when it cannot be opened or is not a terminal (lastErrno says
    // why). With fossil, irq becomes kFossilSignature when the line could be
    // had; the device is used either way.
    bool open(int port, std::uint16_t& irq, int flow, int fossil) override;
    // Puts the device's settings back (HUPCL stays cleared) and closes it.
    void close() override;
    void flushInput() override;
    bool charsWaiting() override;
    int readChar() override;
    void send(std::string_view bytes) override;
    // DCD down; where the device has no modem lines (a pseudo-terminal) or
    // the BBS left the port set to ignore them (CLOCAL), only end of file,
    // EIO or a hang-up count as loss.
    bool carrierLost() override;
    int pollFd() const override;
    bool drain(std::chrono::milliseconds limit) override { return !active_ || io_.drain(limit); }
    bool isDevice() const override { return true; }

    bool active() const { return active_; }
    const std::string& devicePath() const { return path_; }
    int lastErrno() const { return lastErrno_; }
    // The open device, or -1 (for diagnostics and tests).
    int fd() const { return fd_; }

private:
    bool checkCarrier();
    DevicePathFor pathFor_;
    std::chrono::milliseconds stallLimit_;
    bool active_ = false;
    int fd_ = -1;
    bool modemLines_ = false;
    int lastErrno_ = 0;
    std::string path_;
    SavedTermios saved_;
    DescriptorIo io_;
};

}  // namespace galeview::platform
