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
// run's number, in one pass over each word as given: what a placeholder
// is replaced by is never searched for placeholders itself.
std::vector<std::string> FillCommand(const std::vector<std::string>& words, const std::string& csv,
                                     int run);

// Whether some word holds `placeholder`.
bool HasPlaceholder(const std::vector<std::string>& words, const std::string& placeholder);

struct HostRun {
    bool started = false; // false: error says why it could not start
    int exitStatus = 0;   // when it exited
    int signal = 0;       // when a signal ended it (exitStatus is then -1)
    int interrupted = 0;  // a signal that came to this program while the host ran
    std::string error;
    double seconds = 0.0; // wall time
};

// Runs the program (looked up in PATH when the first word has no '/'),
// its standard input from /dev/null, and waits for it. What it writes to
// its standard output and error goes to `logFile` by the output rule
// (output_file.h: a link's target is replaced, never truncated; the log
// appears when the host is done); a log the rule refuses throws ToolError.
// SIGINT, SIGTERM and SIGHUP that come while it runs are passed on to it
// (within a SignalForwarding), and it is waited for all the same.
HostRun RunHost(const std::vector<std::string>& words, const std::string& logFile);

// While one lives, SIGINT, SIGTERM and SIGHUP do not end this program but
// are noted (and passed on to a host RunHost runs); Received() says which
// came last, 0 for none. Restores what was there before when it ends.
class SignalForwarding {
  public:
    SignalForwarding();
    ~SignalForwarding();
    SignalForwarding(const SignalForwarding&) = delete;
    SignalForwarding& operator=(const SignalForwarding&) = delete;
    static int Received();
    // Ends this program by the signal received, as it would have ended
    // without the forwarding.
    [[noreturn]] void EndBy(int signal);

  private:
    struct Saved;
    Saved* saved_;
};

#endif
