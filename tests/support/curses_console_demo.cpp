// A small program for the sysop-terminal test: shows a known screen through
// CursesConsole and logs every key it reads, in hex, one key a line.
//
//   curses_console_demo LOG [TTY]
//
// With TTY the terminal is opened by path, otherwise it is stdin/stdout.
// "s" hands the terminal back as for a shell (prints SHELL and waits for a
// line on stdin), "q" quits. "bye" ends the log once the terminal is restored.
#include <poll.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/posix/curses_console.h"
#include "screen/text_screen.h"

using galeview::screen::Cell;
using galeview::platform::CursesConsole;
using galeview::screen::TextScreen;

namespace {

void Put(TextScreen& s, int row, int col, const std::string& text, std::uint8_t attr) {
    for (unsigned char ch : text) s.setCell(row, col++, Cell{ch, attr});
}

// A double-line frame (code page 437 box pieces) with text inside, colours
// of both brightnesses, a blinking word and the corners of the screen.
void Draw(TextScreen& s) {
    Put(s, 1, 1, "Galeview console demo", 0x1F);  // white on blue
    const std::uint8_t frame = 0x0E;                // yellow on black
    Put(s, 3, 5, "\xc9" + std::string(34, '\xcd') + "\xbb", frame);
    for (int row = 4; row <= 6; ++row) {
        Put(s, row, 5, "\xba", frame);
        Put(s, row, 40, "\xba", frame);
    }
    Put(s, 7, 5, "\xc8" + std::string(34, '\xcd') + "\xbc", frame);
    Put(s, 5, 7, "Caf\x82", 0x0A);    // light green, with a CP437 letter
    Put(s, 5, 20, "STORM", 0x8C);     // blinking light red
    Put(s, 5, 30, "low", 0x42);       // green on red
    Put(s, 24, 1, std::string(80, ' '), 0x70);
    Put(s, 24, 1, "Status row", 0x70);  // black on grey
    Put(s, 25, 80, "Z", 0x07);
    s.setCursor(10, 1);
}

std::string Hex(const std::string& key) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char ch : key) {
        if (!out.empty()) out += ' ';
        out += digits[ch >> 4];
        out += digits[ch & 15];
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* log = std::fopen(argv[1], "w");
    if (!log) return 2;
    {
        auto console = argc > 2 ? std::make_unique<CursesConsole>(argv[2]) : std::make_unique<CursesConsole>(stdin, stdout);
        TextScreen screen;
        Draw(screen);
        console->present(screen);
        std::fputs("ready\n", log);
        std::fflush(log);
        for (bool done = false; !done;) {
            pollfd p{console->pollFd(), POLLIN, 0};
            ::poll(&p, 1, -1);
            for (std::string key; !done && !(key = console->readKey()).empty();) {
                std::fprintf(log, "%s\n", Hex(key).c_str());
                std::fflush(log);
                Put(screen, 10, 1, "Key: " + Hex(key) + "     ", 0x07);
                console->present(screen);
                if (key == "s") {
                    console->suspend();
                    std::fputs("SHELL\n", stdout);
                    std::fflush(stdout);
                    std::fputs("suspended\n", log);
                    std::fflush(log);
                    char line[64];
                    if (!std::fgets(line, sizeof line, stdin)) return 3;
                    console->resume();
                    std::fputs("resumed\n", log);
                    std::fflush(log);
                }
                done = key == "q";
            }
        }
    }
    std::fputs("bye\n", log);
    std::fclose(log);
    return 0;
}
