// The qxcam commands. Each takes its parsed options, writes its result and
// throws ToolError on bad input.
#ifndef QXCAM_TOOL_COMMANDS_H
#define QXCAM_TOOL_COMMANDS_H

#include <string>

struct InfoOptions {
    std::string file;
    float bank = 5.0f;
    bool json = false;
};

struct ImportOptions {
    std::string input;
    std::string output;
    bool open = false;
};

struct ExportOptions {
    std::string file;
    std::string format = "csv";
    std::string output; // empty: standard output
};

struct FlyOptions {
    std::string file;
    float speed = 75.0f;
    float bank = 5.0f;
    int loops = 1;
    std::string dt = "1/60";
    std::string csv; // empty: a table on standard output
};

struct PlotOptions {
    std::string file;
    std::string output;
    float bank = 5.0f;
};

struct GltfOptions {
    std::string file;
    std::string output;
    float fps = 60.0f;
    float speed = 75.0f;
    float bank = 5.0f;
};

void RunInfo(const InfoOptions& options);
void RunImport(const ImportOptions& options);
void RunExport(const ExportOptions& options);
void RunFly(const FlyOptions& options);
void RunPlot(const PlotOptions& options);
void RunGltf(const GltfOptions& options);

#endif
