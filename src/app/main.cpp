// galeview: the hurricane-tracking door. Takes the command line apart, sets
// up the machine's services (clock, the caller's line, the sysop's terminal)
// and runs the door; every end of the session comes back here.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/check.h"
#include "doorkit/command_line.h"
#include "doorkit/door.h"
#include "doorkit/door_init.h"
#include "doorkit/error_trap.h"
#include "doorkit/exit_status.h"
#include "doorkit/monitor_link.h"
#include "doorkit/signal_end.h"
#include "line/chosen_line.h"
#include "platform/line_stack.h"
#include "platform/monitor_client.h"
#include "platform/system.h"
#include "platform/system_log.h"
#include "screen/chosen_console.h"
#include "screen/deferred_console.h"
#include "update/update.h"

using namespace galeview;

namespace {

// The caller's line the command line asks for, built when it is first
// opened, so that start-up can still choose another. A local session never has one.
std::unique_ptr<line::ChosenLine> makeLine(const doorkit::CommandLine& cl) {
    line::LineChoice choice = cl.line;
    if (cl.local || cl.editor) choice.kind = line::LineKind::None;
    return std::make_unique<line::ChosenLine>(choice, [cl](const line::LineChoice& c) {
        // The COM port the drop file names, on the device the sysop mapped it to.
        return platform::BuildLineStack(c, [cl](int port) { return doorkit::ComDevicePath(cl, port); });
    });
}

// The sysop's view on the terminal the door was started from, when the
// decision says so; otherwise the local screen lives in memory. A session's
// terminal is set up when the screen is first shown, after the caller's
// first bytes; the editor, which has nothing without it, sets it up at once.
std::unique_ptr<screen::SysopConsole> consoleFor(const doorkit::SysopTerminalDecision& decision, bool deferred) {
    if (!decision.use) return std::make_unique<screen::HeadlessConsole>();
    auto open = []() -> std::unique_ptr<screen::SysopConsole> {
        try {
            return platform::OpenSysopTerminal();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "galeview: the sysop's terminal cannot be used (%s); running without it\n", e.what());
        }
        return std::make_unique<screen::HeadlessConsole>();
    };
    if (deferred) return std::make_unique<screen::DeferredConsole>(open);
    return open();
}

// The sysop's console decided now, from the command line alone.
std::unique_ptr<screen::SysopConsole> makeConsole(const doorkit::CommandLine& cl, const line::Line& line) {
    using line::LineKind;
    const LineKind kind = doorkit::SysopTerminalLineKind(cl);
    return consoleFor(doorkit::DecideSysopTerminal(cl.sysopTerminal, kind, doorkit::StartingTerminal(),
                                                    kind == LineKind::Fd ? cl.line.fd : line.pollFd()),
                      !cl.editor);
}

// `galeview --update ...`: the live-storm update is a program of its own,
// galeview-update beside this one, so that its HTTP and TLS libraries never
// load into a caller's session. It gets the same arguments.
// When the system's loader refuses that program (a C library older than the
// build's, or no libcurl), or it is not there (a sysop who copied only the
// static one), galeview-update-static beside it runs in its place: the same
// update linked with no shared library, fetching through the system's curl
// program. When the loader refused galeview-update and there is no static
// one (or the loader refuses that too), the run ends with its own status, a
// sentence and the line in the door directory's UPDATE.LOG that every run
// leaves; any other failure to start a program is status 127.
int RunUpdateProgram(int argc, char** argv) {
    const std::filesystem::path here = platform::ThisProgram(argv[0]).parent_path();
    const std::filesystem::path program = here / "galeview-update";
    const std::filesystem::path standalone = here / "galeview-update-static";
    std::error_code ec;
    const bool hasStandalone = std::filesystem::is_regular_file(standalone, ec);
    auto cannotRun = [](const std::filesystem::path& p, int e) {
        std::fprintf(stderr, "galeview: cannot run %s: %s\n", p.string().c_str(), std::strerror(e));
        return 127;
    };
    const int err = platform::RunInstead(program, argv);
    const bool refused = err == platform::kRefusedByLoader;
    if (!refused && !(err == ENOENT && hasStandalone)) return cannotRun(program, err);
    if (hasStandalone) {
        std::fprintf(stderr, "galeview --update: %s %s; running %s in its place\n", program.string().c_str(),
                     refused ? "was refused by the system's loader" : "is not there", standalone.string().c_str());
        const int again = platform::RunInstead(standalone, argv);
        if (again != platform::kRefusedByLoader) return cannotRun(standalone, again);
    }
    std::filesystem::path doorDir = ".";
    try {
        doorDir = update::ParseUpdateCommandLine(std::vector<std::string>(argv + 1, argv + argc)).request.doorDir;
    } catch (const update::UpdateUsageError&) {
        // The program would have said what is wrong; the line goes to "." then.
    }
    const update::UpdateOutcome outcome{
        update::kUpdateNotLoaded,
        "this system cannot run " + program.string() +
            ": its loader refused the program (a library it needs is missing or older than it was built for; "
            "the loader's message is above)" +
            (hasStandalone ? ", nor " + standalone.string() : std::string()) +
            ". Nothing was fetched. What to do: install libcurl4 (sudo apt-get install libcurl4), or put "
            "galeview-update-static from the release beside galeview and install curl "
            "(sudo apt-get install curl); see \"The update on an older system\" in the guide"};
    update::LogOutcome(doorDir, outcome, platform::SystemClock().utcSeconds());
    std::fprintf(stderr, "galeview --update: %s\n", outcome.message.c_str());
    return outcome.status;
}

