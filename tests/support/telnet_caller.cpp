#include "telnet_caller.h"

#include <libtelnet.h>

#include <stdexcept>

namespace galeview::testing {
namespace {

// An ordinary client: lets the server echo and suppress go-ahead, and
// speaks binary both ways; everything else is refused.
constexpr telnet_telopt_t kClientOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

TelnetCaller::TelnetCaller() {
    telnet_ = telnet_init(kClientOptions, &TelnetCaller::onEvent, 0, this);
    if (!telnet_) throw std::runtime_error("telnet_init failed");
}

TelnetCaller::~TelnetCaller() { telnet_free(telnet_); }

void TelnetCaller::onEvent(telnet_t*, telnet_event_t* ev, void* self) {
    auto* c = static_cast<TelnetCaller*>(self);
    switch (ev->type) {
        case TELNET_EV_DATA: c->data_.append(ev->data.buffer, ev->data.size); break;
        case TELNET_EV_SEND: c->replies_.append(ev->data.buffer, ev->data.size); break;
        // These come when an option's state changes.
        case TELNET_EV_WILL: c->doorWill_.insert(ev->neg.telopt); break;
        case TELNET_EV_WONT: c->doorWill_.erase(ev->neg.telopt); break;
        case TELNET_EV_DO: c->callerWill_.insert(ev->neg.telopt); break;
        case TELNET_EV_DONT: c->callerWill_.erase(ev->neg.telopt); break;
        default: break;
    }
}

std::string TelnetCaller::receive(std::string_view wire) {
    // Every negotiation as sent, whether or not it changed a state: a
    // tracker of its own over the raw bytes, IAC IAC being data.
    for (const char ch : wire) {
        const auto b = static_cast<unsigned char>(ch);
        if (pendingOption_) {
            seen_.push_back({pendingCommand_, b});
            pendingOption_ = false;
        } else if (afterIac_) {
            afterIac_ = false;
            if (b >= 251 && b <= 254) {
                pendingCommand_ = b;
                pendingOption_ = true;
            }
        } else if (b == 255) {
            afterIac_ = true;
        }
    }
    data_.clear();
    telnet_recv(telnet_, wire.data(), wire.size());
    return data_;
}

std::string TelnetCaller::takeReplies() {
    std::string r;
    r.swap(replies_);
    return r;
}

std::string TelnetCaller::frame(std::string_view data) {
    std::string out;
    for (const char c : data) {
        out += c;
        if (static_cast<unsigned char>(c) == 255) out += c;
    }
    return out;
}

}  // namespace galeview::testing
