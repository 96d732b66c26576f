// Reading and writing the BBS drop files, on bytes only.
//
// Each reader takes the whole file as read, fills the session record and
// keeps the bytes it read (DropKept); each writer starts from those bytes and
// puts in place only the fields the session changed. Opening, finding files
// by name, locking and replacing files belong to the door kit, so every
// format here can be tested and fuzzed without a file system.
//
// Beyond CheckDropBytes (is there a file to read at all), text from these
// files is never checked beyond what each format states; a missing line
// reads as empty text, a short binary file reads its missing bytes as zeros,
// a number too large for its field is clamped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/session.h"
#include "platform/clock.h"

namespace galeview::dropfiles {

// What a drop file held, exactly as read, so the writer can give back every
// byte the session did not change. Never shown or logged: it holds the
// caller's password among the rest.
struct DropKept {
    DropFormat format = kDropNone;
    std::uint8_t variant = 0;          // kShortSfdoors: the 19-line SFDOORS.DAT
    std::vector<std::string> lines;    // line formats: each line without its line break
    std::vector<std::string> breaks;   // each line's own break: CR LF, LF, CR, or none (a last line without one)
    std::string rest;                  // the bytes after the last line read: lines past the table, an end-of-file mark
    std::string pcboardSys;            // PCBOARD.SYS as read (whole file); DropType 1 and 2
    std::string usersSys;              // USERS.SYS as read (whole file); DropType 2
    std::size_t usersSysLength = 0;    // USERS.SYS record length read: 258 or 285
    std::string userRecord;            // the caller's 400-byte PCBoard user-file record as read
    // The record as the readers left it, completed as start-up completes it:
    // a writer puts a field's new text in place only where it differs from
    // what this record gives, so an unchanged line or byte range stays as read.
    // Without it (a record built by hand) every field is written by its rule.
    std::optional<Session> asRead;
};

inline constexpr std::uint8_t kShortSfdoors = 1;

// Takes the record as it now stands as the one read (see DropKept::asRead).
// Every reader calls it last; start-up may call it again once it has
// completed the record.
void KeepRecordAsRead(const Session& s, DropKept& kept);

// What some readers need besides the file's own bytes.
struct DropInputs {
    platform::LocalTime now;  // start-up time: DOOR.SYS (empty logon time), DORINFOx.DEF,
                              // SFDOORS.DAT, TRIBBS.SYS, GTUSER.BBS
    std::string dropPath;     // DropPath: DORINFOx.DEF takes its node from the file name
    // GTUSER.BBS only: lines 5 and 6 of the door configuration file, when the
    // file has them (the COM port and the node; 1 when missing or below 1).
    std::optional<std::string> configComPort;
    std::optional<std::string> configNode;
};

// How a reader ended. Anything but kReadOk means: end the program at once
// without writing any drop file back.
enum class DropReadResult {
    kReadOk,
    kNoConnectSpeed,  // PCBOARD.SYS connect speed empty: end silently
    kNoPcboardSys,    // USERS.SYS without a 128-byte PCBOARD.SYS beside it:
                      // show "Error reading PCBOARD.SYS", wait 4 seconds, end
};

// Whether a drop file's bytes can be read as its format at all. A file that
// is not usable must not start a session, and nothing may be written over it.
enum class DropFileCheck {
    kUsable,
    kEmptyFile,      // no bytes, or nothing before an end-of-file mark
    kTooShort,       // ends before the line or bytes of the caller's name
    kUnknownFormat,  // of no format the door reads
};
DropFileCheck CheckDropBytes(DropFormat format, std::string_view bytes);

// The line a line format reads the caller's time left from (DOOR.SYS 19,
// CHAIN.TXT 16, ...), when what that line holds is not a number (empty
// text, "abc"): a session cannot be timed from it. 0 when the line reads as
// a number, or the format has no such line of text.
int TimeLeftLineNotANumber(DropFormat format, const DropKept& kept);

// ---- Recognition and paths ---------------------------------------------

// The format a drop-file path names, by its end (upper-cased and trimmed
// first, so "c:\pcb\pcboard.sys" is PCBOARD.SYS); kDropNone when none.
DropFormat RecogniseDropFormat(std::string_view path);

// The format a drop file's content shows beyond doubt, for a file whose name
// fits no format (a BBS may name it XTRN.DAT): the line formats whose lines
// have a shape of their own (DOOR.SYS, DOOR32.SYS, CHAIN.TXT, DORINFOx.DEF,
// SFDOORS.DAT long or short, CALLINFO.BBS, TRIBBS.SYS). kDropNone when no
// shape fits, or more than one does. USERINFO.DAT, GTUSER.BBS and the PCBoard
// files are known by their names only.
DropFormat RecogniseDropContent(std::string_view bytes);

// The format a name stands for, as the sysop gives it (--dropfile-format):
// the file name the format is known by ("DOOR.SYS", "dorinfo1.def", in any
// letter case) or that name without its extension ("door32", "chain");
// nullopt for none.
std::optional<DropFormat> DropFormatNamed(std::string_view name);

// The name a format is known by ("DOOR.SYS", "DORINFOx.DEF"); empty for none.
std::string DropFormatName(DropFormat format);

// Every format the door reads, by the names it is known by, for messages:
// "USERS.SYS, PCBOARD.SYS, ... DOOR32.SYS or CHAIN.TXT".
std::string DropFormatList();

// The line number the existence check reports for a missing drop file of
// this format (PCBOARD.SYS 50, DOOR.SYS 30, ...); 0 when it has none.
int CheckCodeFor(DropFormat format);

// Files read beside the drop file: the DOOR.SYS beside USERINFO.DAT, the
// PCBOARD.SYS beside USERS.SYS, and PCBOARD.DAT (the environment's PCBDAT
// when set, else beside the drop file).
std::string DoorSysBesideUserinfo(std::string_view dropPath);
std::string PcboardSysBesideUsersSys(std::string_view dropPath);
std::string PcboardDatPath(std::string_view dropPath, DropFormat format, const std::optional<std::string>& pcbdatEnv);

// ---- Line formats --------------------------------------------------------

void ReadDoorSys(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in);
void ReadUserinfo(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in);
void ReadCallinfo(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in);
void ReadDorinfo(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in);
void ReadSfdoors(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in);
void ReadTribbs(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in);
void ReadGtuser(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in);
void ReadDoor32(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in);
void ReadChain(std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in);

std::string WriteDoorSys(const Session& s, const DropKept& kept);
std::string WriteUserinfo(const Session& s, const DropKept& kept);
std::string WriteCallinfo(const Session& s, const DropKept& kept);
std::string WriteDorinfo(const Session& s, const DropKept& kept);
std::string WriteSfdoors(const Session& s, const DropKept& kept);
std::string WriteTribbs(const Session& s, const DropKept& kept);
std::string WriteDoor32(const Session& s, const DropKept& kept);
std::string WriteChain(const Session& s, const DropKept& kept);

// ---- PCBoard family ------------------------------------------------------

// PCBOARD.SYS as the drop file (DropType 1). Only its first 128-byte record
// is read; a shorter file reads its missing bytes as zeros.
DropReadResult ReadPcboardSys(std::string_view bytes, Session& s, DropKept& kept);
// USERS.SYS (DropType 2) with the PCBOARD.SYS beside it (empty when missing).
DropReadResult ReadUsersSys(std::string_view usersSys, std::string_view pcboardSys, Session& s, DropKept& kept);

// UsersPath: line 29 of PCBOARD.DAT, trimmed.
std::string UsersPathFromPcboardDat(std::string_view pcboardDat);

// The caller's user-file record: its size, its 0-based index in the file
// (UserRecord counts from 1; below 1 is run-time error 63, bad record
// number), and the fields read from it (all for DropType 1; the last date
// on, last files scan and expiration date for DropType 2).
inline constexpr std::size_t kUserRecordSize = 400;
std::int64_t UserRecordIndex(const Session& s);
void ReadPcbUserRecord(std::string_view record, Session& s, DropKept& kept);

// The new caller record (400 bytes). A SecurityLevel or PageLength outside
// 0..255 cannot be stored: run-time error 5, before anything is written.
std::string WritePcbUserRecord(const Session& s, const DropKept& kept);
// The whole new PCBOARD.SYS (the language only for DropType 1).
std::string WritePcboardSys(const Session& s, const DropKept& kept);
// The whole new USERS.SYS; now gives the time last on.
std::string WriteUsersSys(const Session& s, const DropKept& kept, const platform::LocalTime& now);

// Day number of a yymmdd date, as the USERS.SYS expiration date holds it.
std::int32_t DayNumber(std::string_view yymmdd);

// ---- By format -------------------------------------------------------------

// Reads bytes as the given line format (DOOR.SYS, USERINFO.DAT alone,
// CALLINFO.BBS, DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS,
// DOOR32.SYS, CHAIN.TXT); false for
// any other format, which is left to its own reader.
bool ReadLineDropFile(DropFormat format, std::string_view bytes, Session& s, DropKept& kept, const DropInputs& in);

// The new file for a line format's DropType; nullopt for GTUSER.BBS, a local
// start and the PCBoard family (written with the three calls above).
std::optional<std::string> WriteLineDropFile(const Session& s, const DropKept& kept);

}  // namespace galeview::dropfiles