// A start-up failure before the door exists: the sentence on standard
// error and, after the error-log line, in PORTICO.ERR (or the system log
// when PORTICO.ERR cannot be written). Returns the exit status.
int startupFailure(const doorkit::StartupProblem& p) {
    const std::string sentence = doorkit::ProblemSentence(p);
    std::fprintf(stderr, "galeview: %s\n", sentence.c_str());
    for (const std::string& line :
         {doorkit::ErrorTrapLogLine(p.number, doorkit::kLineStartup, platform::SystemClock().now()), sentence}) {
        int err = 0;
        if (!doorkit::AppendToErrorLogFile(line, &err)) platform::WriteSystemLog(line);
    }
    return p.exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--update") return RunUpdateProgram(argc, argv);
    }
    doorkit::CommandLine cl;
    try {
        cl = doorkit::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const doorkit::CommandLineError& e) {
        const doorkit::StartupProblem p = app::CommandLineProblem(e);
        if (app::AsksForCheck(argc, argv)) return app::ReportCommandLineProblem(p, stdout);
        return startupFailure(p);
    }
    if (cl.help) {
        std::fputs(doorkit::CommandLineHelp("galeview").c_str(), stdout);
        std::fputs("\nLive storms: galeview --update [--source URL] [--set-sysop-storm] [DOOR-DIR]\n"
                   "(galeview --update --help tells more)\n", stdout);
        return 0;
    }

    if (cl.check) return app::RunCheck(cl, stdout);

    if (cl.monitor) {
        const std::string base = platform::MonitorDirectory(cl.monitorDir);
        return cl.monitorNode ? platform::AttachMonitorNode(base, doorkit::DoorDirectory(), *cl.monitorNode, cl.monitorDir)
                              : platform::ListMonitors(base, stdout, cl.monitorDir);
    }

    if (cl.line.kind == line::LineKind::Tcp && !cl.local && !cl.editor) {
        // The BBS opened the port before starting the door: connect at once,
        // so a port that is not there ends the run before any session starts.
        std::string error;
        cl.line.fd = platform::ConnectTcp(cl.line.host, cl.line.port, cl.line.allowRemote, error);
        if (cl.line.fd < 0) return startupFailure(app::ConnectBackProblem(cl.line, error));
    }

    // Taken before the line or the sysop's terminal change any terminal
    // settings, so that an exit at once (a second signal) can put them back.
    const auto signals = platform::CatchEndSignals();
    signals->keepTerminal(platform::kStandardInput);
    signals->keepTerminal(platform::kStandardOutput);
    if (cl.line.kind == line::LineKind::Fd) signals->keepTerminal(cl.line.fd);

    platform::SystemClock clock;
    auto line = makeLine(cl);
    // Decided at once, or (see SysopTerminalWaitsForTheLine) none until
    // start-up knows the caller's line.
    const bool consoleWaits = doorkit::SysopTerminalWaitsForTheLine(cl);
    screen::ChosenConsole* waiting = nullptr;
    std::unique_ptr<screen::SysopConsole> console;
    if (consoleWaits) {
        auto chosen = std::make_unique<screen::ChosenConsole>();
        waiting = chosen.get();
        console = std::move(chosen);
    } else {
        console = makeConsole(cl, *line);
    }
    if (cl.editor && !console->interactive()) {
        // The editor works on the sysop's terminal alone; without one it could never be used.
        return startupFailure({app::kErrCommandLine, doorkit::kExitUsage, "EDITOR needs the sysop's terminal, and there is none",
                               "run galeview EDITOR from a terminal, in the door directory"});
    }
    // The sysop's console is offered to monitors too, once the node is known.
    const auto machine = platform::MakeSessionMachine(*line, *console);
    // The sysop's shell ends too when a signal asks the session to end, so
    // that the door ends in order at once rather than when the sysop leaves.
    doorkit::Door door({clock, machine->waiter(), *line, machine->console(), signals->shell(), machine->monitor()});
    door.sys.chooseLine = [&line](const line::LineChoice& c) { line->choose(c); };
    // With the caller on standard input and output, standard error may be
    // the caller's screen too: the door's own diagnostics must not go there.
    door.stderrIsCaller = doorkit::StderrIsCallersScreen(cl.line.kind);
    if (waiting) {
        // Until the line is known, standard error may be the caller's screen.
        door.stderrIsCaller = true;
        door.sys.settleConsole = [&door, waiting, &cl](const line::LineChoice& c) {
            const int lineFd = c.kind == line::LineKind::Fd ? c.fd : -1;
            waiting->settle(consoleFor(doorkit::DecideSysopTerminal(cl.sysopTerminal, c.kind, doorkit::StartingTerminal(), lineFd),
                                       !cl.editor));
            door.stderrIsCaller = doorkit::StderrIsCallersScreen(c.kind);
        };
    }
    // A signal is input like any other: the door notices it whenever it
    // waits or sleeps, and ends the session from there.
    machine->serveEndSignals(*signals, [&door](int signo) { doorkit::EndForSignal(door, signo); });
    try {
        app::Run(door, cl);
    } catch (const doorkit::SessionEnd& end) {
        return end.exitCode;
    }
    return doorkit::kExitNormal;
}
