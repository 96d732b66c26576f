// city.dat: the city database, a file of 52-byte records with no header.
//
// Each record holds three blank-padded text fields in code page 437: the
// place's name (40 bytes, city and state as one text), then its longitude
// and latitude (6 bytes each) as the sysop typed them. Record n (from 1)
// starts at byte (n - 1) * 52. The file lives in the door's directory and
// is found there whatever the case of its name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace galeview::app::cities {

inline constexpr std::size_t kCityRecordSize = 52;
inline constexpr std::size_t kCityNameWidth = 40;
inline constexpr std::size_t kCityCoordWidth = 6;
inline constexpr std::string_view kCityFile = "city.dat";
// The most read of city.dat: twice the 32,767 records the editor can number.
inline constexpr std::size_t kCityFileCap = 4u << 20;
// The copy a change writes before it takes city.dat's place.
inline constexpr std::string_view kCityCopyFile = "city.$$$";
// The lock file beside city.dat that editors on several nodes share.
inline constexpr std::string_view kCityLockFile = "city.lck";

struct CityRecord {
    std::string cityState;  // always kCityNameWidth bytes
    std::string longitude;  // always kCityCoordWidth bytes
    std::string latitude;   // always kCityCoordWidth bytes
    bool operator==(const CityRecord&) const = default;
};

// text left-aligned in width bytes: padded with blanks or cut.
std::string FitField(std::string_view text, std::size_t width);

// The record as the editor fills it from three answers: the name in upper
// case, the co-ordinates as typed, each fitted to its field.
CityRecord MakeCityRecord(std::string_view cityState, std::string_view longitude, std::string_view latitude);

// A record from its bytes; a record the file holds only in part reads with
// its missing bytes as blanks.
CityRecord CityRecordFrom(std::string_view bytes);
std::string CityRecordBytes(const CityRecord& r);

// The editor's record count: the file length over 52, rounded to the
// nearest whole number (halves to even), as a 16-bit number.
std::int16_t CityRecordCount(std::uintmax_t fileBytes);

// Record n (from 1) of a file's bytes, or nothing when the bytes end before it.
std::optional<CityRecord> CityRecordAt(std::string_view fileBytes, std::int64_t n);

// city.dat in dir, created empty when there is none. Throws RuntimeError
// when it can be neither found nor created.
std::filesystem::path OpenCityFile(const std::filesystem::path& dir);

// The editors' lock on city.dat in dir, held over each add, edit or delete
// from the read to the rename, so no editor's change is lost to another's.
// Searches never take it. While another editor holds it, waitABit() is
// called and the lock tried again. Throws RuntimeError when the lock file
// can be neither opened nor made.
platform::FileLock LockCityFile(const std::filesystem::path& dir, const std::function<void()>& waitABit);

// The changes below each rewrite city.dat whole, with the editors' lock
// held: the new contents go to a fresh city.$$$ (emptied first, whatever an
// interrupted change left in it), which is flushed to disk, given city.dat's
// permissions and renamed over city.dat in one step. A reader on another node sees the old file or the
// new one, never a mix; a crash leaves one whole city.dat. Each returns false
// (errnoOut set) when the copy cannot be written or renamed; city.dat is
// then as it was. beforeReplace, for tests, runs when the copy is on disk
// and city.dat not yet replaced; write, for tests, writes the copy.

// Adds r after the last record (a last record held only in part is made
// whole with blanks first).
bool AddCityRecord(const std::filesystem::path& dir, const CityRecord& r, int* errnoOut = nullptr,
                   const platform::WriteStep& write = {});

// Writes r over record n, if record n still reads as shown (another editor
// may have deleted or changed it since); *changed tells which.
bool ReplaceCityRecord(const std::filesystem::path& dir, std::int64_t n, const CityRecord& shown, const CityRecord& r,
                       bool* changed, int* errnoOut = nullptr);

// Takes record n (from 1) out: the records before and after it stay, in
// order. A number that matches no record rewrites the file unchanged.
// Nothing is done when the file has no records.
bool DeleteCityRecord(const std::filesystem::path& dir, std::int64_t n, int* errnoOut = nullptr,
                      const std::function<void()>& beforeReplace = {}, const platform::WriteStep& write = {});

}  // namespace galeview::app::cities
