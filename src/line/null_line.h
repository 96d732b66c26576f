// The line of a local session (port 0): sends nothing, nothing waits, and
// the carrier counts as present.
#pragma once

#include "line/line.h"

namespace galeview::line {

class NullLine final : public Line {
public:
    bool open(int, std::uint16_t& irq, int, int fossil) override {
        if (fossil == 1) irq = kFossilSignature;
        return true;
    }
    void close() override {}
    void flushInput() override {}
    bool charsWaiting() override { return false; }
    int readChar() override { return 0; }
    void send(std::string_view) override {}
    bool carrierLost() override { return false; }
};

}  // namespace galeview::line
