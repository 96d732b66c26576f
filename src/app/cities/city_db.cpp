/*
 * Reads city.dat as a row of fixed-width text records and changes it by building the new contents
 * in memory and swapping the file whole. The add, replace and delete functions each pass a
 * callback to one shared routine, which reads the old bytes, asks the callback for new ones and
 * puts them in place. None of them takes the editors' lock: a caller gets it from LockCityFile
 * first and holds it until the change returns.
 */
#include "app/cities/city_db.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>

#include "base/numbers.h"
#include "base/runtime_error.h"
#include "base/text.h"
#include "platform/files.h"

namespace galeview::app::cities {

namespace fs = std::filesystem;

// Widths count bytes. With width 6, "-104.99" is cut to "-104.9" and "41.7" gains two blanks.
std::string FitField(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

CityRecord MakeCityRecord(std::string_view cityState, std::string_view longitude, std::string_view latitude) {
    return {FitField(base::Upper(cityState), kCityNameWidth), FitField(longitude, kCityCoordWidth), FitField(latitude, kCityCoordWidth)};
}

// Padding to 52 bytes first keeps the offsets 40 and 46 within the text. A 26-byte piece gives a
// name of 26 bytes and 14 blanks, and two blank co-ordinates.
CityRecord CityRecordFrom(std::string_view bytes) {
    const std::string whole = FitField(bytes, kCityRecordSize);
    const std::string_view w(whole);
    return {std::string(w.substr(0, kCityNameWidth)), std::string(w.substr(kCityNameWidth, kCityCoordWidth)),
            std::string(w.substr(kCityNameWidth + kCityCoordWidth, kCityCoordWidth))};
}

// Each field is fitted again, so a record filled in by hand with other lengths cannot shift the
// records after it.
std::string CityRecordBytes(const CityRecord& r) {
    return FitField(r.cityState, kCityNameWidth) + FitField(r.longitude, kCityCoordWidth) +
           FitField(r.latitude, kCityCoordWidth);
}

std::int16_t CityRecordCount(std::uintmax_t fileBytes) {
    return base::ToInt16Clamped(
        base::RoundHalfEven(static_cast<double>(fileBytes) / static_cast<double>(kCityRecordSize)));
}

std::optional<CityRecord> CityRecordAt(std::string_view fileBytes, std::int64_t n) {
    // Must come before the cast below, which would turn a negative n - 1 into a huge offset.
    if (n < 1) return std::nullopt;
    const auto start = static_cast<std::uint64_t>(n - 1) * kCityRecordSize;
    if (start >= fileBytes.size()) return std::nullopt;
    return CityRecordFrom(fileBytes.substr(static_cast<std::size_t>(start), kCityRecordSize));
}

fs::path OpenCityFile(const fs::path& dir) {
    const fs::path path = platform::PathFor(dir, kCityFile);
    int err = 0;
    // Appending an empty text creates the file and adds nothing to it.
    if (!platform::ResolveCaseInsensitive(dir, kCityFile) && !platform::AppendToFile(path, "", &err)) {
        throw base::RuntimeError{base::ErrorNumberForErrno(err), "city.dat: " + std::string(std::strerror(err))};
    }
    return path;
}

namespace {

// Reads city.dat in dir, lets change make the new contents from the old
// (nothing: leave the file be) and puts them in its place through city.$$$.
bool rewriteCityFile(const fs::path& dir, const std::function<std::optional<std::string>(const std::string&)>& change,
                     int* errnoOut, const std::function<void()>& beforeReplace, const platform::WriteStep& write) {
    const fs::path cityPath = OpenCityFile(dir);
    // One read gives one version of the file; with the lock held it stays so.
    const auto bytes = platform::ReadWholeFile(cityPath, kCityFileCap);
    if (!bytes) {
        // errno still belongs to the failed read here, so no other call may come between the two.
        if (errnoOut) *errnoOut = errno;
        return false;
    }
    const auto copy = change(*bytes);
    // Only nullopt means no change, and it counts as success. An empty string is real contents:
    // deleting the sole record writes an empty file.
    if (!copy) return true;
    // The copy is written whole under a new name and only then takes the
    // name city.$$$, so nothing an earlier change left there survives.
    const fs::path copyPath = platform::PathFor(dir, kCityCopyFile);
    const bool written = write ? platform::ReplaceFileAtomically(copyPath, *copy, errnoOut, write)
                               : platform::ReplaceFileAtomically(copyPath, *copy, errnoOut);
    if (!written) return false;
    // The copy takes city.dat's permissions with its name: a sysop who let
    // the other nodes' accounts write city.dat keeps that after a change.
    std::error_code ec;
    const auto perms = fs::status(cityPath, ec).permissions();
    if (!ec) fs::permissions(copyPath, perms, fs::perm_options::replace, ec);
    // Catches a failure of either call above, since permissions is skipped once status has set ec.
    if (ec) {
        // The error is saved first because remove overwrites ec.
        if (errnoOut) *errnoOut = ec.value();
        fs::remove(copyPath, ec);
        return false;
    }
    if (beforeReplace) beforeReplace();
    fs::rename(copyPath, cityPath, ec);
    if (ec) {
        if (errnoOut) *errnoOut = ec.value();
        fs::remove(copyPath, ec);
        return false;
    }
    return true;
}

}  // namespace

platform::FileLock LockCityFile(const fs::path& dir, const std::function<void()>& waitABit) {
    platform::FileLock lock;
    for (;;) {
        int err = 0;
        switch (lock.tryTake(platform::PathFor(dir, kCityLockFile), &err)) {
            case platform::FileLock::Result::kTaken:
                return lock;
            case platform::FileLock::Result::kBusy:
                // The tries have no limit, so waitABit does the pausing and must not be empty. The
                // break leaves only the switch, and the loop tries again.
                waitABit();
                break;
            case platform::FileLock::Result::kFailed:
                throw base::RuntimeError{base::ErrorNumberForErrno(err),
                                             "city.lck: " + std::string(std::strerror(err))};
        }
    }
}

bool AddCityRecord(const fs::path& dir, const CityRecord& r, int* errnoOut, const platform::WriteStep& write) {
    return rewriteCityFile(
        dir,
        [&](const std::string& bytes) -> std::optional<std::string> {
            // A counted record has at least 26 of its bytes in the file, so CityRecordAt finds
            // every k up to count. From 78 bytes the loop builds 104, and r then starts on a
            // record boundary.
            const std::int16_t count = CityRecordCount(bytes.size());
            std::string copy;
            for (std::int64_t k = 1; k <= count; ++k)
                copy += CityRecordBytes(CityRecordAt(bytes, k).value_or(CityRecordFrom("")));
            return copy + CityRecordBytes(r);
        },
        errnoOut, {}, write);
}

bool ReplaceCityRecord(const fs::path& dir, std::int64_t n, const CityRecord& shown, const CityRecord& r, bool* changed,
                       int* errnoOut) {
    *changed = false;
    return rewriteCityFile(
        dir,
        [&](const std::string& bytes) -> std::optional<std::string> {
            const auto now = n <= CityRecordCount(bytes.size()) ? CityRecordAt(bytes, n) : std::nullopt;
            // An empty now differs from any record, so a number below 1 or past the count also
            // ends here, before n - 1 is used as an offset.
            if (now != shown) {
                *changed = true;
                // The function still returns true in this case, so callers have to look at
                // *changed to learn that nothing was written.
                return std::nullopt;
            }
            // Every other byte of the file stays as it was.
            std::string copy = bytes;
            const auto at = static_cast<std::size_t>(n - 1) * kCityRecordSize;
            // Fills up a last record held in part: for n = 2 in 78 bytes, at is 52 and the copy
            // grows to 104.
            if (copy.size() < at + kCityRecordSize) copy.resize(at + kCityRecordSize, ' ');
            copy.replace(at, kCityRecordSize, CityRecordBytes(r));
            return copy;
        },
        errnoOut, {}, {});
}

bool DeleteCityRecord(const fs::path& dir, std::int64_t n, int* errnoOut, const std::function<void()>& beforeReplace,
                      const platform::WriteStep& write) {
    return rewriteCityFile(
        dir,
        [&](const std::string& bytes) -> std::optional<std::string> {
            const std::int16_t count = CityRecordCount(bytes.size());
            // A file of 26 bytes or fewer counts as no records and is left as it is.
            if (count <= 0) return std::nullopt;
            std::string copy;
            for (std::int64_t k = 1; k <= count; ++k) {
                if (k == n) continue;
                copy += CityRecordBytes(CityRecordAt(bytes, k).value_or(CityRecordFrom("")));
            }
            return copy;
        },
        errnoOut, beforeReplace, write);
}

}  // namespace galeview::app::cities
