// `galeview --check [the arguments the BBS gives the door]`: the start of a
// session, run dry. The configuration file and the drop file are read by the
// session's own start-up, on stand-ins that open no line, draw on no
// terminal, wait for nothing and write no file; then the session that would
// have run is told in words (or each problem with what to do about it), and
// the exit status is the one the session's start would have given.
#pragma once

#include <cstdio>

#include "doorkit/command_line.h"
#include "doorkit/startup_problem.h"
#include "line/line_choice.h"

namespace galeview::app {

// Error number logged for a command line the door cannot run with.
inline constexpr int kErrCommandLine = 5;
// Error number logged when the BBS's connect-back port cannot be reached.
inline constexpr int kErrNoConnection = 57;

// Runs the check for a command line that was taken apart. Returns the exit status.
int RunCheck(const doorkit::CommandLine& cl, std::FILE* out);

// Whether argv asks for --check (for a command line that could not be taken apart).
bool AsksForCheck(int argc, char** argv);

// A command line the door cannot run with, in words.
doorkit::StartupProblem CommandLineProblem(const doorkit::CommandLineError& e);

// A connect-back port that cannot be reached, in words.
doorkit::StartupProblem ConnectBackProblem(const line::LineChoice& line, const std::string& error);

// The check's report of a command line that could not be taken apart.
int ReportCommandLineProblem(const doorkit::StartupProblem& p, std::FILE* out);

}  // namespace galeview::app
