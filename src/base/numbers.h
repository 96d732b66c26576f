// Number reading and storing, as the door's runtime does it.
//
// Answers, drop-file fields and data files are read as "the longest leading
// decimal number"; storing a real into an integer rounds half to even.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace galeview::base {

// Reads a number from the front of text: leading blanks, tabs and line feeds
// are skipped, then the longest leading decimal number (optional sign,
// digits, optional point and fraction, optional exponent E or D) is taken and
// the rest ignored. "&H" and "&O" introduce a hexadecimal or octal whole
// number. Text that does not begin with a number reads as 0.
double ReadNumber(std::string_view text);

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double v);

// Stores a real into a 16-bit or 32-bit integer the way the runtime does:
// rounded half to even, then clamped into the type's range.
std::int16_t ToInt16Clamped(double v);
std::int32_t ToInt32Clamped(double v);

// The same store, but a value whose rounded form lies outside -32768..32767
// (or is not a number) gives nothing, for callers that refuse such values.
std::optional<std::int16_t> ToInt16IfFits(double v);

// The low 16 bits of an integer read as a signed number: what a 16-bit
// integer product keeps when it does not fit.
std::int16_t WrapInt16(long long v);

// Stores a real into a 32-bit real variable: rounded to single precision.
float ToReal32(double v);

// An integer as the runtime prints it: a leading blank for 0 and positive
// values, a minus sign for negative ones (" 5", "-3").
std::string IntText(long long v);

// A 32-bit real as the runtime prints it: rounded to 7 significant digits,
// trailing zeros dropped, a leading blank for 0 and positive values or a
// minus sign. Plain form (" 743.7716", " .5", " 90") while at most 7 digits
// stand before the point and the last digit at most 7 places after it;
// otherwise the exponent form (" 1E+07", " 7.629395E-06").
std::string NumberText(float v);

}  // namespace galeview::base
