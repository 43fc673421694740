// qxcam export: the knots of a path file as they are stored, the closing
// copy included.
#include "commands/commands.h"
#include "file_io.h"
#include "flight/camera.h"
#include "formats/output_format.h"
#include "knot_csv.h"
#include "knot_json.h"
#include "path_file.h"
#include "tool_error.h"

namespace {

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

} // namespace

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
