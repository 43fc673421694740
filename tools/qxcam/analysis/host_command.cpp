/*
 * Splits a command line into words, fills in placeholders and runs the result as a child process
 * whose output is copied through a pipe into a log. RunHost spawns the host, and WaitCopying then
 * takes turns between emptying the pipe and asking waitpid whether the host has ended. The signal
 * handler and RunHost share gReceived and gHost, and the handler is installed only while a
 * SignalForwarding lives. Its constructor clears gReceived; until then a noted signal stays set,
 * and a host started later is sent it at once.
 */
#include "analysis/host_command.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_io.h"
#include "output_file.h"
#include "tool_error.h"

extern char** environ;

std::vector<std::string> SplitCommand(const std::string& line, const std::string& option)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty() because an opening quote starts a word too: a '' b gives three
    // words, the middle one empty.
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const std::size_t close = line.find('\'', i + 1);
            if (close == std::string::npos)
                Fail(option + ": the ' opened at character " + std::to_string(i + 1) +
                     " is not closed");
            // A quoted part is appended to the word at hand, so x='a b'c is the single word x=a
            // bc.
            word += line.substr(i + 1, close - i - 1);
            i = close;
        } else if (c == '"') {
            std::size_t j = i + 1;
            for (; j < line.size() && line[j] != '"'; ++j) {
                // Stepping over the backslash here also keeps an escaped quote from ending the
                // loop. Before any other character the backslash stays in the word.
                if (line[j] == '\\' && j + 1 < line.size() &&
                    (line[j + 1] == '"' || line[j + 1] == '\\'))
                    ++j;
                word += line[j];
            }
            if (j >= line.size())
                Fail(option + ": the \" opened at character " + std::to_string(i + 1) +
                     " is not closed");
            i = j;
        } else if (c == '\\' && i + 1 < line.size()) {
            // A backslash that ends the line has nothing to keep and falls to the last branch, as
            // a plain character.
            word += line[++i];
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(word);
    if (words.empty())
        Fail(option + ": the command is empty");
    return words;
}

std::vector<std::string> FillCommand(const std::vector<std::string>& words, const std::string& csv,
                                     int run)
{
    const std::string number = std::to_string(run);
    std::vector<std::string> filled;
    for (const std::string& word : words) {
        std::string out;
        for (std::size_t i = 0; i < word.size();) {
            // Both placeholders are 5 characters long; near the end of the word compare looks at
            // the shorter rest, which then does not match.
            if (word.compare(i, 5, "{csv}") == 0) {
                out += csv;
                i += 5;
            } else if (word.compare(i, 5, "{run}") == 0) {
                out += number;
                i += 5;
            } else {
                out += word[i++];
            }
        }
        filled.push_back(out);
    }
    return filled;
}

bool HasPlaceholder(const std::vector<std::string>& words, const std::string& placeholder)
{
    for (const std::string& word : words)
        if (word.find(placeholder) != std::string::npos)
            return true;
    return false;
}

namespace {

constexpr int kForwarded[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t gReceived = 0;
volatile pid_t gHost = 0; // the host running, 0 for none

void OnSignal(int signal)
{
    gReceived = signal;
    const pid_t host = gHost;
    if (host > 0)
        kill(host, signal);
}

// Copies what the host writes into the log until it is done; the host's
// end is told by waitpid, so that a program it left behind with the pipe
// open does not hold ab.
int WaitCopying(pid_t pid, int pipeFd, OutputFile& log, std::string* writeError)
{
    char buffer[65536];
    // Copies what there is; true once the pipe is closed by every writer.
    auto drain = [&](int timeoutMs) {
        while (true) {
            struct pollfd p = {pipeFd, POLLIN, 0};
            const int ready = poll(&p, 1, timeoutMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            const ssize_t got = read(pipeFd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return true;
            // After a failed write the bytes are still read and dropped: a full pipe would block
            // the host, and the wait for it would not end.
            if (writeError->empty())
                log.Write(std::string_view(buffer, static_cast<std::size_t>(got)), writeError);
            timeoutMs = 0;
        }
    };
    int status = 0;
    bool closed = false;
    while (true) {
        if (!closed)
            closed = drain(100);
        // With the pipe closed there is nothing left to copy, so this may block. Before that it
        // only asks, and the poll in drain sets the pace. A call broken off by a signal goes round
        // again.
        const pid_t done = waitpid(pid, &status, closed ? 0 : WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return -1;
    }
    // Picks up what the host wrote between the last drain and its end.
    if (!closed)
        drain(0);
    return status;
}

} // namespace

HostRun RunHost(const std::vector<std::string>& words, const std::string& logFile)
{
    HostRun result;
    OutputFile log;
    std::string error;
    Check(log.Open(logFile, {}, &error), error);
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made as 1 and 2 lose the close-on-exec flag, while the pipe's own descriptors
    // keep it and close in the host.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = words.front().find('/') == std::string::npos
                            ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                            : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a writing end itself, read would never report the end of the pipe.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        // The spawn calls return the error number, so errno is not consulted.
        result.error = std::strerror(spawned);
        log.Commit(&error);
        return result;
    }
    result.started = true;
    // Set before gReceived is tested: a signal landing between the two steps is then sent twice
    // rather than not at all.
    gHost = pid;
    // A signal that came before the host was known to the handler.
    if (gReceived != 0)
        kill(pid, gReceived);
    std::string writeError;
    const int status = WaitCopying(pid, pipeFds[0], log, &writeError);
    // Once the host is reaped its number may go to another process, which the handler must not
    // signal.
    gHost = 0;
    close(pipeFds[0]);
    result.interrupted = gReceived;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status < 0) {
        result.error = std::strerror(errno);
        result.exitStatus = -1;
    } else if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else {
        result.exitStatus = -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    Check(writeError.empty(), writeError);
    Check(log.Commit(&error), error);
    return result;
}

struct SignalForwarding::Saved {
    struct sigaction before[std::size(kForwarded)];
};

SignalForwarding::SignalForwarding() : saved_(new Saved)
{
    gReceived = 0;
    struct sigaction on {};
    on.sa_handler = OnSignal;
    sigemptyset(&on.sa_mask);
    // The flags are zero, without SA_RESTART, so a signal breaks off a waiting waitpid with EINTR;
    // WaitCopying retries it.
    for (std::size_t i = 0; i < std::size(kForwarded); ++i)
        sigaction(kForwarded[i], &on, &saved_->before[i]);
}

SignalForwarding::~SignalForwarding()
{
    for (std::size_t i = 0; i < std::size(kForwarded); ++i)
        sigaction(kForwarded[i], &saved_->before[i], nullptr);
    delete saved_;
}

int SignalForwarding::Received()
{
    return gReceived;
}

void SignalForwarding::EndBy(int signal)
{
    // Neither death by a signal nor _Exit writes out stdio buffers.
    std::fflush(stdout);
    std::fflush(stderr);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    // The default action must be back and the signal unblocked before raise, or it would run
    // OnSignal again or stay pending.
    sigaction(signal, &plain, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    // Reached only if the signal did not end the process; the status follows the shell's
    // convention, 130 for SIGINT (2).
    std::_Exit(128 + signal);
}
