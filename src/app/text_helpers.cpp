#include "app/text_helpers.h"

#include "doorkit/file_display.h"
#include "doorkit/input.h"
#include "doorkit/markup.h"
#include "doorkit/output.h"

namespace galeview::app {

void ShowMsg(Gale& g, int n) {
    doorkit::PrintMarkup(g.door, g.MsgText, {.fg = n, .bg = 0, .newline = g.MsgBreak == 0 ? 0 : 1});
    g.MsgBreak = 1;
}

void AskAnswer(Gale& g) {
    doorkit::InputField(g.door, {.maxLen = 0, .timeout = 180, .echoFg = 0, .echoBg = 4, .autoReturn = 0, .echo = 1});
}

void CityScreen(Gale& g) {
    doorkit::ClearScreen(g.door);
    doorkit::ShowFilePaged(g.door, "cities.ans", 1, 1);
}

void SafetyScreen(Gale& g) {
    doorkit::ClearScreen(g.door);
    doorkit::ShowFile(g.door, "safety.ans", 1, 1);
}

void FrequencyScreen(Gale& g) {
    doorkit::ClearScreen(g.door);
    doorkit::ShowFile(g.door, g.door.session.AnsiOn == 0 ? "hurfreq.asc" : "hurfreq.ans", 1, 1);
}

}  // namespace galeview::app
