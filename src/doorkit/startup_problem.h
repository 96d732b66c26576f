// A start that cannot go on, in words: what is wrong and what the sysop can
// do about it, beside the error number the error log has always had.
#pragma once

#include <string>

namespace galeview::doorkit {

struct StartupProblem {
    int number = 0;      // the error number of the error log's line
    int exitStatus = 0;  // what the BBS sees
    // What is wrong, e.g. "the drop file /bbs/node1/DOOR.SYS is not there".
    // Names in it are given as they are: the sentence made of it is escaped
    // whole where it is written out (ProblemSentence, --check).
    std::string what;
    std::string fix;     // what to do, e.g. "check the path the BBS writes it to"
};

// The one line the caller is told when the door cannot start.
inline constexpr const char* kCannotStartText = "The door cannot start now; the sysop has been told.";
// The one line the caller is told when a run-time error ends the session.
inline constexpr const char* kRuntimeErrorText = "The door has stopped on an error; the sysop has been told.";

// The plain sentence for the error log and standard error:
// "Galeview cannot start: WHAT. What to do: FIX."
std::string ProblemSentence(const StartupProblem& p);

}  // namespace galeview::doorkit
