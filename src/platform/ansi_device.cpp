#include "platform/ansi_device.h"

namespace galeview::platform {

// Provisional: draws bytes as teletype output; escape sequences are not interpreted yet.
struct AnsiDevice::State {
    int savedRow = 1, savedCol = 1;
};

AnsiDevice::AnsiDevice(TextScreen& screen) : screen_(screen), state_(new State) {}
AnsiDevice::~AnsiDevice() { delete state_; }
void AnsiDevice::write(std::string_view bytes) {
    for (char c : bytes) screen_.teletype(static_cast<std::uint8_t>(c));
}
void AnsiDevice::reset() {}
int AnsiDevice::savedRow() const { return state_->savedRow; }
int AnsiDevice::savedCol() const { return state_->savedCol; }

}  // namespace galeview::platform
