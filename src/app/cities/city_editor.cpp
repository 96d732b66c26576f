#include "app/cities/city_editor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "app/cities/city_db.h"
#include "base/numbers.h"
#include "base/runtime_error.h"
#include "base/text.h"
#include "platform/files.h"

namespace galeview::app::cities {

namespace fs = std::filesystem;

namespace {

fs::path DoorDir() {
    std::error_code ec;
    return fs::current_path(ec);
}

// The local screen as the editor uses it: text written through the screen's
// teletype in one colour, lines typed on the sysop's keyboard.
class LocalConsole {
public:
    explicit LocalConsole(doorkit::Door& d) : d_(d) {}

    void colour(int c) { d_.screen.setAttribute(static_cast<std::uint8_t>(c & 0x0F)); }
    void clear() {
        d_.screen.clear(1, 1, screen::kScreenRows, screen::kScreenCols, d_.screen.attribute());
        d_.screen.setCursor(1, 1);
    }
    // Writes text, then a line break unless told otherwise.
    void print(std::string_view text, bool lineBreak = true) {
        for (char c : text) d_.screen.teletype(static_cast<std::uint8_t>(c));
        if (lineBreak) {
            d_.screen.teletype('\r');
            d_.screen.teletype('\n');
        }
    }
    // A number with the sign place before it and a blank after.
    static std::string number(long long n) { return base::IntText(n) + " "; }

    // Prints the prompt and reads a line up to Enter; the cursor stays at
    // the end of the answer.
    std::string ask(std::string_view prompt) {
        print(prompt, false);
        std::string answer;
        for (;;) {
            const std::string key = d_.sys.console.readKey();
            if (key.empty()) {
                d_.waitForInput(std::chrono::seconds(1));
                continue;
            }
            if (key == "\r") return answer;
            if (key == "\b") {
                if (!answer.empty()) {
                    answer.pop_back();
                    print("\b \b", false);
                }
                continue;
            }
            const auto ch = static_cast<unsigned char>(key[0]);
            if (key.size() == 1 && ch >= 32 && ch != 127) {
                answer += key;
                print(key, false);
            }
            // Extended keys and other controls are not part of an answer.
        }
    }

