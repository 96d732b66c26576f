// city.dat records: any bytes as the file, searched for a word the caller
// types (the input before the first NUL; without one, the whole input),
// who then answers Y to every "more" and hangs up. Every record the count
// promises reads whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/cities/city_db.h"
#include "app/cities/city_search.h"
#include "app/gale.h"
#include "fuzz_util.h"

using namespace galeview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const auto [word, file] = fuzz::SplitAtNul(all);
    const std::int16_t count = app::cities::CityRecordCount(file.size());
    for (std::int64_t n = 1; n <= count; ++n) {
        const auto r = app::cities::CityRecordAt(file, n);
        fuzz::Check(r.has_value());
        fuzz::Check(app::cities::CityRecordBytes(*r).size() == app::cities::kCityRecordSize);
    }
    fuzz::Check(!app::cities::CityRecordAt(file, count + 1) || (count + 1) * 52 - 52 < static_cast<std::int64_t>(file.size()));

    fuzz::WriteScratchFile("city.dat", file);
    testing::FakePlatform fp;
    // The word as typed, up to the first line break; then Y for more.
    const std::string typed(word.substr(0, std::min<std::size_t>(word.find_first_of("\r\n"), 60)));
    fp.line.type(typed + "\r", 500);
    for (int i = 0; i < 6; ++i) fp.line.type("Y", 1500 + 1000 * i);
    fuzz::CallerPressesEnterThenHangsUp(fp, 3, 8000);
    app::Gale g{fp.door};
    fuzz::RunToEnd([&] { app::cities::SearchCity(g); });
    return 0;
}
