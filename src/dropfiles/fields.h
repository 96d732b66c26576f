// The pieces every drop-file description is built from: a reference to one
// session field, the text helpers of the BBS files (trim, cut, pad) and the
// small rules several formats share (port number, logon time, sysop record).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/text.h"
#include "dropfiles/session.h"
#include "platform/clock.h"

namespace galeview::dropfiles {

struct DropKept;

using TextField = std::string Session::*;
using Int16Field = std::int16_t Session::*;
using Int32Field = std::int32_t Session::*;

// One field of the session record, or none (a line or bytes the door keeps
// but never uses).
using FieldRef = std::variant<std::monostate, TextField, Int16Field, Int32Field>;

// Blanks removed (blanks only: BBS files pad with blanks) and capitals, as the runtime has them.
using base::Trim;
using base::TrimLeft;
using base::TrimRight;
using base::Upper;

// Cutting text the way the BBS files' own tools did: out-of-range parts give
// shorter or empty text, never an error. Positions count from 1.
std::string Left(std::string_view s, std::size_t n);
std::string Right(std::string_view s, std::size_t n);
std::string Mid(std::string_view s, std::size_t start1, std::size_t n = std::string::npos);

// Left-aligned, padded with pad or cut to exactly width bytes.
std::string Fit(std::string_view s, std::size_t width, char pad = ' ');

// Stores a number read from text into an integer field: rounded half to even
// and clamped to the field's range, so 99999 minutes become 32767.
void StoreNumber(const FieldRef& f, Session& s, double v);
void StoreText(const FieldRef& f, Session& s, std::string v);

// The field's value as the writers put it: text as held, numbers in decimal
// without a leading blank.
std::string FieldText(const FieldRef& f, const Session& s);
long long FieldNumber(const FieldRef& f, const Session& s);

// The number a kept line held, as a writer puts it back ("kept number").
std::string KeptNumberText(std::string_view line, bool wide);

// The minutes this session took off the caller's time left: the time left
// of the record as read less the time left now (negative when the sysop gave
// time). 0 without the record as read.
int MinutesTakenBySession(const Session& s, const DropKept& kept);

// The number a line holds when it holds only decimal digits (nine at most,
// blanks around them allowed); nullopt for anything else.
std::optional<long long> PlainNumber(std::string_view line);

// A line holding the caller's seconds left, after the session took minutes
// off them: the number less 60 a minute, never below 0 and, when the BBS kept
// it within 16 bits, never above 32767. A line that holds no plain number is
// given back as it was.
std::string SecondsLeftAfter(std::string_view line, int minutesTaken);

// Current time of day as "hh:mm" and today as "mm-dd-yy".
std::string HourMinute(const platform::LocalTime& now);
std::string TodayMmDdYy(const platform::LocalTime& now);

// Shared rules, referenced from several format tables.
//
// IsSysop from the user record number: record 1 is the sysop.
void SysopWhenRecordOne(std::string_view, Session& s);
// LogonMinute from LogonTime as it now stands.
void LogonMinuteFromTime(std::string_view, Session& s);
// LogonTime from the first five characters of the value, then LogonMinute.
void LogonTimeFromFirstFive(std::string_view v, Session& s);
// ComPort from the port text after its first three characters ("COM2:" is 2);
// no valid port (1 to 15) makes a local session on port 0. Returns whether
// the port was valid.
bool PortNumberRule(Session& s);
// LogonTime and LogonMinute from the clock, for formats that do not say.
void LogonNow(Session& s, const platform::LocalTime& now);

}  // namespace galeview::dropfiles
