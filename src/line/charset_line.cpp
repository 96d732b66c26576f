#include "line/charset_line.h"

#include "screen/cp437.h"

namespace galeview::line {
namespace {

constexpr std::size_t kChunk = 4096;

}  // namespace

std::string Utf8Writer::encode(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size() + cp437.size() / 2);
    screen::AnsiEvent ev;
    for (const char c : cp437) {
        const auto b = static_cast<std::uint8_t>(c);
        if (parser_.push(b, ev) && ev.kind == screen::AnsiEvent::Kind::Glyph) {
            out += screen::Utf8(screen::Cp437ToUnicode(b));
        } else {
            out += c;  // a control, or a byte of an escape sequence
        }
    }
    return out;
}

std::optional<std::uint8_t> Utf8Reader::feed(std::uint8_t b) {
    if (need_ > 0) {
        if ((b & 0xC0) == 0x80) {
            code_ = (code_ << 6) | (b & 0x3F);
            if (--need_ > 0) return std::nullopt;
            if (code_ < min_ || code_ > 0x10FFFF || (code_ >= 0xD800 && code_ <= 0xDFFF)) return std::nullopt;
            const int cp = screen::UnicodeToCp437(code_);
            if (cp < 0x80) return std::nullopt;  // none, or the picture of a control
            return static_cast<std::uint8_t>(cp);
        }
        need_ = 0;  // cut short: drop it and read this byte afresh
    }
    if (b < 0x80) return b;
    if ((b & 0xE0) == 0xC0) {
        code_ = b & 0x1F;
        need_ = 1;
        min_ = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        code_ = b & 0x0F;
        need_ = 2;
        min_ = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        code_ = b & 0x07;
        need_ = 3;
        min_ = 0x10000;
    }
    return std::nullopt;  // a lead byte, or a stray continuation or 0xF8-0xFF
}

void CharsetLine::decideCharset(bool utf8) {
    if (mode_ != Mode::kUndecided) return;
    mode_ = utf8 ? Mode::kUtf8 : Mode::kCp437;
}

void CharsetLine::flushInput() {
    data_.clear();
    pos_ = 0;
    reader_.reset();
    inner().flushInput();
}

bool CharsetLine::charsWaiting() {
    if (pos_ < data_.size()) return true;
    data_.clear();
    pos_ = 0;
    std::string chunk;
    for (;;) {
        chunk.clear();
        pullInner(chunk, kChunk);
        if (chunk.empty()) return false;
        if (mode_ != Mode::kUtf8) {
            data_ = std::move(chunk);
            return true;
        }
        for (const char c : chunk)
            if (auto b = reader_.feed(static_cast<std::uint8_t>(c))) data_ += static_cast<char>(*b);
        if (!data_.empty()) return true;
    }
}

int CharsetLine::readChar() {
    if (!charsWaiting()) return 0;
    return static_cast<unsigned char>(data_[pos_++]);
}

void CharsetLine::send(std::string_view bytes) {
    if (mode_ != Mode::kUtf8) inner().send(bytes);
    else inner().send(writer_.encode(bytes));
    passEvent();
}

}  // namespace galeview::line
