// qxcam: a workbench for qxCam flights and path files.
#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands/commands.h"
#include "file_io.h"
#include "message_text.h"
#include "qxCam.h"
#include "tool_error.h"

namespace {

// CLI11 writes through the reference while parsing, so `bank` must live until then. The default
// shown in the help is read here, so it must be set before the call.
void AddBank(CLI::App* command, float* bank)
{
    command->add_option("--bank", *bank, "bank factor: 0 = no roll, larger rolls harder")
        ->capture_default_str();
}

// One command of the table: how it is run, the file it reads, which a
// failure without a file of its own is told against, and the exit status
// of a failure.
struct Command {
    // Converts to true once parsing has selected this command, which is how main finds the one to
    // run.
    CLI::App* app;
    std::function<void()> run;
    // A pointer, because the table is filled before parsing puts the file name into the string.
    const std::string* input;
    int failure = 1;
};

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

} // namespace

// Sets up a table of commands, lets CLI11 fill their option structs, then runs the selected one.
// The structs are locals of main because the options and the lambdas hold references to them until
// the run. Bad use of the command line gives status 2; a failure during the run gives the status
// in the command's table entry.
int main(int argc, char** argv)
{
    CLI::App app{"qxcam - inspect, convert, fly, plot and export qxCam flights.\n"
                 "FILE is a path file (\"FLY CAM PATH\"), read through the qxCam library.",
                 "qxcam"};
    // Exactly one command must be given; none at all is a parse error.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("qxcam ") + QXCAM_VERSION_STRING,
                         "print the version and exit");
    std::vector<Command> commands;

    InfoOptions info;
    CLI::App* infoCmd = app.add_subcommand(
        "info", "Knot count, closure, length, bounds, and per knot the position, look "
                "direction, distance, turn angle and bank roll");
    infoCmd->add_option("FILE", info.file, "path file")->required();
    AddBank(infoCmd, &info.bank);
    infoCmd->add_flag("--json", info.json, "write JSON instead of text");
    commands.push_back({infoCmd, [&] { RunInfo(info); }, &info.file});

    ImportOptions import;
    CLI::App* importCmd = app.add_subcommand(
        "import", "Record knots from CSV (header px,py,pz,dx,dy,dz), JSON or a glTF camera "
                  "animation into a path file");
    importCmd
        ->add_option("IN", import.input, "knots, a .csv or .json file, or a .gltf or .glb asset")
        ->required();
    importCmd->add_option("-o,--output", import.output, "path file to write (- for stdout)")
        ->required();
    importCmd->add_flag("--open", import.open, "build an open curve (default: a closed loop)");
    importCmd->add_option("--node", import.node,
                          "glTF: the node to read (default: the first "
                          "animated camera)");
    // The lambda runs when the option is given; otherwise import.every stays as ImportOptions set
    // it. The same holds for --knots below.
    CLI::Option* every = importCmd->add_option_function<double>(
        "--every", [&import](const double& distance) { import.every = distance; },
        "glTF: a knot every DIST along the path (default: one at each key time)");
    // Giving both --every and --knots is a parse error.
    importCmd
        ->add_option_function<int>(
            "--knots", [&import](const int& n) { import.knots = n; },
            "glTF: N knots spread evenly along the path")
        ->excludes(every);
    commands.push_back({importCmd, [&] { RunImport(import); }, &import.input});

    ExportOptions exportOpts;
    CLI::App* exportCmd = app.add_subcommand(
        "export", "The knots of a path file as stored, the closing copy included");
    exportCmd->add_option("FILE", exportOpts.file, "path file")->required();
    // The check is case-sensitive: "CSV" is refused.
    exportCmd
        ->add_option("--format", exportOpts.format,
                     "csv or json (default: from the extension of -o; csv without one)")
        ->check(CLI::IsMember({"csv", "json"}));
    exportCmd->add_option("-o,--output", exportOpts.output,
                          "file to write, .csv or .json (default: stdout)");
    commands.push_back({exportCmd, [&] { RunExport(exportOpts); }, &exportOpts.file});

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
    flyCmd->add_option("--csv", fly.csv,
                       "write the frames to this CSV file instead (- for stdout)");
    commands.push_back({flyCmd, [&] { RunFly(fly); }, &fly.file});

    PlotOptions plot;
    CLI::App* plotCmd = app.add_subcommand(
        "plot", "Draw the flight: top view, side view, knots, bank roll (SVG or PNG)");
    plotCmd->add_option("FILE", plot.file, "path file")->required();
    plotCmd->add_option("-o,--output", plot.output, "picture to write, .svg or .png")->required();
    AddBank(plotCmd, &plot.bank);
    commands.push_back({plotCmd, [&] { RunPlot(plot); }, &plot.file});

    GltfOptions gltf;
    CLI::App* gltfCmd =
        app.add_subcommand("gltf", "The flight as a glTF 2.0 camera animation (.gltf or .glb)");
    gltfCmd->add_option("FILE", gltf.file, "path file")->required();
    gltfCmd->add_option("-o,--output", gltf.output, "asset to write, .gltf or .glb")->required();
    gltfCmd->add_option("--fps", gltf.fps, "key frames per second")->capture_default_str();
    gltfCmd->add_option("--speed", gltf.speed, "distance per second")->capture_default_str();
    AddBank(gltfCmd, &gltf.bank);
    commands.push_back({gltfCmd, [&] { RunGltf(gltf); }, &gltf.file});

    // The analysis commands answer their exit status (1 and 3 are
    // verdicts); a failure of theirs is bad use or input, status 2.
    int verdict = 0;
    ReportOptions report;
    // The table needs a string to point to, so a failure here is told against the word "report" in
    // place of a file name.
    static const std::string reportName = "report";
    commands.push_back(
        {AddReportCommand(app, report), [&] { verdict = RunReport(report); }, &reportName, 2});
    CompareOptions compare;
    commands.push_back({AddCompareCommand(app, compare), [&] { verdict = RunCompare(compare); },
                        &compare.base, 2});
    AbOptions ab;
    commands.push_back({AddAbCommand(app, ab), [&] { verdict = RunAb(ab); }, &ab.baseCommand, 2});

    // With no argument, or an option first, the decision is left to CLI11. The test of argc comes
    // first because argv[1] is then null.
    bool known = argc < 2 || argv[1][0] == '-';
    std::string names;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string& name = commands[i].app->get_name();
        // Once `known` is true, argv[1] is no longer read, which matters when there is none.
        known = known || name == argv[1];
        // Joins the names as in "a, b and c" for the message below.
        names += (i == 0 ? "" : i + 1 == commands.size() ? " and " : ", ") + name;
    }
    // Checked ahead of the parser so that a mistyped command is answered with the list of
    // commands.
    if (!known)
        return Report("unknown command " + QuotedValue(argv[1]) + "; the commands are " + names, 2);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for --help and --version too, with exit code 0; app.exit prints their text
        // and returns that code.
        if (e.get_exit_code() == 0)
            return app.exit(e); // --help, --version
        return Report(Shortened(e.what()) + " (see qxcam --help)", 2);
    }

    for (const Command& command : commands) {
        if (!*command.app)
            continue;
        try {
            command.run();
            // Inside the try, so that an exception from the flush is reported as a failure of the
            // command.
            FlushStandardOutput();
        } catch (const ToolError& e) {
            // Passed on as it is, without adding the input's name.
            return Report(e.what(), command.failure);
        } catch (const std::bad_alloc&) {
            // Must be caught ahead of std::exception, its base class, to get this message.
            return Report(FileMessage(*command.input, 0, "out of memory"), command.failure);
        } catch (const std::exception& e) {
            // Anything else a library throws, told against the input.
            return Report(FileMessage(*command.input, 0, Shortened(e.what())), command.failure);
        }
    }
    // Still 0 after the commands that return no verdict.
    return verdict;
}
