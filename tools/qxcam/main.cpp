// qxcam: a workbench for qxCam flights and path files.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands/command.h"
#include "file_io.h"
#include "message_text.h"
#include "qxCam.h"
#include "tool_error.h"

namespace {

// A message from a library, with every word of more than
// kQuotedValueLimit characters (a value given on the command line) cut.
std::string Shortened(const std::string& message)
{
    std::string out;
    // Characters since the last space. A word that runs over the limit gets "..." once, at the
    // first character too many; the rest of it is dropped until the next space.
    std::size_t word = 0;
    for (char c : message) {
        word = c == ' ' ? 0 : word + 1;
        if (word <= kQuotedValueLimit)
            out += c;
        else if (word == kQuotedValueLimit + 1)
            out += "...";
    }
    return out;
}

// The one line of a failure on stderr, whatever bytes it holds.
int Report(const std::string& message, int status)
{
    const std::string line = "qxcam: " + message + "\n";
    // Brings output already written out ahead of the error line when both go to the same place.
    std::fflush(stdout);
    // Written by length, so a '%' or a zero byte in the message does no harm.
    std::fwrite(line.data(), 1, line.size(), stderr);
    return status;
}

// The command the arguments name, for a usage error's pointer to its help.
const CLI::App* ParsedCommand(const CLI::App& app)
{
    for (const CLI::App* command : app.get_subcommands({}))
        if (command->parsed())
            return command;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"qxcam - inspect, convert, fly, plot and export qxCam flights.\n"
                 "FILE is a path file (\"FLY CAM PATH\"), read through the qxCam library.",
                 "qxcam"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("qxcam ") + QXCAM_VERSION_STRING,
                         "print the version and exit");
    const std::vector<Command> commands = AddRegisteredCommands(app);

    bool known = argc < 2 || argv[1][0] == '-';
    std::string names;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string& name = commands[i].app->get_name();
        known = known || name == argv[1];
        names += (i == 0 ? "" : i + 1 == commands.size() ? " and " : ", ") + name;
    }
    if (!known)
        return Report("unknown command " + QuotedValue(argv[1]) + "; the commands are " + names, 2);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0)
            return app.exit(e); // --help, --version
        const CLI::App* command = ParsedCommand(app);
        const std::string help =
            command != nullptr ? "qxcam " + command->get_name() + " --help" : "qxcam --help";
        return Report(Shortened(e.what()) + " (see " + help + ")", 2);
    }

    for (const Command& command : commands) {
        if (!*command.app)
            continue;
        try {
            const int status = command.run();
            FlushStandardOutput();
            return status;
        } catch (const ToolError& e) {
            return Report(e.what(), command.failureStatus);
        } catch (const std::bad_alloc&) {
            return Report(FileMessage(command.input(), 0, "out of memory"), command.failureStatus);
        } catch (const std::exception& e) {
            // Anything else a library throws, told against the input.
            return Report(FileMessage(command.input(), 0, Shortened(e.what())),
                          command.failureStatus);
        }
    }
    return 0;
}
