// A line layered on another: the inner line does the I/O, the layer turns
// its bytes into other bytes (telnet framing, a character set). Opening,
// closing, the carrier and the descriptor to wait on are the inner line's;
// its carrier-loss events are passed up while this line has the event armed.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "line/line.h"

namespace galeview::line {

class LayeredLine : public Line {
public:
    explicit LayeredLine(std::unique_ptr<Line> inner) : inner_(std::move(inner)) {}
    ~LayeredLine() override = default;
    LayeredLine(const LayeredLine&) = delete;
    LayeredLine& operator=(const LayeredLine&) = delete;

    bool open(int port, std::uint16_t& irq, int flow, int fossil) override {
        inner_->armCarrierEvent(true);
        return inner_->open(port, irq, flow, fossil);
    }
    void close() override { inner_->close(); }
    bool carrierLost() override { return inner_->carrierLost(); }
    int pollFd() const override { return inner_->pollFd(); }
    bool drain(std::chrono::milliseconds limit) override { return inner_->drain(limit); }
    bool isDevice() const override { return inner_->isDevice(); }
    bool charsetUndecided() override { return inner_->charsetUndecided(); }
    void decideCharset(bool utf8) override { inner_->decideCharset(utf8); }

    Line& inner() { return *inner_; }

protected:
    // Call after every use of the inner line that may notice a lost carrier.
    void passEvent() {
        if (inner_->takeCarrierEvent()) raiseCarrierEvent();
    }
    // Moves every byte the inner line has received so far to out (at most
    // limit bytes); the inner line's readChar() gives 0 both for a NUL and
    // for nothing, so each byte is asked for first.
    void pullInner(std::string& out, std::size_t limit) {
        while (out.size() < limit && inner_->charsWaiting()) out += static_cast<char>(inner_->readChar());
        passEvent();
    }

private:
    std::unique_ptr<Line> inner_;
};

}  // namespace galeview::line
