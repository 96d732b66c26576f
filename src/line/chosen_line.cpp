#include "line/chosen_line.h"

#include <utility>

namespace galeview::line {

ChosenLine::ChosenLine(LineChoice initial, Builder build) : choice_(std::move(initial)), build_(std::move(build)) {}

ChosenLine::~ChosenLine() { close(); }

void ChosenLine::choose(const LineChoice& choice) {
    if (stack_) {
        stack_->close();
        stack_.reset();
    }
    choice_ = choice;
}

bool ChosenLine::open(int port, std::uint16_t& irq, int flow, int fossil) {
    if (!stack_) stack_ = build_(choice_);
    if (!stack_) return false;
    // The stack's own event is always armed; whether it counts is decided
    // by this line's arming, which the door kit controls.
    stack_->armCarrierEvent(true);
    return stack_->open(port, irq, flow, fossil);
}

void ChosenLine::close() {
    if (stack_) stack_->close();
}

void ChosenLine::flushInput() {
    if (stack_) stack_->flushInput();
}

bool ChosenLine::charsWaiting() {
    if (!stack_) return false;
    const bool waiting = stack_->charsWaiting();
    passEvent();
    return waiting;
}

int ChosenLine::readChar() { return stack_ ? stack_->readChar() : 0; }

void ChosenLine::send(std::string_view bytes) {
    if (!stack_) return;
    stack_->send(bytes);
    passEvent();
}

bool ChosenLine::carrierLost() { return stack_ && stack_->carrierLost(); }

int ChosenLine::pollFd() const { return stack_ ? stack_->pollFd() : -1; }

void ChosenLine::passEvent() {
    if (stack_->takeCarrierEvent()) raiseCarrierEvent();
}

}  // namespace galeview::line
