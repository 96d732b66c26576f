// The caller's side of a telnet connection in tests, with libtelnet: what a
// telnet client does with the door's bytes (takes the protocol out, answers
// negotiation the way an ordinary client would) and with the keys typed
// (byte 255 doubled). It keeps what the door negotiated, so tests can check
// the door's offers and answers.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

struct telnet_t;
union telnet_event_t;

namespace galeview::testing {

class TelnetCaller {
public:
    // A negotiation the door sent: WILL, WONT, DO or DONT (251-254) and the option.
    struct Negotiation {
        int command;
        int option;
        bool operator==(const Negotiation&) const = default;
    };

    TelnetCaller();
    ~TelnetCaller();
    TelnetCaller(const TelnetCaller&) = delete;
    TelnetCaller& operator=(const TelnetCaller&) = delete;

    // Bytes from the door: returns their data; answers wait in replies().
    std::string receive(std::string_view wire);
    // What the caller's client must send back (negotiation answers); taken.
    std::string takeReplies();
    // Data the caller types, as it goes on the line.
    static std::string frame(std::string_view data);

    // Every negotiation the door sent, in order.
    const std::vector<Negotiation>& negotiations() const { return seen_; }
    // Options the door has turned on for its own side (it said WILL and the
    // client agreed) and asked the client to turn on (DO, agreed).
    bool doorWill(int option) const { return doorWill_.count(option) != 0; }
    bool callerWill(int option) const { return callerWill_.count(option) != 0; }

private:
    static void onEvent(telnet_t*, telnet_event_t* ev, void* self);
    telnet_t* telnet_ = nullptr;
    std::string data_, replies_;
    std::vector<Negotiation> seen_;
    std::set<int> doorWill_, callerWill_;
    // Where the negotiation tracker stands in the raw bytes.
    bool afterIac_ = false, pendingOption_ = false;
    int pendingCommand_ = 0;
};

}  // namespace galeview::testing
