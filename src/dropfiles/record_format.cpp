#include "dropfiles/record_format.h"

#include "base/numbers.h"
#include "base/runtime_error.h"

namespace galeview::dropfiles {

namespace {

std::string trimBlanksAndNuls(std::string_view v) {
    std::size_t b = v.find_first_not_of(std::string_view(" \0", 2));
    if (b == std::string_view::npos) return {};
    std::size_t e = v.find_last_not_of(std::string_view(" \0", 2));
    return std::string(v.substr(b, e - b + 1));
}

bool applies(DropFormat only, const Session& s) { return only == kDropNone || s.DropType == only; }

void readOne(const ByteSpec& row, std::string_view v, Session& s) {
    switch (row.in) {
        case BIn::kNone: break;
        case BIn::kText: StoreText(row.field, s, trimBlanksAndNuls(v)); break;
        case BIn::kNulCleaned: {
            std::string t(v);
            for (char& c : t) {
                if (c == '\0') c = ' ';
            }
            StoreText(row.field, s, Trim(t));
            break;
        }
        case BIn::kAsStored: StoreText(row.field, s, std::string(v)); break;
        case BIn::kUpper: StoreText(row.field, s, Upper(trimBlanksAndNuls(v))); break;
        case BIn::kInt16:
        case BIn::kInt32: StoreNumber(row.field, s, LittleEndian(v)); break;
        case BIn::kByteCode: StoreNumber(row.field, s, static_cast<unsigned char>(v[0])); break;
        case BIn::kFlag: StoreNumber(row.field, s, v == "-1" ? -1 : 0); break;
        case BIn::kFlag1: StoreNumber(row.field, s, v == "-1" ? 1 : 0); break;
        case BIn::kDigit: StoreNumber(row.field, s, base::ReadNumber(v)); break;
    }
    if (row.then) row.then(v, s);
}

std::string writeOne(const ByteSpec& row, const Session& s, const platform::LocalTime& now) {
    const auto width = static_cast<std::size_t>(row.width);
    if (row.custom) return Fit(row.custom(s, now), width);
    switch (row.out) {
        case BOut::kNone: return {};
        case BOut::kText: return Fit(FieldText(row.outField, s), width);
        case BOut::kTrim: return Fit(Trim(FieldText(row.outField, s)), width);
        case BOut::kInt16: return LittleEndianBytes(FieldNumber(row.outField, s), 2);
        case BOut::kInt32: return LittleEndianBytes(FieldNumber(row.outField, s), 4);
        case BOut::kByteCode: {
            long long v = FieldNumber(row.outField, s);
            if (v < 0 || v > 255) throw base::RuntimeError{5, "a level or page length does not fit one byte"};
            return std::string(1, static_cast<char>(static_cast<unsigned char>(v)));
        }
        case BOut::kFlagText: return Fit(base::IntText(FieldNumber(row.outField, s)), width);
    }
    return {};
}

// Whether this record is where the field a row writes was read from.
bool readHere(std::span<const ByteSpec> table, const ByteSpec& row, const Session& s) {
    if (std::holds_alternative<std::monostate>(row.outField)) return false;
    for (const ByteSpec& r : table) {
        if (r.field == row.outField && (r.in != BIn::kNone || r.then) && applies(r.readFor, s)) return true;
    }
    return false;
}

// A range keeps the bytes it was read with when the session left its value
// as read: for a field read from this record that is all; a field read from
// another file is still written (that file has the caller's current value),
// unless no reader gave it any value at all (a user file that could not be
// reached), which would only put zeros over what the BBS wrote.
bool keepsItsBytes(std::span<const ByteSpec> table, const ByteSpec& row, const std::string& bytes, const Session& s,
                   const Session& asRead, const platform::LocalTime& now) {
    try {
        const std::string before = writeOne(row, asRead, now);
        if (bytes != before) return false;
        return readHere(table, row, s) || before == writeOne(row, Session{}, now);
    } catch (const base::RuntimeError&) {
        return false;  // the value read cannot be stored back (a level above 255): the new one is written
    }
}

}  // namespace

std::string RecordOf(std::string_view data, std::size_t size) { return Fit(data, size, '\0'); }

std::int32_t LittleEndian(std::string_view b) {
    std::uint32_t v = 0;
    for (std::size_t i = b.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(b[i]);
    if (b.size() == 2) return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    if (b.size() == 1) return static_cast<std::int32_t>(v);
    return static_cast<std::int32_t>(v);
}

std::string LittleEndianBytes(long long v, int width) {
    std::string out;
    auto u = static_cast<unsigned long long>(v);
    for (int i = 0; i < width; ++i, u >>= 8) out += static_cast<char>(u & 0xff);
    return out;
}

void ReadRecord(std::span<const ByteSpec> table, std::string_view record, Session& s) {
    for (const ByteSpec& row : table) {
        const auto end = static_cast<std::size_t>(row.offset + row.width);
        if (row.in == BIn::kNone && !row.then) continue;
        if (end > record.size() || !applies(row.readFor, s)) continue;
        readOne(row, record.substr(static_cast<std::size_t>(row.offset), static_cast<std::size_t>(row.width)), s);
    }
}

void WriteRecord(std::span<const ByteSpec> table, std::string& record, const Session& s,
                 const platform::LocalTime& now, const Session* asRead) {
    for (const ByteSpec& row : table) {
        const auto end = static_cast<std::size_t>(row.offset + row.width);
        if (row.out == BOut::kNone && !row.custom) continue;
        if (end > record.size() || !applies(row.writeFor, s)) continue;
        std::string bytes = writeOne(row, s, now);
        if (asRead && !row.stamp && keepsItsBytes(table, row, bytes, s, *asRead, now)) continue;
        record.replace(static_cast<std::size_t>(row.offset), static_cast<std::size_t>(row.width), bytes);
    }
}

}  // namespace galeview::dropfiles
