// The caller's terminal in UTF-8 (--charset utf8): a layer between the line
// (or its telnet filter) and the door kit, which keeps working in code page
// 437 below it.
//
// Output: every byte the door sends as text goes out as its CP437 glyph in
// UTF-8, the pictures of bytes below 32 included (a storm's § and ☼).
// Bytes meant as controls stay as they are: CR, LF, BS, BEL, TAB, and
// escape sequences with their parameters. Which is which is decided by the
// same parser the local screen's ANSI device uses, so both screens agree.
// Input: the caller's UTF-8 becomes the matching CP437 byte; a character
// CP437 lacks is dropped, and a sequence split across reads waits until it
// is whole.
//
// With --charset auto the layer starts undecided and passes bytes both ways
// as they are, until the door has probed the caller's terminal and decides
// for UTF-8 or CP437 (which then stays a pass-through).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "line/layered_line.h"
#include "screen/ansi_device.h"

namespace galeview::line {

// CP437 text to UTF-8 with controls kept; remembers a sequence left open
// at the end of one call.
class Utf8Writer {
public:
    std::string encode(std::string_view cp437);

private:
    screen::AnsiParser parser_;
};

// The caller's UTF-8 to CP437 bytes, one byte at a time. ASCII passes as it
// is. Other characters give their CP437 byte when it is 128 or above; the
// pictures CP437 draws for control bytes (☺, ←, ♪ ...) are dropped rather
// than read as the controls they stand for. Malformed, overlong and
// surrogate forms are dropped.
class Utf8Reader {
public:
    std::optional<std::uint8_t> feed(std::uint8_t b);
    void reset() { need_ = 0; }
    bool pending() const { return need_ > 0; }

private:
    char32_t code_ = 0;
    char32_t min_ = 0;  // the smallest code a sequence of this length may carry
    int need_ = 0;      // continuation bytes still to come
};

class CharsetLine final : public LayeredLine {
public:
    enum class Mode : std::uint8_t { kUtf8, kCp437, kUndecided };

    explicit CharsetLine(std::unique_ptr<Line> inner, Mode mode = Mode::kUtf8)
        : LayeredLine(std::move(inner)), mode_(mode) {}

    void flushInput() override;
    bool charsWaiting() override;
    int readChar() override;
    void send(std::string_view bytes) override;
    bool charsetUndecided() override { return mode_ == Mode::kUndecided; }
    void decideCharset(bool utf8) override;
    Mode mode() const { return mode_; }

private:
    Mode mode_;
    Utf8Writer writer_;
    Utf8Reader reader_;
    std::string data_;  // CP437 bytes for the door
    std::size_t pos_ = 0;
};

}  // namespace galeview::line
