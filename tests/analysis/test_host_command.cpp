/*
 * Checks the path from a command line to a finished process: SplitCommand cuts the line into
 * words, FillCommand puts the CSV path and run number into them, and RunHost starts the program
 * with its output sent to a log. No shell takes part, so variables, pipes and wildcards stay plain
 * text.
 */
#include "analysis/host_command.h"

#include <gtest/gtest.h>

#include "analysis_fixtures.h"
#include "tool_error.h"

namespace {

TEST(HostCommand, WordsAsAShellWouldSplitThemWithoutRunningOne)
{
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    // Quotes join with the text they touch, so x'y'"z" is one word, and '' alone is an empty word
    // rather than none.
    const std::vector<Case> table = {
        {"viewer --headless --frames-csv {csv}", {"viewer", "--headless", "--frames-csv", "{csv}"}},
        {"  a\tb  ", {"a", "b"}},
        {"'my viewer' --path \"a b\"", {"my viewer", "--path", "a b"}},
        {"say \"a \\\"quoted\\\" \\\\ word\"", {"say", "a \"quoted\" \\ word"}},
        {"a\\ b c", {"a b", "c"}},
        {"x'y'\"z\"", {"xyz"}},
        {"echo $HOME | cat > f; *", {"echo", "$HOME", "|", "cat", ">", "f;", "*"}},
        {"''", {""}},
    };
    for (const Case& c : table)
        EXPECT_EQ(SplitCommand(c.line, "--base"), c.words) << c.line;
    // A line without words and a quote left open are both refused.
    for (const char* bad : {"", "   ", "a 'b", "a \"b"})
        EXPECT_THROW(SplitCommand(bad, "--base"), ToolError) << bad;
}

TEST(HostCommand, PlaceholdersAreFilledInEveryWord)
{
    const std::vector<std::string> words = {"viewer", "--frames-csv={csv}", "--tag",
                                            "r{run}-{run}"};
    EXPECT_TRUE(HasPlaceholder(words, "{csv}"));
    EXPECT_FALSE(HasPlaceholder({"viewer"}, "{csv}"));
    EXPECT_EQ(FillCommand(words, "/runs/a b.csv", 7),
              (std::vector<std::string>{"viewer", "--frames-csv=/runs/a b.csv", "--tag", "r7-7"}));
    // What a placeholder is filled with is never filled in turn.
    EXPECT_EQ(FillCommand({"{csv}", "{run}{csv}"}, "/ab{run}/run-3.csv", 3),
              (std::vector<std::string>{"/ab{run}/run-3.csv", "3/ab{run}/run-3.csv"}));
}

TEST(HostCommand, RunsTheProgramWithItsOutputInTheLog)
{
    TempFolder folder;
    const std::string log = folder.Path("run.log");
    // The blank inside "one word" and the $HOME reach the program unchanged.
    const HostRun echo = RunHost({"echo", "one word", "$HOME"}, log);
    EXPECT_TRUE(echo.started);
    EXPECT_EQ(echo.exitStatus, 0);
    EXPECT_EQ(ReadWholeFile(std::filesystem::path(log)), "one word $HOME\n");
    const HostRun failing = RunHost({"false"}, log);
    EXPECT_EQ(failing.exitStatus, 1);
    // A program that cannot be started is told apart from one that fails: started is false and
    // error holds the system's reason.
    const HostRun missing = RunHost({"/no/such/program"}, log);
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.error.find("No such file"), std::string::npos);
}

} // namespace
