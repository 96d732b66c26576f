// The session record: who is calling, on which line and node, with what
// terminal, how much time is left, and the caller's statistics as the BBS
// knows them. Filled once at start-up (a local start or one drop-file
// reader), read throughout the session, written back to the drop file at exit.
//
// Numbers are 16-bit unless the field says 32-bit. Flags marked -1/0 hold -1
// for yes; flags marked 1/0 hold 1 for yes.
#pragma once

#include <cstdint>
#include <string>

namespace galeview::dropfiles {

// The drop-file formats, by the number the record keeps in DropType.
enum DropFormat : std::int16_t {
    kDropNone = 0,
    kDropPcboardSys = 1,
    kDropUsersSys = 2,
    kDropDoorSys = 3,
    kDropCallinfo = 4,
    kDropDorinfo = 6,
    kDropSfdoors = 7,
    kDropUserinfo = 8,
    kDropGtuser = 9,
    kDropTribbs = 10,
    kDropDoor32 = 11,  // DOOR32.SYS, the drop file of today's BBS packages
    kDropChain = 12,   // CHAIN.TXT, WWIV's own
};

struct Session {
    // Connection and terminal.
    std::int16_t DropType = 0;
    std::string DropPath;
    std::int16_t ComPort = 0;
    std::string ComPortText;
    std::string BaudRate;
    std::string LockedRate;
    std::int16_t DataBits = 0;
    std::int16_t NodeNumber = 0;
    std::int16_t LocalMode = 0;      // 1/0
    std::int16_t LocalDisplay = 0;   // -1/0
    std::int16_t AnsiOn = 0;         // -1/0
    std::int16_t ColourOn = 0;       // -1/0
    std::int16_t ErrorCorrecting = 0;
    std::string GraphicsText;
    // The connect speed a drop file gave for a port that is no COM port
    // (COM0, or none): the session was made local for want of a port, and
    // this is what it would have been on a line the sysop names himself.
    std::string SpeedWithoutPort;
    // DOOR32.SYS names the line itself: its comm type (0 local, 1 serial,
    // 2 telnet) and the handle of that line, -1 when the line is empty (a
    // door on stdio). Start-up chooses the caller's line from these two.
    // CHAIN.TXT's remote flag (1 a caller, 0 a local logon) is kept as the
    // comm type too.
    std::int16_t CommType = 0;
    std::int32_t CommHandle = -1;
    std::int16_t Emulation = 0;  // DOOR32.SYS: 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 MaxGraph
    // -1 when the drop file says the caller's terminal shows ANSI (DOOR.SYS
    // GR, DOOR32.SYS emulation 1 or more, DORINFO graphics 1 or 2, the ANSI
    // flags of the other formats), else 0. Used when the terminal itself
    // does not answer the cursor-position request.
    std::int16_t DropSaysAnsi = 0;

    // Caller.
    std::string CallerName;
    std::string FirstName;
    std::string LastName;
    std::string Alias;
    std::string City;
    std::string HomePhone;
    std::string WorkPhone;
    std::string Password;  // held only to be written back: never logged or shown
    std::string BirthDate;
    std::int32_t SecurityLevel = 0;
    std::int16_t IsSysop = 0;  // 1/0
    std::int16_t UserRecord = 0;
    std::string Comment;
    std::string ExpertMode;
    std::string Protocol;
    std::int16_t PageLength = 0;
    std::int16_t DefaultColour = 0;

    // Time, in minutes unless noted.
    std::int16_t MinutesLeft = 0;
    std::string SecondsLeft;
    std::string LogonTime;  // hh:mm
    std::int16_t LogonMinute = 0;
    std::int16_t DoorStartMinute = 0;
    std::int16_t TimeAdjust = 0;
    std::int16_t MinutesInDoor = 0;
    std::int16_t MinutesUsed = 0;
    std::int16_t TimeLeft = 0;
    std::int16_t TimeAllowed = 0;
    std::int16_t TimeUsedToday = 0;
    std::int16_t TimeCredits = 0;
    std::string EventTime;

    // History and statistics.
    std::int16_t TimesOn = 0;
    std::string LastCallDate;
    std::string LastCallTime;
    std::string LastFilesScan;
    std::string ExpirationDate;
    std::int32_t Uploads = 0;
    std::int32_t Downloads = 0;
    std::int32_t UploadK = 0;
    std::int32_t DownloadK = 0;
    std::int32_t DailyDownloadK = 0;
    std::int32_t MaxDailyDownloadK = 0;
    std::int32_t MaxDailyFiles = 0;
    std::int32_t FilesToday = 0;
    std::int16_t DoorsOpened = 0;
    std::int32_t MessagesLeft = 0;
    std::int32_t ByteLimit = 0;

    // BBS and sysop.
    std::string BbsName;
    std::string DropBbsName;
    std::string SysopFirst;
    std::string SysopLast;
    std::string SysopFull;
    std::string BbsSysopFirst;
    std::string BbsSysopLast;
    std::string BbsSysopName;
    std::string MainDir;
    std::string GenDir;
    std::string Conference;
    std::string Conferences;
    std::string UsersPath;
    std::int16_t UsersSysVersion = 0;

    // Toggles and PCBoard flags.
    std::int16_t PrinterOn = 0;    // -1/0
    std::int16_t PageBell = 0;     // -1/0
    std::int16_t CallerAlarm = 0;  // -1/0
    std::string SysopNext;         // one character
    std::string AnsiNg;
    std::string RecordLockText;
    std::string Language;

    // Door identity, set by the application at start-up.
    std::string DoorTitle;
    std::string DoorVersion;

    friend bool operator==(const Session&, const Session&) = default;
};

// Minutes after midnight from a logon time "hh:mm": the number read from its
// first two characters times 60 plus the number read from its last two.
std::int16_t MinuteOfDay(const std::string& hhmm);

// Minutes from a logon at logonMinute to nowMinute (minutes of the day,
// 0..1439). A logon time before now is today's; one up to an hour after now
// was taken on a clock that disagrees with this one by that much (a
// daylight-saving change between the logon and now, a clock set meanwhile, a
// BBS on another machine): no time has been used. Any other logon time after
// now was yesterday's, so a call begun before midnight keeps its minutes.
int MinutesSinceLogon(int nowMinute, int logonMinute);

// Recomputes MinutesInDoor, MinutesUsed and TimeLeft for the current minute
// of the day (0..1439), counting across midnight.
void UpdateDerivedTimes(Session& s, int nowMinute);

// Completes the record after the drop-file reader has run:
// - FirstName, when empty, is CallerName up to its first blank (if it has one);
// - a port outside 1..15 is no port: ComPort 0 and BaudRate "LOCAL"; except
//   for a DOOR32.SYS serial or telnet session, whose line is its handle;
// - LocalMode is 1 exactly when BaudRate is "LOCAL", whatever the reader said.
void CompleteSessionRecord(Session& s);

}  // namespace galeview::dropfiles
