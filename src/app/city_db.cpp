#include "app/city_db.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace galeview::app {

namespace fs = std::filesystem;

std::string FitField(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

CityRecord MakeCityRecord(std::string_view cityState, std::string_view longitude, std::string_view latitude) {
    return {FitField(platform::Upper(cityState), kCityNameWidth), FitField(longitude, kCityCoordWidth), FitField(latitude, kCityCoordWidth)};
}

CityRecord CityRecordFrom(std::string_view bytes) {
    const std::string whole = FitField(bytes, kCityRecordSize);
    const std::string_view w(whole);
    return {std::string(w.substr(0, kCityNameWidth)), std::string(w.substr(kCityNameWidth, kCityCoordWidth)),
            std::string(w.substr(kCityNameWidth + kCityCoordWidth, kCityCoordWidth))};
}

std::string CityRecordBytes(const CityRecord& r) {
    return FitField(r.cityState, kCityNameWidth) + FitField(r.longitude, kCityCoordWidth) +
           FitField(r.latitude, kCityCoordWidth);
}

std::int16_t CityRecordCount(std::uintmax_t fileBytes) {
    return platform::ToInt16Clamped(
        platform::RoundHalfEven(static_cast<double>(fileBytes) / static_cast<double>(kCityRecordSize)));
}

std::optional<CityRecord> CityRecordAt(std::string_view fileBytes, std::int64_t n) {
    if (n < 1) return std::nullopt;
    const auto start = static_cast<std::uint64_t>(n - 1) * kCityRecordSize;
    if (start >= fileBytes.size()) return std::nullopt;
    return CityRecordFrom(fileBytes.substr(start, kCityRecordSize));
}

fs::path OpenCityFile(const fs::path& dir) {
    const fs::path path = platform::PathFor(dir, kCityFile);
    int err = 0;
    if (!platform::ResolveCaseInsensitive(dir, kCityFile) && !platform::AppendToFile(path, "", &err)) {
        throw platform::RuntimeError{platform::ErrorNumberForErrno(err), "city.dat: " + std::string(std::strerror(err))};
    }
    return path;
}

bool DeleteCityRecord(const fs::path& dir, std::int64_t n, int* errnoOut, const std::function<void()>& beforeReplace) {
    const fs::path cityPath = OpenCityFile(dir);
    // One read gives one version of the file, whatever another node does meanwhile.
    const auto bytes = platform::ReadWholeFile(cityPath);
    if (!bytes) {
        if (errnoOut) *errnoOut = errno;
        return false;
    }
    const std::int16_t count = CityRecordCount(bytes->size());
    if (count <= 0) return true;
    std::string copy;
    for (std::int64_t k = 1; k <= count; ++k) {
        if (k == n) continue;
        copy += CityRecordBytes(CityRecordAt(*bytes, k).value_or(CityRecordFrom("")));
    }
    // The copy is written whole under a new name and only then takes the
    // name city.$$$, so nothing an earlier deletion left there survives.
    const fs::path copyPath = platform::PathFor(dir, kCityCopyFile);
    if (!platform::ReplaceFileAtomically(copyPath, copy, errnoOut)) return false;
    if (beforeReplace) beforeReplace();
    std::error_code ec;
    fs::rename(copyPath, cityPath, ec);
    if (ec) {
        if (errnoOut) *errnoOut = ec.value();
        fs::remove(copyPath, ec);
        return false;
    }
    return true;
}

}  // namespace galeview::app
