#include "app/cities/city_search.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "app/cities/city_db.h"
#include "app/text_helpers.h"
#include "base/numbers.h"
#include "base/runtime_error.h"
#include "base/text.h"
#include "doorkit/file_display.h"
#include "doorkit/input.h"
#include "doorkit/output.h"
#include "platform/files.h"

namespace galeview::app::cities {

namespace {

// The records of city.dat in order, read a block at a time rather than the
// whole file at once.
class CityReader {
public:
    static constexpr std::size_t kRecordsPerBlock = 64;

    explicit CityReader(const std::filesystem::path& path)
        : path_(path), file_(path, kCityFileCap), block_(kRecordsPerBlock * kCityRecordSize, '\0') {
        if (!file_.isOpen()) fail();
    }

    // The next record, or nothing after the last one. A record the file
    // holds only in part comes with its missing bytes as blanks.
    std::optional<CityRecord> next() {
        if (at_ >= filled_) {
            const long got = file_.read(block_.data(), block_.size());
            if (got < 0) fail();
            filled_ = static_cast<std::size_t>(got);
            at_ = 0;
            if (filled_ == 0) return std::nullopt;
        }
        const auto record = CityRecordAt(std::string_view(block_).substr(at_, filled_ - at_), 1);
        at_ += kCityRecordSize;
        return record;
    }

private:
    // city.dat cannot be read, or is no file to read (a FIFO, a device, one
    // longer than any city list): a run-time error for the sysop to mend.
    [[noreturn]] void fail() const {
        throw base::RuntimeError{base::ErrorNumberForErrno(file_.error()),
                                     "city.dat " + platform::ReadFailureText(path_, file_.error(), kCityFileCap)};
    }

    std::filesystem::path path_;
    platform::FileReader file_;
    std::string block_;
    std::size_t filled_ = 0;  // bytes of block_ the last read filled
    std::size_t at_ = 0;      // where the next record starts in block_
};


// The search word and the More answer: a blank prompt in 0 on 0 at the
// cursor, the answer echoed in 8 on 4, three minutes to answer.
void Ask(Gale& g, int maxLen) {
    doorkit::InputField(g.door, {.maxLen = maxLen,
                                 .timeout = 180,
                                 .echoFg = 8,
                                 .echoBg = 4,
                                 .autoReturn = maxLen > 0 ? 1 : 0,
                                 .prompt = " ",
                                 .promptFg = 0,
                                 .promptBg = 0,
                                 .echo = 1});
}

void ShowRecord(Gale& g, const CityRecord& r) {
    g.MsgText = "^ City And State^ }:} " + r.cityState;
    ShowMsg(g, 11);
    g.MsgText = "^ Longitude^      }:} " + r.longitude;
    ShowMsg(g, 11);
    g.MsgText = "^ Lattitude^      }:} " + r.latitude;
    ShowMsg(g, 11);
    doorkit::NewLines(g.door, 1);
}

}  // namespace

std::string CityKey(std::string_view name) {
    std::string key;
    bool blank = false;
    for (char c : base::Upper(name)) {
        if (c == ' ' || c == ',' || c == '\t') {
            blank = !key.empty();
            continue;
        }
        if (blank) key += ' ';
        blank = false;
        key += c;
    }
    return key;
}

std::optional<CityRecord> CityOfCaller(const std::filesystem::path& dir, std::string_view city) {
    const std::string wanted = CityKey(city);
    if (wanted.empty()) return std::nullopt;
    std::error_code ec;
    const auto path = platform::ResolveCaseInsensitive(dir, kCityFile);
    if (!path || !std::filesystem::is_regular_file(*path, ec)) return std::nullopt;
    try {
        CityReader records(*path);
        while (const auto r = records.next()) {
            if (CityKey(r->cityState) != wanted) continue;
            const double lon = base::ReadNumber(r->longitude), lat = base::ReadNumber(r->latitude);
            if (lon < 30 || lon > 100 || lat < 20 || lat > 40) return std::nullopt;
            return r;
        }
    } catch (const base::RuntimeError&) {
        // A city.dat that cannot be read offers nothing; the search says why.
    }
    return std::nullopt;
}

bool CityNameMatches(std::string_view cityStateField, std::string_view upperWord) {
    return base::Upper(cityStateField).find(upperWord) != std::string::npos;
}

void SearchCity(Gale& g) {
    auto& d = g.door;
    doorkit::ClearScreen(d);
    g.MsgText = kCitySearchPrompt;
    g.MsgBreak = 0;
    ShowMsg(g, 3);
    Ask(g, 0);
    doorkit::NewLines(d, 1);
    if (d.in.LastKey.empty() || d.in.LastKey == " ") return;
    const std::string word = base::Upper(d.in.LastKey);

    std::error_code ec;
    const auto path = OpenCityFile(std::filesystem::current_path(ec));
    // The file is opened once, so the search sees one version of it even
    // while the sysop's editor replaces it (the editor puts a new file in
    // its place; the open one stays readable as it was).
    CityReader records(path);
    // The screen is cleared after each record, so that every match after the
    // first record stands on a fresh screen and the closing pause on an empty
    // one; but a screen that is already clear is not cleared again, or a word
    // that matches nothing would send a clear for every record of the file.
    bool written = true;  // the search prompt is on the screen
    while (const auto record = records.next()) {
        if (CityNameMatches(record->cityState, word)) {
            ShowRecord(g, *record);
            g.MsgText = kCityMorePrompt;
            g.MsgBreak = 0;
            ShowMsg(g, 3);
            Ask(g, 1);
            if (base::Upper(d.in.LastKey) == "N") return;
            written = true;
        }
        if (written) doorkit::ClearScreen(d);
        written = false;
    }
    doorkit::PressEnter(d);
}

}  // namespace galeview::app::cities
