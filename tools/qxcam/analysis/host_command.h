// The host programs `qxcam ab` runs: a command line split into words and
// run directly (no shell in between), its output into a log file.
#ifndef QXCAM_ANALYSIS_HOST_COMMAND_H
#define QXCAM_ANALYSIS_HOST_COMMAND_H

#include <string>
#include <vector>

// Splits a command line into words: blanks separate words; '...' keeps
// what it holds as it is; "..." too, except that \" and \\ stand for " and
// \; outside quotes a backslash keeps the next character. Nothing else is
// special: no variables, globs, pipes or redirections. Throws
// ToolError("OPTION: ...") for an unclosed quote or a line without words.
std::vector<std::string> SplitCommand(const std::string& line, const std::string& option);

// The words with every "{csv}" replaced by `csv` and every "{run}" by the
// run's number.
std::vector<std::string> FillCommand(const std::vector<std::string>& words, const std::string& csv,
                                     int run);

// Whether some word holds `placeholder`.
bool HasPlaceholder(const std::vector<std::string>& words, const std::string& placeholder);

struct HostRun {
    bool started = false; // false: error says why it could not start
    int exitStatus = 0;   // when it exited
    int signal = 0;       // when a signal ended it (exitStatus is then -1)
    std::string error;
    double seconds = 0.0; // wall time
};

// Runs the program (looked up in PATH when the first word has no '/'),
// its standard output and error going to `logFile` (replaced), standard
// input from /dev/null, and waits for it.
HostRun RunHost(const std::vector<std::string>& words, const std::string& logFile);

#endif
