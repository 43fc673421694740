// qxcam: a workbench for qxCam flights and path files.
#include <cstdio>
#include <exception>

#include <CLI/CLI.hpp>

#include "commands.h"

namespace {

void AddBank(CLI::App* command, float* bank)
{
    command->add_option("--bank", *bank, "bank factor: 0 = no roll, larger rolls harder")
        ->capture_default_str();
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"qxcam - inspect, convert, fly, plot and export qxCam flights.\n"
                 "FILE is a path file (\"FLY CAM PATH\"), read through the qxCam library.",
                 "qxcam"};
    app.require_subcommand(1);

    InfoOptions info;
    CLI::App* infoCmd = app.add_subcommand(
        "info", "Knot count, closure, length, bounds, and per knot the position, look "
                "direction, distance, turn angle and bank roll");
    infoCmd->add_option("FILE", info.file, "path file")->required();
    AddBank(infoCmd, &info.bank);
    infoCmd->add_flag("--json", info.json, "write JSON instead of text");

    ImportOptions import;
    CLI::App* importCmd = app.add_subcommand(
        "import", "Record knots from CSV (header px,py,pz,dx,dy,dz) or JSON into a path file");
    importCmd->add_option("IN", import.input, "knots, a .csv or .json file")->required();
    importCmd->add_option("-o,--output", import.output, "path file to write")->required();
    importCmd->add_flag("--open", import.open, "build an open curve (default: a closed loop)");

    ExportOptions exportOpts;
    CLI::App* exportCmd = app.add_subcommand(
        "export", "The knots of a path file as stored, the closing copy included");
    exportCmd->add_option("FILE", exportOpts.file, "path file")->required();
    exportCmd->add_option("--format", exportOpts.format, "csv or json")
        ->check(CLI::IsMember({"csv", "json"}))
        ->capture_default_str();
    exportCmd->add_option("-o,--output", exportOpts.output, "file to write (default: stdout)");

    FlyOptions fly;
    CLI::App* flyCmd = app.add_subcommand(
        "fly", "Fly the path headless with a fixed frame time: one line per frame, then the "
               "run's report");
    flyCmd->add_option("FILE", fly.file, "path file")->required();
    flyCmd->add_option("--speed", fly.speed, "distance per second")->capture_default_str();
    AddBank(flyCmd, &fly.bank);
    flyCmd->add_option("--loops", fly.loops, "loops the run lasts")->capture_default_str();
    flyCmd->add_option("--dt", fly.dt, "frame time in seconds, such as 0.02 or 1/60")
        ->capture_default_str();
    flyCmd->add_option("--csv", fly.csv, "write the frames to this CSV file instead");

    PlotOptions plot;
    CLI::App* plotCmd = app.add_subcommand(
        "plot", "Draw the flight: top view, side view, knots, bank roll (SVG or PNG)");
    plotCmd->add_option("FILE", plot.file, "path file")->required();
    plotCmd->add_option("-o,--output", plot.output, "picture to write, .svg or .png")->required();
    AddBank(plotCmd, &plot.bank);

    GltfOptions gltf;
    CLI::App* gltfCmd =
        app.add_subcommand("gltf", "The flight as a glTF 2.0 camera animation (.gltf or .glb)");
    gltfCmd->add_option("FILE", gltf.file, "path file")->required();
    gltfCmd->add_option("-o,--output", gltf.output, "asset to write, .gltf or .glb")->required();
    gltfCmd->add_option("--fps", gltf.fps, "key frames per second")->capture_default_str();
    gltfCmd->add_option("--speed", gltf.speed, "distance per second")->capture_default_str();
    AddBank(gltfCmd, &gltf.bank);

    bool known = argc < 2 || argv[1][0] == '-';
    for (const CLI::App* command : app.get_subcommands({}))
        known = known || command->get_name() == argv[1];
    if (!known) {
        std::fprintf(stderr,
                     "qxcam: unknown command \"%s\"; the commands are info, import, export, "
                     "fly, plot and gltf\n",
                     argv[1]);
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0)
            return app.exit(e); // --help
        std::fprintf(stderr, "qxcam: %s (see qxcam --help)\n", e.what());
        return 2;
    }

    try {
        if (*infoCmd)
            RunInfo(info);
        else if (*importCmd)
            RunImport(import);
        else if (*exportCmd)
            RunExport(exportOpts);
        else if (*flyCmd)
            RunFly(fly);
        else if (*plotCmd)
            RunPlot(plot);
        else if (*gltfCmd)
            RunGltf(gltf);
    } catch (const std::exception& e) {
        // ToolError, and anything else a command throws, ends it the same way.
        std::fflush(stdout);
        std::fprintf(stderr, "qxcam: %s\n", e.what());
        return 1;
    }
    return 0;
}
