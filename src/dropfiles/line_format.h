// The engine of the line formats: a format is a table of its lines, and the
// same table drives its reader and its writer.
//
// A table row says, for one line: into which field it is read and by which
// rule, what is written back on it and by which rule, and optionally a named
// function for what a rule cannot say. Every line the reader sees is also
// kept as read, so "kept line n" needs no field of its own.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/drop_files.h"
#include "dropfiles/fields.h"

namespace galeview::dropfiles {

// How a line is read.
enum class In : std::uint8_t {
    kNone,       // not read into the record (kept only)
    kText,       // the line as the format gives it (trimmed, unless the format is not)
    kTrimmed,    // trimmed even in a format whose lines are not
    kUpper,      // trimmed and upper-cased
    kNumber,     // decimal number, rounded half to even, clamped to the field
    kYFlag,      // -1 when the trimmed line is exactly "Y", else 0
    kYFlag1,     // 1 when the trimmed line is exactly "Y", else 0
    kIfPresent,  // text, only when the line is not empty (else the field is left)
};

// How a line is written.
enum class Out : std::uint8_t {
    kText,          // the field as held (numbers in decimal, no leading blank)
    kTrimLeft,      // the field with leading blanks removed
    kTrim,          // the field with blanks removed at both ends
    kNumberBlank,   // decimal with a leading blank for 0 and above (" 12")
    kYesNo,         // "Y" when the field is -1, else "N"
    kYesNo1,        // "Y" when the field is 1, else "N"
    kKept,          // the line exactly as read
    kKeptNumber,    // the number the line held, in decimal (16-bit)
    kKeptNumber32,  // the same, 32-bit
};

using ReadHook = void (*)(std::string_view value, Session& s);
using WriteHook = std::string (*)(const Session& s, const DropKept& kept);
using WriteWhen = bool (*)(const Session& s, const DropKept& kept);

struct LineSpec {
    int line = 0;
    FieldRef field;              // read into
    In in = In::kNone;
    ReadHook then = nullptr;     // runs after the in rule, with the same value
    FieldRef outField;           // written from
    Out out = Out::kKept;
    WriteHook custom = nullptr;  // writes the line instead of the out rule
    WriteWhen when = nullptr;    // a record built by hand: the line (and every later one) only when true

    // Modifiers, so a table row reads as one phrase.
    constexpr LineSpec reading(In rule) const { LineSpec c = *this; c.in = rule; return c; }
    constexpr LineSpec then_(ReadHook h) const { LineSpec c = *this; c.then = h; return c; }
    constexpr LineSpec writes(FieldRef f, Out rule = Out::kText) const {
        LineSpec c = *this; c.outField = f; c.out = rule; return c;
    }
    constexpr LineSpec writing(Out rule) const { LineSpec c = *this; c.out = rule; return c; }
    constexpr LineSpec writtenBy(WriteHook h) const { LineSpec c = *this; c.custom = h; return c; }
    constexpr LineSpec onlyWhen(WriteWhen w) const { LineSpec c = *this; c.when = w; return c; }
};

// The usual rows: the same field read and written back.
constexpr LineSpec Txt(int n, TextField f) { return {n, f, In::kText, nullptr, f, Out::kText}; }
constexpr LineSpec Num(int n, Int16Field f) { return {n, f, In::kNumber, nullptr, f, Out::kText}; }
constexpr LineSpec Num(int n, Int32Field f) { return {n, f, In::kNumber, nullptr, f, Out::kText}; }
constexpr LineSpec Flag(int n, Int16Field f) { return {n, f, In::kYFlag, nullptr, f, Out::kYesNo}; }
constexpr LineSpec Flag1(int n, Int16Field f) { return {n, f, In::kYFlag1, nullptr, f, Out::kYesNo1}; }
constexpr LineSpec Kept(int n) { return {n, {}, In::kNone, nullptr, {}, Out::kKept}; }
constexpr LineSpec KeptNum(int n) { return {n, {}, In::kNone, nullptr, {}, Out::kKeptNumber}; }
constexpr LineSpec KeptNum32(int n) { return {n, {}, In::kNone, nullptr, {}, Out::kKeptNumber32}; }

struct LineFormat {
    DropFormat type;
    std::size_t lineCount;  // lines read at most
    bool trimmed;           // lines are trimmed when read
    std::span<const LineSpec> lines;
    void (*begin)(Session&, const DropInputs&) = nullptr;   // before the first line
    void (*finish)(Session&, const DropInputs&) = nullptr;  // after the last line
};

// Splits a file into at most maxLines lines. A line ends at LF, with the CR
// before it dropped, so CR LF, bare LF and a mix read alike; a file with no
// LF at all is split at CR. The last line needs no break. A DOS end-of-file
// mark (character 26) at the start of a line ends the file; NUL and bytes
// above 127 are ordinary bytes.
std::vector<std::string> SplitLines(std::string_view bytes, std::size_t maxLines);

// The same split, keeping what SplitLines drops: each line's own break (CR LF,
// LF, CR, or none for a last line without one) and the bytes after the last
// line taken (lines past maxLines, an end-of-file mark and what follows it).
// The lines, each followed by its break, and then the rest, are the bytes.
struct SplitFile {
    std::vector<std::string> lines;
    std::vector<std::string> breaks;
    std::string rest;
};
SplitFile SplitLinesKept(std::string_view bytes, std::size_t maxLines);

// Runs a format's table over a file's bytes.
void ReadLineFormat(const LineFormat& f, std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in);

// The whole new file. With the record as read kept, the file keeps its
// shape: exactly the lines it had, each with its own break, then the bytes
// past the table; a row whose text is what it would have been for that
// record gives back the line exactly as read, and a row for a line the file
// did not have writes nothing. Without it (a record built by hand), one line
// per table row up to the first row whose condition fails, each ended by
// CR LF.
std::string WriteLineFormat(const LineFormat& f, const Session& s, const DropKept& kept);

// The line n (from 1) as kept, or empty text when the file had no such line.
const std::string& KeptLine(const DropKept& kept, int n);

}  // namespace galeview::dropfiles
