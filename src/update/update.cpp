#include "update/update.h"

#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <system_error>

#include "app/storms/storm_viewer.h"
#include "app/sysop_cfg.h"
#include "base/text.h"
#include "platform/files.h"
#include "update/listing.h"
#include "update/live_storms.h"

namespace galeview::update {
namespace fs = std::filesystem;
namespace {

struct Failure {
    UpdateStatus status;
    std::string message;
    bool filesKept = true;  // the door's files are as they were before the run
};

int YearOf(std::int64_t t) {
    // The year of a time, found from the calendar arithmetic of UtcSeconds.
    int y = 1970 + static_cast<int>(t / 31556952);
    while (UtcSeconds(y, 1, 1, 0) > t) --y;
    while (UtcSeconds(y + 1, 1, 1, 0) <= t) ++y;
    return y;
}

// The update never goes through a symbolic link in the door directory: one
// planted there (as a storm file, the menu, sysop.cfg, the log, the lock
// or the cache) would have it read or write a file elsewhere. Such a link
// is refused with this failure, and nothing is written through it.
constexpr auto kNoLinks = platform::Links::kRefuse;

Failure Refused(const fs::path& path, int err, std::string_view doing) {
    return {kDoorDirUnwritable,
            "cannot " + std::string(doing) + " " + path.string() + ": " + platform::ReadFailureText(path, err) +
                (err == ELOOP ? " (the update reads and writes no file through a link)" : "")};
}

// A listing must be a page of links; a page without any is not one.
std::vector<ListedDeck> ReadListing(Feed& feed, const std::string& url, std::string_view prefix) {
    Fetched f = feed.get(url, -1);
    if (f.result != Fetched::Result::Ok) throw Failure{kFeedUnreachable, f.error};
    if (f.body.size() > kMaxListingBytes) throw Failure{kFeedUnreadable, url + ": the listing is too large"};
    if (base::Lower(std::string_view(f.body).substr(0, 65536)).find("href=") == std::string::npos) {
        throw Failure{kFeedUnreadable, url + ": not a directory listing"};
    }
    return ListedDecks(f.body, prefix);
}

// Fetches a deck, from the cache when the server says it has not changed
// since the cached copy (whose time is the server's Last-Modified).
class DeckSource {
public:
    DeckSource(Feed& feed, fs::path cache) : feed_(feed), cache_(std::move(cache)) {
        std::error_code ec;
        if (fs::is_symlink(cache_, ec)) throw Refused(cache_, ELOOP, "keep decks in");
        fs::create_directory(cache_, ec);
        useCache_ = fs::is_directory(fs::symlink_status(cache_, ec));
    }

    std::string text(const std::string& url, const ListedDeck& deck) {
        const fs::path cached = cache_ / deck.name;
        used_.insert(deck.name);
        std::int64_t since = -1;
        // A cached deck's modification time is the feed's Last-Modified.
        const std::int64_t cachedTime = useCache_ ? platform::ModifiedSeconds(cached).value_or(0) : 0;
        if (cachedTime > 0) since = cachedTime;
        Fetched f = feed_.get(url, since);
        std::string raw;
        if (f.result == Fetched::Result::NotModified) {
            auto kept = platform::ReadWholeFile(cached, kMaxDeckBytes, kNoLinks);
            if (!kept) f = feed_.get(url, -1);
            else raw = std::move(*kept);
        }
        if (f.result == Fetched::Result::Failed) throw Failure{kFeedUnreachable, f.error};
        if (f.result == Fetched::Result::Ok) {
            raw = std::move(f.body);
            if (useCache_ && platform::ReplaceFileAtomically(cached, raw, nullptr, kNoLinks)) {
                platform::SetModifiedSeconds(cached, f.lastModified > 0 ? f.lastModified : 0);
            }
        }
        if (!deck.gzip) return raw;
        std::string out, why;
        if (!Gunzip(raw, kMaxDeckBytes, out, why)) throw Failure{kFeedUnreadable, url + ": " + why};
        return out;
    }

