// Telnet framing on the caller's line (RFC 854), with libtelnet doing the
// protocol: a layer between the backend and the door kit.
//
// Input: IAC IAC is one data byte 255; commands, option negotiations and
// subnegotiations are taken out and never reach the door, wherever they
// fall (in the middle of an answer or of a cursor-key sequence), and
// however long a subnegotiation is: past libtelnet's buffer, the rest of it
// is dropped up to its IAC SE; one ended by a command other than IAC SE
// ends there, and the command is read as such. CR NUL and
// CR LF pass as they are: the door kit's key decoder reads each as one Enter.
// Output: every byte 255 goes out doubled.
//
// Options: the door supports ECHO and SUPPRESS-GO-AHEAD on its side and
// BINARY both ways; every other option is refused. libtelnet's option table
// follows the Q method of RFC 1143, so no negotiation can loop. A door that
// talks first on a fresh connection offers WILL ECHO, WILL SGA, WILL BINARY
// and DO BINARY once; on a socket the BBS has negotiated already, it only
// answers.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "line/layered_line.h"

struct telnet_t;
union telnet_event_t;

namespace galeview::line {

class TelnetLine final : public LayeredLine {
public:
    TelnetLine(std::unique_ptr<Line> inner, bool offer);
    ~TelnetLine() override;

    // Opens the inner line; the first time, with offer, sends the offers.
    bool open(int port, std::uint16_t& irq, int flow, int fossil) override;
    // Reads away what has arrived (answering any negotiation in it) and
    // drops the data.
    void flushInput() override;
    // True only when a data byte is waiting after the protocol is taken out.
    bool charsWaiting() override;
    int readChar() override;
    void send(std::string_view bytes) override;

private:
    static void onEvent(telnet_t* t, telnet_event_t* ev, void* self);
    // Runs what the inner line has received through the protocol, at most
    // limit bytes (stopping at the first data with stopAtData); answers go
    // out at once.
    void pump(std::size_t limit, bool stopAtData);
    void sendAnswers();
    // A fresh protocol state (after the caller started compression).
    void restart();
    // One byte of a subnegotiation too long for libtelnet, read here up to
    // its IAC SE and dropped, so none of it ever reaches the door as keys.
    void skipSubnegotiation(unsigned char b);
    // One byte of the caller's into libtelnet, with the two sequences that
    // libtelnet reads badly put in a form it reads well (see the .cpp).
    void receive(unsigned char b);
    // One byte into libtelnet as it is, with frame_ kept in step.
    void feed(unsigned char b);
    // Where the bytes fed to libtelnet stand in the protocol.
    enum class Frame { kData, kIac, kOption, kSubOption, kSub, kSubIac, kOldCompressEnd };
    Frame frame_ = Frame::kData;
    unsigned char subOption_ = 0;
    // libtelnet gave up on the subnegotiation under way (its buffer is full).
    bool overflowed_ = false;
    telnet_t* telnet_ = nullptr;
    bool compressed_ = false;  // the caller's compression marker was just read
    bool offer_;
    bool offered_ = false;
    std::string data_;  // data bytes for the door
    std::size_t pos_ = 0;
    std::string out_;  // bytes libtelnet wants sent
};

}  // namespace galeview::line
