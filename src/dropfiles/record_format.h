// The engine of the fixed binary records (PCBOARD.SYS, USERS.SYS, the
// PCBoard user file): a record is a table of its byte ranges, and the same
// table drives the reader and the writer.
//
// The writer starts from the record exactly as read and replaces only the
// ranges its table writes, so every byte the door does not own goes back
// untouched; given the record as read, it also leaves a range alone when its
// value is what it was (a NUL stays a NUL, a field never read stays as it
// was), except the stamps the door puts on every call. Rows whose range lies beyond the record are skipped, which is
// how the 258-byte USERS.SYS record goes without the alias of the 285-byte one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dropfiles/drop_files.h"
#include "dropfiles/fields.h"

namespace galeview::dropfiles {

enum class BIn : std::uint8_t {
    kNone,        // not read (kept bytes, or a field only written)
    kText,        // blanks (and NUL padding) removed at both ends
    kNulCleaned,  // every NUL becomes a blank, then trimmed
    kAsStored,    // the bytes as they stand
    kUpper,       // trimmed and upper-cased
    kInt16,       // 16-bit little-endian signed
    kInt32,       // 32-bit little-endian signed
    kByteCode,    // one byte, its code 0..255
    kFlag,        // -1 when the two characters are "-1", else 0
    kFlag1,       // 1 when the two characters are "-1", else 0
    kDigit,       // one character read as a decimal digit ("0" is 0)
};

enum class BOut : std::uint8_t {
    kNone,      // not written
    kText,      // left-aligned, padded with blanks or cut to the width
    kTrim,      // the same, trimmed first
    kInt16,     // the low 16 bits, little-endian
    kInt32,     // 32 bits, little-endian
    kByteCode,  // the character of that code; outside 0..255 is run-time error 5
    kFlagText,  // the decimal text of the flag in two characters ("-1", " 0")
};

using BinReadHook = void (*)(std::string_view bytes, Session& s);
using BinWriteHook = std::string (*)(const Session& s, const platform::LocalTime& now);

struct ByteSpec {
    int offset = 0;
    int width = 0;
    FieldRef field;
    BIn in = BIn::kNone;
    BinReadHook then = nullptr;
    FieldRef outField;
    BOut out = BOut::kNone;
    BinWriteHook custom = nullptr;  // bytes for the range, fitted to its width
    DropFormat readFor = kDropNone;   // read only for this DropType (none: always)
    DropFormat writeFor = kDropNone;  // written only for this DropType (none: always)
    bool stamp = false;               // written on every call, changed or not

    constexpr ByteSpec then_(BinReadHook h) const { ByteSpec c = *this; c.then = h; return c; }
    constexpr ByteSpec writes(FieldRef f, BOut rule) const { ByteSpec c = *this; c.outField = f; c.out = rule; return c; }
    constexpr ByteSpec writing(BOut rule) const { ByteSpec c = *this; c.outField = c.field; c.out = rule; return c; }
    constexpr ByteSpec writtenBy(BinWriteHook h) const { ByteSpec c = *this; c.custom = h; return c; }
    constexpr ByteSpec readOnlyFor(DropFormat f) const { ByteSpec c = *this; c.readFor = f; return c; }
    constexpr ByteSpec writtenOnlyFor(DropFormat f) const { ByteSpec c = *this; c.writeFor = f; return c; }
    constexpr ByteSpec everyCall() const { ByteSpec c = *this; c.stamp = true; return c; }
};

constexpr ByteSpec At(int offset, int width, FieldRef f, BIn rule) {
    ByteSpec b;
    b.offset = offset;
    b.width = width;
    b.field = f;
    b.in = rule;
    return b;
}
// Bytes the door holds only to put back: documented here, untouched by the writer.
constexpr ByteSpec KeptBytes(int offset, int width) { return At(offset, width, {}, BIn::kNone); }

// The first size bytes of data; missing bytes read as zeros.
std::string RecordOf(std::string_view data, std::size_t size);

void ReadRecord(std::span<const ByteSpec> table, std::string_view record, Session& s);
// Writes the table's fields into record (as read) in place; with asRead,
// only the ranges whose bytes differ from what asRead gives, and the stamps.
void WriteRecord(std::span<const ByteSpec> table, std::string& record, const Session& s,
                 const platform::LocalTime& now = {}, const Session* asRead = nullptr);

std::int32_t LittleEndian(std::string_view bytes);  // 1, 2 or 4 bytes, signed
std::string LittleEndianBytes(long long v, int width);  // the low width bytes

}  // namespace galeview::dropfiles