    // Forgets cached decks the feed no longer lists.
    void prune() {
        if (!useCache_) return;
        std::error_code ec;
        for (fs::directory_iterator it(cache_, ec), end; !ec && it != end; it.increment(ec)) {
            if (!used_.count(it->path().filename().string())) fs::remove(it->path(), ec);
        }
    }

private:
    Feed& feed_;
    fs::path cache_;
    bool useCache_ = false;
    std::set<std::string> used_;
};

std::vector<DeckLine> ReadDeck(DeckSource& source, const std::string& url, const ListedDeck& deck) {
    DeckResult r = ParseDeck(source.text(url, deck));
    if (!r.ok()) throw Failure{kFeedUnreadable, url + ": " + r.error};
    for (const DeckLine& l : r.lines) {
        if (l.basin != "AL" || l.number != deck.number) {
            throw Failure{kFeedUnreadable, url + ": holds another storm than its name says"};
        }
    }
    return r.lines;
}

// The door directory's lock, held while the files are written: two updates
// at once take turns.
platform::FileLock LockDoorDir(const fs::path& dir) {
    platform::FileLock lock;
    int err = 0;
    if (lock.take(dir / kLockFile, &err, kNoLinks) != platform::FileLock::Result::kTaken)
        throw Refused(dir / kLockFile, err, "lock");
    return lock;
}

// A file of the door directory the update replaces: none yet, or a plain
// file. A link, a FIFO, a device or a folder in its place fails the run.
void CheckReplaceable(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (ec || !fs::exists(st) || fs::is_regular_file(st)) return;
    throw Refused(path, fs::is_symlink(st) ? ELOOP : fs::is_directory(st) ? EISDIR : base::kNotRegularFile,
                  "write");
}

// The door's files one run writes, all of them or none: each is first
// written whole beside its old self (".NAME.new", flushed to disk), and
// only once every one is there are they renamed over the old ones, so a
// file that cannot be replaced fails the run before any file is. Files put
// aside and not renamed are removed.
class DoorFiles {
public:
    explicit DoorFiles(fs::path dir) : dir_(std::move(dir)) {}
    ~DoorFiles() {
        std::error_code ec;
        for (const File& f : files_)
            if (!f.renamed) fs::remove(f.aside, ec);
    }
    DoorFiles(const DoorFiles&) = delete;
    DoorFiles& operator=(const DoorFiles&) = delete;

    void add(std::string_view name, std::string_view bytes) {
        const fs::path path = platform::PathFor(dir_, name);
        CheckReplaceable(path);
        File f{path, dir_ / ("." + path.filename().string() + ".new"), false};
        int err = 0;
        if (!platform::ReplaceFileAtomically(f.aside, bytes, &err, kNoLinks)) throw Refused(f.aside, err, "write");
        files_.push_back(f);
        // The new file takes the old one's permissions.
        std::error_code ec;
        const fs::file_status old = fs::status(path, ec);
        if (!ec && fs::is_regular_file(old)) fs::permissions(f.aside, old.permissions(), ec);
    }

    void commit() {
        for (const File& f : files_) CheckReplaceable(f.target);
        for (File& f : files_) {
            std::error_code ec;
            fs::rename(f.aside, f.target, ec);
            if (ec) {
                throw Failure{kDoorDirUnwritable,
                              "cannot write " + f.target.string() + ": " + ec.message() +
                                  (f.target == files_.front().target ? "; the door's files were left as they were"
                                                                     : "; the files before it in this run were replaced"),
                              false};
            }
            f.renamed = true;
        }
    }

private:
    struct File {
        fs::path target, aside;
        bool renamed;
    };
    fs::path dir_;
    std::vector<File> files_;
};

// A file of the door directory the update reads before it writes it again:
// nothing when there is none; a link, a FIFO or a device is refused.
std::optional<std::string> ReadOwnFile(const fs::path& dir, std::string_view name) {
    const fs::path path = platform::PathFor(dir, name);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
    auto bytes = platform::ReadWholeFile(path, platform::kReadCapDefault, kNoLinks);
    if (!bytes) throw Refused(path, errno, "read");
    return bytes;
}

// "AL14ACT.DAT" in any letter case.
bool IsActiveStormFile(std::string_view name) {
    if (name.size() != 11) return false;
    const std::string u = base::Upper(name);
    return u.substr(0, 2) == "AL" && u[2] >= '0' && u[2] <= '9' && u[3] >= '0' && u[3] <= '9' &&
           u.substr(4) == "ACT.DAT";
}

// Whether last season's decks are to be read as well as this season's. A
// storm keeps the season it was numbered in, and its decks that season's
// name, when it lives on past New Year; a storm that forms after New Year is
// numbered in the new season. So last season's decks matter for as long as
// one of its storms is active, and the last good run's LIVE.GVW tells
// whether one was: they are read when that file lists a storm of last
// season, and when it cannot tell, because it is missing or unreadable, or
// was written before this New Year (or after now, by a clock since set
// back). Once a run of this season has found none of last season's storms
// active, none can be later, and their decks are no longer fetched.
bool LastSeasonMayBeActive(const fs::path& dir, std::int64_t now, int season) {
    const auto last = app::storms::ReadLiveData(dir);
    if (!last || last->updated < UtcSeconds(season, 1, 1, 0) || last->updated > now) return true;
    for (const LiveStorm& s : last->storms) {
        if (s.year == season - 1) return true;
    }
    return false;
}

std::string Plural(std::size_t n, std::string_view one) {
    return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

}  // namespace

bool Gunzip(std::string_view in, std::size_t maxBytes, std::string& out, std::string& why) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK) {
        why = "cannot inflate";
        return false;
    }
    out.clear();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char buf[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buf, sizeof buf - z.avail_out);
        if (out.size() > maxBytes) {
            inflateEnd(&z);
            why = "inflates past " + std::to_string(maxBytes) + " bytes";
            return false;
        }
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // input ended before the stream did
    }
    const bool done = rc == Z_STREAM_END;
    inflateEnd(&z);
    if (!done) why = "the compressed file is damaged or cut off";
    return done;
}

