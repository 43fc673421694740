/*
 * Turns a command line into words, fills in placeholders and runs the result as a child process
 * without a shell. Filling works on words already split, so a csv path with blanks in it stays one
 * argument. SplitCommand reports bad input through Fail, while RunHost puts a failed start or wait
 * into the HostRun it returns. RunHost blocks until the child ends, with no time limit.
 */
#include "analysis/host_command.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tool_error.h"

extern char** environ;

std::vector<std::string> SplitCommand(const std::string& line, const std::string& option)
{
    std::vector<std::string> words;
    std::string word;
    // Set apart from word being empty, so that '' or "" on its own still yields an empty argument.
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
            // Appending, not pushing, joins quoted and bare pieces: a'b c'd becomes the one word
            // ab cd.
            word += line.substr(i + 1, close - i - 1);
            i = close;
        } else if (c == '"') {
            std::size_t j = i + 1;
            for (; j < line.size() && line[j] != '"'; ++j) {
                // Before any other character the backslash is kept, so "a\n" stays a, backslash,
                // n.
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
            // A backslash that ends the line has nothing to keep and is taken literally by the
            // last branch.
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
    std::vector<std::string> filled;
    for (std::string word : words) {
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"{csv}", csv}, {"{run}", std::to_string(run)}}) {
            // The search resumes behind the inserted text; a csv name that itself holds {csv}
            // would otherwise be replaced without end.
            for (std::size_t at = word.find(from); at != std::string::npos;
                 at = word.find(from, at + to.size()))
                word.replace(at, from.size(), to);
        }
        filled.push_back(word);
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

HostRun RunHost(const std::vector<std::string>& words, const std::string& logFile)
{
    HostRun result;
    std::vector<char*> argv;
    // The pointers borrow from words, which must stay unchanged until the spawn call returns.
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Runs after the open of 1, so both streams share one file offset and neither overwrites the
    // other's output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = words.front().find('/') == std::string::npos
                            ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                            : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn calls return the error number itself, so errno is not consulted here.
    if (spawned != 0) {
        result.error = std::strerror(spawned);
        return result;
    }
    result.started = true;
    int status = 0;
    // A signal handled in this process can interrupt the wait; only EINTR is retried, so the child
    // is still reaped.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.error = std::strerror(errno);
            // started stays true here: the program ran but its outcome is unknown, which error and
            // the -1 tell.
            result.exitStatus = -1;
            return result;
        }
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else {
        result.exitStatus = -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return result;
}
