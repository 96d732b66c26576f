#include "app/app.h"

#include <vector>

#include "app/cities/city_editor.h"
#include "app/gale.h"
#include "app/main_menu.h"
#include "app/text_helpers.h"
#include "base/numbers.h"
#include "doorkit/door_init.h"
#include "doorkit/error_trap.h"
#include "doorkit/file_display.h"
#include "doorkit/monitor_link.h"
#include "doorkit/output.h"
#include "doorkit/sysinfo.h"
#include "platform/files.h"
#include "platform/system_facts.h"

namespace galeview::app {

namespace {

// A number as the console prints it: the sign place, the digits, a blank.
std::string consoleNumber(int n) { return base::IntText(n) + " "; }

std::string versionText(platform::Version v) { return consoleNumber(v.major) + consoleNumber(v.minor); }

}  // namespace

std::vector<std::string> SystemReportLines() {
    static const char* const kCpuNames[] = {"", "8088", "80186", "80286", "80386 to 80486"};
    std::vector<std::string> lines;
    lines.push_back(" Dos Version : " + versionText(platform::GetDosVersion()));
    if (auto w = platform::GetWindowsVersion(); w.major > 0) lines.push_back(" Windows Detected: " + versionText(w));
    const int cpu = platform::GetCpuType();
    lines.push_back(std::string(" CPU : ") + (cpu >= 1 && cpu <= 4 ? kCpuNames[cpu] : ""));
    if (auto e = platform::GetEmsVersion(); e.major > 0) lines.push_back(" EMS Driver Detected : " + versionText(e));
    if (auto q = platform::GetDesqViewVersion(); q.major > 0) lines.push_back(" DesqView Detected : " + versionText(q));
    lines.push_back(platform::ShareLoaded() == 0 ? " Share.EXE NOT Active." : " Share.EXE Active.");
    return lines;
}

namespace {

void banner(Gale& g) {
    doorkit::ClearScreen(g.door);
    auto show = [&](int colour, const std::string& text) {
        g.MsgText = text;
        ShowMsg(g, colour);
    };
    show(8, std::string(77, '='));
    show(13, "    Galeview Hurricane Tracking Door - storms, maps and waves for your callers");
    show(13, "    Written by the Galeview developers - questions to your sysop");
    show(8, std::string(77, '='));
    doorkit::NewLines(g.door, 4);
    show(12, "                         DISCLAIMER -  PLEASE READ!");
    doorkit::NewLines(g.door, 1);
    for (const char* line : {
             "        This program is intended for ENTERTAINMENT PURPOSES ONLY.  There are",
             " no guarantees to the accuracy of prediction of this program; and the Author",
             " assumes NO responsibility as to damages that might occur due to inaccurate",
             " data given by Galeview.  If you live in an area that is Hurricane prone",
             " or if a Hurricane is in the area you should _always_ follow Hurricane safety",
             " rules and listen for frequent updates from T.V. , Radio and the National",
             " Weather Service.",
         })
        show(14, line);
    doorkit::PressEnter(g.door);
}

}  // namespace

std::optional<doorkit::StartupProblem> DoorDirectoryProblem(const std::filesystem::path& dir) {
    for (const char* f : kDataFiles)
        if (platform::ResolveCaseInsensitive(dir, f)) return std::nullopt;
    return doorkit::StartupProblem{
        53, doorkit::kExitUsage,
        "none of the door's " + std::to_string(std::size(kDataFiles)) + " data files is in " + dir.string() +
            ", the directory the door runs in: every screen would say \"File not found!\"",
        "start the door in its door directory: cd there in the start script, or set the BBS's start-up directory "
        "for the door (ENiGMA's cwd, Synchronet's Start-up Directory, the working folder of a Windows BBS's entry)"};
}

void AppErrorHandler(doorkit::Door& d, bool qemm, int number, int line) {
    if (!qemm) {
        for (const auto& l : SystemReportLines()) doorkit::AppendErrorLog(d, l);
    }
    doorkit::ErrorTrap(d, number, line);
}

void Run(doorkit::Door& door, const doorkit::CommandLine& cl) {
    door.session.DoorTitle = kDoorTitle;
    door.session.DoorVersion = kDoorVersion;
    door.IdleLimit = kIdleLimit;
    door.CommandLine = cl.upperLine;
    door.commandLineLocal = cl.local;

    door.screen.setWindow(1, 23);
    door.screen.clear(1, 1, screen::kScreenRows, screen::kScreenCols, 0x07);
    door.screen.setCursor(1, 1);
    if (cl.qemm) {
        doorkit::LocalLine(door, " QEMM used... bypassing advanced debug operations", 0x0F);
    } else {
        if (cl.editor) cities::RunCityEditor(door);
        doorkit::LocalLine(door, " Initializing System Set-Up For Debug Operations....", 0x0F);
        doorkit::LocalLine(door, "", 0x0F);
        for (const auto& line : SystemReportLines()) doorkit::LocalLine(door, line, 0x0B);
        // The pause lets the sysop read the report; with no sysop's terminal
        // nobody can, and the caller would only wait longer for the first byte.
        if (door.sys.console.interactive()) doorkit::DelaySeconds(door, 2);
    }
    const bool reportHeld = cl.qemm || door.sys.console.interactive();

    doorkit::DoorInit(door, cl, doorkit::ProcessEnvironment());
    std::error_code here;
    if (const auto problem = DoorDirectoryProblem(std::filesystem::current_path(here))) {
        doorkit::LocalLine(door, "The door's data files are not in this directory.", 0x07);
        doorkit::EndStartup(door, *problem);
    }
    // A sysop's terminal found only once the drop file named the line shows
    // the report now, for the same pause.
    if (!reportHeld && !cl.editor && door.sys.console.interactive()) doorkit::DelaySeconds(door, 2);
    doorkit::OfferToMonitors(door, cl.monitorDir);
    doorkit::FlushInput(door, 0);

    Gale g{door};
    doorkit::ClearScreen(door);
    g.MsgText = std::string(1, '\xfe');
    g.MsgBreak = 0;
    ShowMsg(g, 8);
    g.MsgText = "Detecting Graphics..";
    ShowMsg(g, 3);
    doorkit::DetectAnsi(door, cl.line.charset != line::Charset::Cp437);
    if (door.session.AnsiOn == -1) door.session.ColourOn = -1;

    try {
        doorkit::ClearScreen(door);
        if (door.session.AnsiOn == 0) {
            g.MsgText = "Sorry, but this door REQUIRES ansi graphics capability from your terminal.";
            ShowMsg(g, 5);
            g.MsgText = "Please call again when you've enabled ansi graphics capability.";
            ShowMsg(g, 5);
            ReturnToBbs(g);
        }
        doorkit::ShowFilePaged(door, "openg.ans", 0, 0);
        doorkit::PressEnter(door);
        banner(g);
        RunMainMenu(g);
    } catch (const base::RuntimeError& e) {
        // A data file that is no file to read: the sysop learns what it is.
        if (e.number == 75) door.diagnostic(e.detail);
        AppErrorHandler(door, cl.qemm, e.number, doorkit::kLineApplication);
    }
}

}  // namespace galeview::app