UpdateOutcome RunUpdate(const UpdateRequest& request, Feed& feed) {
    const fs::path& dir = request.doorDir;
    try {
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) throw Failure{kDoorDirUnwritable, dir.string() + " is not a directory"};

        const int season = YearOf(request.now);
        std::set<int> seasons{season};
        if (LastSeasonMayBeActive(dir, request.now, season)) seasons.insert(season - 1);
        auto wanted = [&](const ListedDeck& d) { return seasons.count(d.year) && IsRealStormNumber(d.number); };

        const std::string btk = request.source + "btk/", aid = request.source + "aid_public/";
        std::vector<ListedDeck> best = ReadListing(feed, btk, "bal");
        std::vector<ListedDeck> aids = ReadListing(feed, aid, "aal");

        DeckSource source(feed, dir / kCacheDir);
        std::vector<LiveStorm> active;
        for (const ListedDeck& d : best) {
            if (!wanted(d)) continue;
            auto storm = StormFromBestTrack(d.number, d.year, ReadDeck(source, btk + d.name, d));
            if (!storm) throw Failure{kFeedUnreadable, btk + d.name + ": holds no track"};
            if (IsActive(*storm, request.now)) active.push_back(std::move(*storm));
        }
        for (LiveStorm& s : active) {
            for (const ListedDeck& a : aids) {
                if (a.number == s.number && a.year == s.year) AddOfficialForecast(s, ReadDeck(source, aid + a.name, a));
            }
        }

        // What a session would refuse is never written: the storms are
        // held to its bounds (the storm files and the menu show the same),
        // and the file must read back as it was meant.
        const std::string fitted = FitLiveBounds(active);
        const app::storms::LiveData live{request.now, request.staleAfter, request.removeAfter, active};
        const std::string liveText = app::storms::LiveDataText(live);
        if (app::storms::ParseLiveData(liveText) != live) {
            throw Failure{kFeedUnreadable, std::string(app::storms::kLiveDataFile) + " as written would not read back"};
        }

        std::vector<MenuEntry> entries;
        for (const LiveStorm& s : active) entries.push_back({&s, MakeStormFile(s, request.now)});
        const std::string block = MenuBlock(entries, request.now);

        std::optional<std::string> sysopCfg;
        if (request.setSysopStorm) sysopCfg = ReadOwnFile(dir, app::kSysopCfgFile);

        const platform::FileLock lock = LockDoorDir(dir);
        std::string message = Plural(active.size(), "active storm");
        for (const MenuEntry& e : entries) {
            message += (&e == &entries.front() ? ": " : ", ") + StormFileName(e.storm->number);
            if (e.file.observedPoints + e.file.forecastPoints == 0) message += " (off the map, no file)";
        }
        message += fitted;

        DoorFiles files(dir);
        std::set<std::string> written;
        for (const MenuEntry& e : entries) {
            if (e.file.observedPoints + e.file.forecastPoints == 0) continue;
            const std::string name = StormFileName(e.storm->number);
            files.add(name, e.file.text);
            written.insert(name);
        }
        files.add(app::storms::kLiveDataFile, liveText);
        const std::string menu = ReadOwnFile(dir, app::storms::kStormMenuFile).value_or("");
        files.add(app::storms::kStormMenuFile, ReplaceMenuBlock(menu, block));
        UpdateStatus status = kUpdated;
        if (request.setSysopStorm) {
            const auto sysop = sysopCfg ? SysopPositionOf(*sysopCfg) : std::nullopt;
            const LiveStorm* nearest = sysop ? NearestOnMap(active, *sysop) : nullptr;
            if (!sysop) {
                status = kSysopCfgUnusable;
                message += "; sysop.cfg not set: it is missing or its sysop position is out of range";
            } else if (!nearest) {
                message += "; sysop.cfg left as it was: no active storm on the map";
            } else {
                const Position& p = nearest->observed.back();
                files.add(app::kSysopCfgFile,
                          SetSysopStorm(*sysopCfg, -p.longitudeTenths / 10.0, p.latitudeTenths / 10.0));
                message += "; sysop.cfg shows " + StormFileName(nearest->number).substr(0, 4);
            }
        }
        files.commit();

        // Files of storms no longer active go once the menu no longer lists them.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (IsActiveStormFile(name) && !written.count(base::Upper(name))) fs::remove(it->path(), ec);
        }
        source.prune();
        return {status, message};
    } catch (const Failure& f) {
        return {f.status, f.message + (f.filesKept ? "; the door's files were left as they were" : "")};
    }
}

}  // namespace galeview::update
