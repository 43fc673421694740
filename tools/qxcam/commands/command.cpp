/*
 * Gathers the commands that register themselves during static initialisation, then adds them to
 * the app in ascending order when asked.
 */
#include "commands/command.h"

#include <algorithm>
#include <utility>

#include <CLI/CLI.hpp>

namespace {

// Built on first use: registrations run during static initialisation, in
// an order the language leaves open.
std::vector<std::pair<int, AddCommand>>& Registry()
{
    static std::vector<std::pair<int, AddCommand>> registry;
    return registry;
}

} // namespace

CommandRegistration::CommandRegistration(int order, AddCommand add)
{
    Registry().emplace_back(order, add);
}

std::vector<Command> AddRegisteredCommands(CLI::App& app)
{
    // Sorts a copy, leaving the registry as it was; commands with equal order keep their
    // registration order.
    std::vector<std::pair<int, AddCommand>> entries = Registry();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Command> commands;
    for (const auto& entry : entries)
        commands.push_back(entry.second(app));
    return commands;
}

// The caller must set *bank beforehand, since its value becomes the displayed default.
void AddBankOption(CLI::App* command, float* bank)
{
    command->add_option("--bank", *bank, "bank factor: 0 = no roll, larger rolls harder")
        ->capture_default_str();
}
