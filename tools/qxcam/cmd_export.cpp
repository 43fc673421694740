// qxcam export: the knots of a path file as they are stored, the closing
// copy included.
#include <cstdio>

#include "camera.h"
#include "commands.h"
#include "file_io.h"
#include "knot_output.h"
#include "path_file.h"

void RunExport(const ExportOptions& options)
{
    const std::string path = LibraryFileName(options.file);
    const KnotList knots = ReadPathFile(path, options.file);
    const std::string text = options.format == "json" ? KnotsAsJson(knots) : KnotsAsCsv(knots);
    if (options.output.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return;
    }
    PendingOutput out(options.output);
    out.WriteAll(text);
    out.Commit();
}
