#include "line/telnet_line.h"

#include <libtelnet.h>

#include <new>
#include <string_view>

namespace galeview::line {
namespace {

// Bytes taken from the inner line per pass through the protocol.
constexpr std::size_t kChunk = 4096;

// What the door does on its side (us) and lets the caller do (him).
// Options not listed are refused by libtelnet.
constexpr telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

// The option of the first compression protocol, whose start marker is
// IAC SB 85 WILL SE.
constexpr unsigned char kOldCompress = 85;

bool IsOverflow(const char* warning) {
    return warning && std::string_view(warning).find("buffer size limit") != std::string_view::npos;
}

}  // namespace

TelnetLine::TelnetLine(std::unique_ptr<Line> inner, bool offer) : LayeredLine(std::move(inner)), offer_(offer) {
    telnet_ = telnet_init(kOptions, &TelnetLine::onEvent, 0, this);
    if (!telnet_) throw std::bad_alloc();
}

TelnetLine::~TelnetLine() { telnet_free(telnet_); }

void TelnetLine::restart() {
    telnet_free(telnet_);
    telnet_ = telnet_init(kOptions, &TelnetLine::onEvent, 0, this);
    if (!telnet_) throw std::bad_alloc();
    compressed_ = false;
    frame_ = Frame::kData;
}

void TelnetLine::onEvent(telnet_t*, telnet_event_t* ev, void* self) {
    auto* line = static_cast<TelnetLine*>(self);
    switch (ev->type) {
        case TELNET_EV_DATA: line->data_.append(ev->data.buffer, ev->data.size); break;
        case TELNET_EV_SEND: line->out_.append(ev->data.buffer, ev->data.size); break;
        case TELNET_EV_COMPRESS:
            if (ev->compress.state == 1) line->compressed_ = true;
            break;
        case TELNET_EV_WARNING:
        case TELNET_EV_ERROR:
            // A subnegotiation longer than libtelnet's buffer: libtelnet
            // gives up on it and would read the rest of it as data. Its
            // warning is known by its text, since libtelnet leaves the
            // event's error code unset.
            if (IsOverflow(ev->error.msg)) line->overflowed_ = true;
            break;
        default: break;  // negotiation is answered by libtelnet; commands and subnegotiations are dropped
    }
}

bool TelnetLine::open(int port, std::uint16_t& irq, int flow, int fossil) {
    const bool opened = LayeredLine::open(port, irq, flow, fossil);
    if (opened && port != 0 && offer_ && !offered_) {
        offered_ = true;
        telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
        telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
        telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
        telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
        sendAnswers();
    }
    return opened;
}

void TelnetLine::sendAnswers() {
    if (out_.empty()) return;
    std::string bytes;
    bytes.swap(out_);
    inner().send(bytes);
    passEvent();
}

void TelnetLine::pump(std::size_t limit, bool stopAtData) {
    std::string chunk;
    for (std::size_t done = 0; done < limit;) {
        chunk.clear();
        pullInner(chunk, kChunk);
        if (chunk.empty()) break;
        done += chunk.size();
        // One byte at a time, so that nothing after a compression marker
        // is ever run through the decompressor: libtelnet starts one on
        // IAC SB COMPRESS2 IAC SE whether or not the option was agreed, and
        // the door never agrees to it. The protocol state is started over
        // instead (every option back to off), which a well-behaved caller
        // never causes.
        for (const char& c : chunk) {
            if (overflowed_) skipSubnegotiation(static_cast<unsigned char>(c));
            else receive(static_cast<unsigned char>(c));
        }
        sendAnswers();
        if (stopAtData && pos_ < data_.size()) break;
    }
}

void TelnetLine::skipSubnegotiation(unsigned char b) {
    // Inside it, IAC IAC is a 255 of its contents, IAC SE its end; any other
    // command ends it as well and is read as that command, as libtelnet
    // reads one. libtelnet itself left the subnegotiation when it overflowed.
    if (frame_ != Frame::kSubIac || b == TELNET_IAC) {
        frame_ = frame_ == Frame::kSub && b == TELNET_IAC ? Frame::kSubIac : Frame::kSub;
        return;
    }
    overflowed_ = false;
    frame_ = Frame::kData;
    if (b == TELNET_SE) return;
    feed(TELNET_IAC);
    feed(b);
}

void TelnetLine::receive(unsigned char b) {
    // IAC and a command other than SE or IAC inside a subnegotiation end it
    // early. libtelnet reads that command only after some options: after an
    // ENVIRON or NEW-ENVIRON one it drops the command and takes the caller's
    // next byte for a command, so the byte after that would reach the door
    // as data. Closing the subnegotiation with IAC SE first gives every
    // option the same reading.
    if (frame_ == Frame::kSubIac && b != TELNET_SE && b != TELNET_IAC) {
        feed(TELNET_SE);
        feed(TELNET_IAC);
    }
    // The first compression protocol's start, IAC SB 85 WILL SE, is read
    // here: the subnegotiation is closed as an empty one and the SE dropped.
    // libtelnet versions differ on it, and one reads it, a byte at a time,
    // as data of impossible length.
    if (frame_ == Frame::kSub && subOption_ == kOldCompress && b == TELNET_WILL) {
        feed(TELNET_IAC);
        feed(TELNET_SE);
        frame_ = Frame::kOldCompressEnd;
        return;
    }
    if (frame_ == Frame::kOldCompressEnd) {
        frame_ = Frame::kData;
        if (b == TELNET_SE) return;
    }
    feed(b);
}

void TelnetLine::feed(unsigned char b) {
    switch (frame_) {
        case Frame::kData: frame_ = b == TELNET_IAC ? Frame::kIac : Frame::kData; break;
        case Frame::kIac:
            frame_ = b == TELNET_SB                     ? Frame::kSubOption
                     : b >= TELNET_WILL && b <= TELNET_DONT ? Frame::kOption
                                                            : Frame::kData;
            break;
        case Frame::kOption: frame_ = Frame::kData; break;
        case Frame::kSubOption:
            subOption_ = b;
            frame_ = Frame::kSub;
            break;
        case Frame::kSub:
            if (b == TELNET_IAC) frame_ = Frame::kSubIac;
            break;
        case Frame::kSubIac: frame_ = b == TELNET_IAC ? Frame::kSub : Frame::kData; break;
        case Frame::kOldCompressEnd: frame_ = Frame::kData; break;  // not fed (see receive)
    }
    const char c = static_cast<char>(b);
    telnet_recv(telnet_, &c, 1);
    if (compressed_) restart();
}

void TelnetLine::flushInput() {
    data_.clear();
    pos_ = 0;
    pump(kFlushInputLimit, false);
    data_.clear();
    pos_ = 0;
    inner().flushInput();
}

bool TelnetLine::charsWaiting() {
    if (pos_ < data_.size()) return true;
    data_.clear();
    pos_ = 0;
    // Everything that has arrived, until a data byte turns up: a read that
    // brought only protocol leaves nothing behind to look like input.
    pump(static_cast<std::size_t>(-1), true);
    return pos_ < data_.size();
}

int TelnetLine::readChar() {
    if (!charsWaiting()) return 0;
    return static_cast<unsigned char>(data_[pos_++]);
}

void TelnetLine::send(std::string_view bytes) {
    telnet_send(telnet_, bytes.data(), bytes.size());
    sendAnswers();
}

}  // namespace galeview::line