    // The editors' lock on city.dat. While another editor has it, the
    // editor sleeps in short steps (a lock gives no descriptor to wait on),
    // and after a second says what it waits for.
    platform::FileLock lockCities() {
        const std::int64_t start = d_.sys.clock.monotonicMs();
        bool told = false;
        return LockCityFile(DoorDir(), [&] {
            if (!told && d_.sys.clock.monotonicMs() - start >= 1000) {
                print("Another editor is changing city.dat; waiting for it to finish...");
                told = true;
            }
            d_.sleep(kLockRetry);
        });
    }

private:
    static constexpr std::chrono::milliseconds kLockRetry{100};
    doorkit::Door& d_;
};


std::int16_t RecordCountOf(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : CityRecordCount(size);
}

[[noreturn]] void Fail(std::string_view what, int err) {
    throw base::RuntimeError{base::ErrorNumberForErrno(err), std::string(what) + ": " + std::strerror(err)};
}

CityRecord ReadCity(const fs::path& path, std::int64_t n) {
    const auto bytes = platform::ReadRecord(path, n - 1, kCityRecordSize, ' ');
    if (!bytes) Fail("city.dat", errno);
    return CityRecordFrom(*bytes);
}

void AddFlow(LocalConsole& con) {
    do {
        con.clear();
        con.colour(11);
        OpenCityFile(DoorDir());
        const std::string name = con.ask("City AND State : ");
        con.print("");
        const std::string longitude = con.ask("City Longitude: ");
        con.print("");
        const std::string latitude = con.ask("City Lattitude: ");
        {
            const auto lock = con.lockCities();
            int err = 0;
            if (!AddCityRecord(DoorDir(), MakeCityRecord(name, longitude, latitude), &err)) Fail("city.dat", err);
        }
        con.print("");
        const std::string again = con.ask("Enter Another [Y/N] ? ");
        con.print("");
        if (base::Upper(again) != "Y") return;
    } while (true);
}

void EditFlow(LocalConsole& con) {
    do {
        con.clear();
        con.colour(12);
        const double wanted = base::RoundHalfEven(base::ReadNumber(con.ask("Number of Record to Edit: ")));
        const fs::path path = OpenCityFile(DoorDir());
        const std::int16_t count = RecordCountOf(path);
        if (!(wanted >= 1 && wanted <= count)) {
            con.print("INVALID RANGE!");
            return;
        }
        const auto n = static_cast<std::int64_t>(wanted);
        const CityRecord old = ReadCity(path, n);
        con.print(old.cityState);
        con.print(old.longitude);
        con.print(old.latitude);
        con.print("Editing Record Number " + LocalConsole::number(n));
        con.print("");
        const std::string name = con.ask("City Name : ");
        con.print("");
        const std::string longitude = con.ask("City Longitude: ");
        con.print("");
        con.print("City Lattitude: ");
        const std::string latitude = con.ask("");
        bool changed = false;
        {
            const auto lock = con.lockCities();
            int err = 0;
            if (!ReplaceCityRecord(DoorDir(), n, old, MakeCityRecord(name, longitude, latitude), &changed, &err))
                Fail("city.dat", err);
        }
        con.print("");
        if (changed) {
            // Another editor deleted or changed the record meanwhile: writing
            // now would put this city over a different one.
            con.print("Record " + LocalConsole::number(n) + "was changed by another editor; not saved.");
        } else {
            con.print("Saving....");
        }
        if (base::Upper(con.ask("Edit Another [Y/N] ? ")) != "Y") return;
    } while (true);
}

void ListFlow(LocalConsole& con) {
    con.clear();
    con.print("Listing all bulletins...");
    const fs::path path = OpenCityFile(DoorDir());
    const std::int16_t count = RecordCountOf(path);
    for (std::int64_t n = 1; n <= count; ++n) {
        const CityRecord r = ReadCity(path, n);
        con.colour(14);
        con.print("Record Number : " + LocalConsole::number(n));
        con.print("City          : " + r.cityState);
        con.print("Longitude     : " + r.longitude);
        con.print("Lattitude     : " + r.latitude);
        con.ask("Press Enter to continue...");
    }
}

void DeleteFlow(LocalConsole& con) {
    con.clear();
    con.colour(9);
    // The record number rounded down; far beyond any file, it matches nothing.
    const double n = std::floor(base::ReadNumber(con.ask("Number of Record to Delete: ")));
    const auto number = static_cast<std::int64_t>(std::isfinite(n) ? std::clamp(n, -1e15, 1e15) : 0);
    const fs::path dir = DoorDir();
    if (RecordCountOf(OpenCityFile(dir)) <= 0) return;
    con.print("Deleting record number " + LocalConsole::number(number));
    const auto lock = con.lockCities();
    int err = 0;
    if (!DeleteCityRecord(dir, number, &err)) Fail("city.dat not replaced", err);
    con.print("Done");
}

}  // namespace

void RunCityEditor(doorkit::Door& d) {
    // No status line in this mode: the whole screen is the editor's.
    d.screen.setWindow(1, screen::kScreenRows);
    d.screen.setCursorVisible(true);
    LocalConsole con(d);
    for (;;) {
        con.colour(3);
        con.clear();
        for (const char* line : {"[1] Add New City/State And Co-Ordinates", "[2] Edit a Record", "[3] List Records",
                                 "[4] Delete a Record", "[5] Quit"})
            con.print(line);
        con.print("");
        const std::string choice = base::Trim(con.ask("? "));
        if (choice == "5") throw doorkit::SessionEnd{0};
        try {
            if (choice == "2") EditFlow(con);
            else if (choice == "3") ListFlow(con);
            else if (choice == "4") DeleteFlow(con);
            else AddFlow(con);
        } catch (const base::RuntimeError& e) {
            // city.dat is as it was before the step that failed; say so
            // before the menu clears the screen.
            con.print("");
            con.print("Error " + std::to_string(e.number) + ": " + e.detail);
            con.ask("Press Enter to continue...");
        }
    }
}

}  // namespace galeview::app::cities
