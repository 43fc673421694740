// qxcam export: the knots of a path file as they are stored, the closing
// copy included.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "commands/command.h"
#include "file_io.h"
#include "flight/camera.h"
#include "formats/output_format.h"
#include "knot_csv.h"
#include "knot_json.h"
#include "path_file.h"
#include "tool_error.h"

namespace {

struct ExportOptions {
    std::string file;
    std::string format; // empty: from the output's extension, csv on standard output
    std::string output; // empty: standard output
};

// --format when given, else the output's extension; CSV on standard output
// and for a name without an extension (such as /dev/null).
std::string ExportFormat(const ExportOptions& options)
{
    if (!options.format.empty())
        return options.format;
    const std::string ext = options.output == "-" ? "" : LowerExtension(options.output);
    if (ext.empty())
        return "csv";
    if (ext != ".csv" && ext != ".json")
        FailFile(options.output, "unknown format \"" + ext +
                                     "\"; name a .csv or a .json file, or give --format csv or "
                                     "--format json");
    return ext.substr(1);
}

void RunExport(const ExportOptions& options)
{
    const std::string format = ExportFormat(options);
    const std::string path = LibraryFileName(options.file);
    KnotList knots;
    std::string error;
    Check(ReadPathFile(path, options.file, &knots, &error), error);
    WriteTextOutput(options.output.empty() ? "-" : options.output, {path},
                    format == "json" ? KnotsAsJson(knots) : KnotsAsCsv(knots));
}

Command AddExport(CLI::App& app)
{
    auto options = std::make_shared<ExportOptions>();
    CLI::App* command = app.add_subcommand(
        "export", "The knots of a path file as stored, the closing copy included");
    command->add_option("FILE", options->file, "path file")->required();
    command
        ->add_option("--format", options->format,
                     "csv or json (default: from the extension of -o; csv without one)")
        ->check(CLI::IsMember({"csv", "json"}));
    command->add_option("-o,--output", options->output,
                        "file to write, .csv or .json (default: stdout)");
    return {command,
            [options] {
                RunExport(*options);
                return 0;
            },
            [options] { return options->file; }};
}

const CommandRegistration registration{30, AddExport};

} // namespace
