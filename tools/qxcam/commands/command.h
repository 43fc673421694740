// How a command joins qxcam: each cmd_*.cpp holds its options, adds its
// subcommand to the app and registers itself with one static
// CommandRegistration, so main() knows no command by name.
#ifndef QXCAM_TOOL_COMMAND_H
#define QXCAM_TOOL_COMMAND_H

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

// A command added to the app.
struct Command {
    CLI::App* app = nullptr;
    // Runs the command once its options are parsed; answers the exit status.
    // Bad input throws ToolError.
    std::function<int()> run;
    // The file a failure that names no file of its own is told against.
    std::function<std::string()> input;
    // The exit status of a failure: 1, or 2 for the analysis commands,
    // whose 1 and 3 are verdicts.
    int failureStatus = 1;
};

// Adds one command, with its options, to the app.
using AddCommand = Command (*)(CLI::App& app);

// Registers a command at static initialisation. `order` places it in the
// help listing, lowest first.
struct CommandRegistration {
    CommandRegistration(int order, AddCommand add);
};

// Adds every registered command to the app, in their order.
std::vector<Command> AddRegisteredCommands(CLI::App& app);

// Options that several commands take.
void AddBankOption(CLI::App* command, float* bank);

#endif
