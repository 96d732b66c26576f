#include "doorkit/file_display.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/text.h"
#include "doorkit/input.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"
#include "platform/files.h"

namespace galeview::doorkit {

namespace fs = std::filesystem;

namespace {

// The screen file that name denotes in the door's directory (the current
// directory), found without regard to letter case.
std::optional<fs::path> findFile(std::string_view name) {
    if (name.empty()) return std::nullopt;
    auto found = platform::ResolveCaseInsensitive(fs::path("."), name);
    std::error_code ec;
    if (!found || !fs::is_regular_file(*found, ec)) return std::nullopt;
    return found;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The lines of a DOS text file: each ends with CR LF (a lone CR or LF ends
// one as well), and the file ends at its first Ctrl-Z. nullopt when the file
// cannot be read.
std::optional<std::vector<std::string>> textLines(const fs::path& path) {
    auto read = platform::ReadWholeFile(path, kScreenFileCap);
    if (!read) return std::nullopt;
    std::string& all = *read;
    if (const auto eof = all.find('\x1a'); eof != std::string::npos) all.resize(eof);
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const char c = all[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(cur));
            cur.clear();
            if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(std::move(cur));
    return lines;
}

// A line that moves the cursor: the file must be shown as it is, in one block.
bool movesCursor(const Door& d, const std::string& line) {
    const std::string up = base::Upper(line);
    for (const char* s : {"[A", "[B", "[C", "[D", "[S"})
        if (up.find(d.con.EscChar + s) != std::string::npos) return true;
    return false;
}

void notFound(Door& d) {
    NewLines(d, 1);
    PrintMarkup(d, std::string_view{"File not found!"}, {.fg = 12, .bg = 0, .bell = 1, .newline = 1, .centre = 1});
    // The sysop's terminal shows the message for the length of the wait.
    d.sleep(std::chrono::seconds(2));
}

// The prompt of a pause on row 23 (ANSI) or after the text; the row is
// cleared again afterwards and the cursor put back.
struct PausePrompt {
    std::string_view ansi;  // with colour markup, centred on row 23
    std::string plain;      // led by blanks, markup off
    int plainNewline;
    bool clearRowFirst;     // ANSI: clear row 23 before the prompt
};

void pause(Door& d, const PausePrompt& p, const InputArgs& input) {
    const bool ansi = d.session.AnsiOn == -1;
    const int row = d.con.CursorRow;
    const int col = d.con.CursorCol;
    if (ansi) {
        if (p.clearRowFirst) ClearToEol(d, 23, 1, 0);
        PrintMarkup(d, p.ansi, {.fg = 12, .bg = 0, .row = 23, .centre = 1});
    } else {
        if (d.con.CursorRow < 23) NewLines(d, 1);
        PrintMarkup(d, std::string_view{p.plain}, {.fg = 15, .bg = 0, .newline = p.plainNewline, .markup = 0});
    }
    d.in.SkipNewLine = 1;
    InputField(d, input);
    if (ansi) {
        ClearToEol(d, 23, 1, 0);
        d.con.CursorRow = row;
        d.con.CursorCol = col;
    }
}

}  // namespace

void PressEnter(Door& d) {
    if (d.con.CursorRow == 23) NewLines(d, 1);
    pause(d, {" Press (%}ENTER}) to Continue ", std::string(27, ' ') + " Press (ENTER) to Continue ", 0, true},
          {.maxLen = 80, .echoFg = 0, .echoBg = 0, .autoReturn = 0, .promptFg = 11, .promptBg = 0, .echo = 0});
}

void ContinueOrExit(Door& d) {
    if (d.con.CursorRow == 23) NewLines(d, 1);
    else ClearToEol(d, 23, 1, 0);
    pause(d,
          {" Press (%}ENTER}) to Continue or (%}E}) to Exit ",
           std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit", 1, false},
          {.maxLen = 1, .echoFg = 10, .echoBg = 0, .autoReturn = 1, .promptFg = 11, .promptBg = 0, .echo = 0});
}

void ShowFile(Door& d, std::string_view name, int after, int clear) {
    const auto path = findFile(trimBlanks(name));
    const auto read = path ? textLines(*path) : std::nullopt;
    if (!read) {
        notFound(d);
        return;
    }
    const std::vector<std::string>& lines = *read;
    if (clear == 1) ClearScreen(d);
    else PrintMarkup(d, std::string_view{}, {.row = 1, .col = 1});

    const bool block = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return movesCursor(d, l); });
    if (block) {
        std::string all;
        for (const auto& l : lines) all += l;
        if (d.localOn()) d.writeLocal(d.screen.cursorRow(), d.screen.cursorCol(), all + "\r\n");
        d.sendRemote(all + '\0');
        // The kit's row stays on the text area however long the file is.
        d.con.CursorRow = std::clamp(static_cast<int>(lines.size()), 1, 23);
    } else {
        int counter = 1;
        for (const auto& l : lines) {
            if (d.localOn()) {
                d.screen.setAttribute(0x0F);
                d.writeLocal(d.con.CursorRow, 1, l + "\r\n");
            }
            d.sendRemote(l + '\0' + d.con.CrLf);
            d.con.CursorRow = std::min(d.con.CursorRow + 1, 23);
            d.con.CursorCol = 1;
            if (++counter == 22) {
                ContinueOrExit(d);
                if (d.in.LastKey == "E" || d.in.LastKey == "e") break;
                counter = 1;
                ClearScreen(d);
            }
        }
    }
    if (after == 1) PressEnter(d);
}

void ShowFilePaged(Door& d, std::string_view name, int after, int interrupt) {
    const auto path = findFile(trimBlanks(name));
    {
        std::optional<platform::FileReader> f;
        if (path) f.emplace(*path, kScreenFileCap);
        if (!f || !f->isOpen()) {
            notFound(d);
            return;
        }
        // An ANSI screen may use the whole local screen, the status rows included.
        d.screen.setWindow(1, screen::kScreenRows);
        char piece[kPieceSize];
        for (;;) {
            if (interrupt == 1 && d.remoteOn() && d.sys.line.charsWaiting()) {
                const auto b = static_cast<unsigned char>(d.sys.line.readChar());
                const auto k = d.in.CallerKeys.feed(b, d.sys.clock.monotonicMs());
                if (k && k->kind == CallerKey::kByte) {
                    const int c = std::toupper(k->ch);
                    if (c == 'Q' || c == 'X' || c == ' ') break;
                }
            }
            if (!d.sys.console.readKey().empty() && interrupt == 1) break;
            const long got = f->read(piece, kPieceSize);
            if (got <= 0) break;
            const std::string_view bytes(piece, static_cast<std::size_t>(got));
            if (d.localOn()) d.cons.write(bytes);
            d.sendRemote(bytes);
            if (static_cast<std::size_t>(got) < kPieceSize) break;  // the end of the file
        }
        d.screen.setWindow(1, 23);
    }  // the file is closed before the pause
    if (after == 1) PressEnter(d);
}

}  // namespace galeview::doorkit
