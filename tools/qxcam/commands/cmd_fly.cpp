// qxcam fly: a headless run of the flight with a fixed frame time, as a
// host would fly it, frame by frame through quorFlyCam_Update. The frames
// are marked on the host's frame-rate monitor with that fixed time, so the
// library's end-of-run report is the same on every machine.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <fmt/format.h>

#include <CLI/CLI.hpp>

#include "commands/command.h"
#include "file_io.h"
#include "flight/camera.h"
#include "flight/console_capture.h"
#include "flight/view_math.h"
#include "formats/number_text.h"
#include "frame_time.h"
#include "message_text.h"
#include "qxKernel.h"
#include "run_data_format.h"
#include "run_limits.h"
#include "tool_error.h"

namespace {

struct FlyOptions {
    std::string file;
    float speed = 75.0f;
    float bank = 5.0f;
    long long loops = 1;
    std::string dt = "1/60";
    std::string csv; // the frames CSV; empty: a table on standard output
};

// The most loops a run may last.
constexpr long long kMaxFlyLoops = 1000000;

// The CSV is written whenever this much of it is waiting.
constexpr std::size_t kCsvPiece = 1 << 20;

struct FlyFrame {
    long frame;
    double time;
    double frameMs;
    double distance; // flown in the run, over the loops (run_data_format.h)
    int segment;
    int loop;
    qxVec3 position;
    Quatd orientation;
    float progress;
};

std::string CsvRow(const FlyFrame& f)
{
    return fmt::format("{},{:.6f},{},{},{},{},{},{},{},{:.7f},{:.7f},{:.7f},{:.7f},{}\n", f.frame,
                       f.time, f.frameMs, f.distance, f.loop, f.segment, FloatText(f.position.x),
                       FloatText(f.position.y), FloatText(f.position.z), f.orientation.x,
                       f.orientation.y, f.orientation.z, f.orientation.w, FloatText(f.progress));
}

std::string TableRow(const FlyFrame& f)
{
    return fmt::format("{:7} {:10.4f} {:10.3f} {:5} {:4} {:10.3f} {:10.3f} {:10.3f} {:9.6f} "
                       "{:9.6f} {:9.6f} {:9.6f} {:9.3f}\n",
                       f.frame, f.time, f.distance, f.segment, f.loop, f.position.x, f.position.y,
                       f.position.z, f.orientation.x, f.orientation.y, f.orientation.z,
                       f.orientation.w, f.progress);
}

// The run-data columns, then the camera's own.
std::string CsvHeader()
{
    std::vector<std::string> columns = {kColumnFrame, kColumnTime, kColumnFrameMs};
    columns.insert(columns.end(), kPlaceFramesColumns.begin(), kPlaceFramesColumns.end());
    for (const char* own : {"px", "py", "pz", "qx", "qy", "qz", "qw", "progress"})
        columns.emplace_back(own);
    return FramesCsvHeader(columns);
}

std::string TableHeader()
{
    return fmt::format("{:>7} {:>10} {:>10} {:>5} {:>4} {:>10} {:>10} {:>10} {:>9} {:>9} {:>9} "
                       "{:>9} {:>9}\n",
                       "frame", "time", "distance", "seg", "loop", "x", "y", "z", "qx", "qy", "qz",
                       "qw", "progress%");
}

void CheckOptions(const FlyOptions& options, double* dt)
{
    if (!ParseFrameTime(options.dt, dt))
        Fail("--dt " + QuotedValue(options.dt) +
             ": give a frame time above 0, such as 0.02 or 1/60");
    CheckSpeed(options.speed);
    CheckBank(options.bank);
    if (options.loops < 1 || options.loops > kMaxFlyLoops)
        Fail("--loops " + std::to_string(options.loops) +
             ": give a whole number of loops from 1 to " + std::to_string(kMaxFlyLoops));
}

// Refuses a run that would not end, or would take too long, before it
// starts, and gives the frames it is expected to take. The camera moves
// dt × speed a frame, in 32-bit floats: that step must be finite, and
// within a segment its distance grows only while the step is more than
// half a unit in the last place of it, so every segment must be shorter
// than the distance where that stops.
double CheckRunEnds(const Flight& flight, const FlyOptions& options, float dt)
{
    const float step = dt * options.speed;
    const std::string pace =
        "--speed " + FloatText(options.speed) + " and --dt " + ShownValue(options.dt);
    if (!std::isfinite(step) || step == 0.0f)
        FailFile(options.file, "at " + pace + " the step of a frame, " + FloatText(step) +
                                   ", is out of the range of a 32-bit float; change --speed or "
                                   "--dt");
    const std::vector<float> chords = LoopChords(flight.knots);
    double loop = 0.0;
    for (float chord : chords)
        loop += chord;
    const double expected = static_cast<double>(options.loops) * loop / step;
    if (expected > kMaxRunFrames)
        FailFile(options.file, fmt::format("at {} the run would take {} frames, more than "
                                           "{:.0f}; raise --speed or --dt",
                                           pace, NumberText(expected), kMaxRunFrames));
    // The first power of two whose unit in the last place is 2 × step or
    // more.
    const int exponent = std::ilogb(step);
    const bool powerOfTwo = std::ldexp(1.0f, exponent) == step;
    const double stall = std::ldexp(1.0, exponent + (powerOfTwo ? 24 : 25));
    for (std::size_t i = 0; i < chords.size(); ++i)
        if (chords[i] >= stall)
            FailFile(options.file,
                     fmt::format("the segment from knot {} is {} long, and at {} a frame moves "
                                 "the camera {}: its 32-bit distance stops growing at {:g}, so "
                                 "the run would never end; raise --speed or --dt",
                                 i, FloatText(chords[i]), pace, FloatText(step), stall));
    return expected;
}

void RunFly(const FlyOptions& options)
{
    double dtSeconds = 0.0;
    CheckOptions(options, &dtSeconds);
    const float dt = static_cast<float>(dtSeconds);

    CameraScope camera;
    const Flight flight = LoadFlight(options.file);
    if (!(flight.length > 0.0f))
        FailFile(options.file, "the path has no length; there is nothing to fly");
    const double expected = CheckRunEnds(flight, options, dt);
    // The run ends as the camera passes the end of its last loop; the
    // margin only guards against a fault that would keep it from ending.
    const long frameLimit = static_cast<long>(expected * 1.01) + 16;

    ApplyBank(options.bank);
    quorFlyCam_SetSpeed(options.speed);
    quorFlyCam_SetNumLoops(static_cast<int>(options.loops));
    const std::vector<double> knotDistance = ChordDistances(flight.knots);

    std::unique_ptr<PendingOutput> csv;
    std::string csvText;
    if (!options.csv.empty()) {
        csv = std::make_unique<PendingOutput>(options.csv, std::vector<std::string>{options.file});
        csvText = CsvHeader();
    } else {
        PrintOut(TableHeader());
    }

    ConsoleCapture console;
    quorFlyCam_Play();
    long frame = 0;
    while (quorFlyCam_GetState() == FC_PLAYING) {
        if (frame >= frameLimit)
            FailFile(options.file, fmt::format("the run did not end after {} frames", frame));
        ++frame;
        zekKernel_FrameDoneTimed(dtSeconds, 0, 0, 0);
        qxMatrix4 view{};
        console.Begin();
        quorFlyCam_Update(dt, &view);
        console.End();

        FlyFrame f{};
        f.frame = frame;
        f.time = static_cast<double>(frame) * dtSeconds;
        f.frameMs = dtSeconds * 1000.0;
        f.loop = quorFlyCam_GetLoop();
        f.progress = quorFlyCam_GetProgress();
        f.distance = CameraRunDistance(f.progress, flight.length);
        f.segment = SegmentAtRunDistance(knotDistance, f.distance);
        quorFlyCam_GetPosition(&f.position);
        f.orientation = LibraryQuatFromView(view);
        if (csv) {
            csvText += CsvRow(f);
            // Written in pieces, so that a long run holds little of it.
            if (csvText.size() >= kCsvPiece) {
                csv->WriteAll(csvText);
                csvText.clear();
            }
        } else
            PrintOut(TableRow(f));
    }

    if (csv) {
        csv->WriteAll(csvText);
        csv->Commit();
    }
    // The library's report, then the tool's account of the run.
    PrintOut(fmt::format("{}\n\n", console.Text().empty() ? "(no report)" : console.Text()));
    PrintOut(fmt::format("flew {} of {:.3f} in {} of {:.6g} ({:.4f} in all) at speed {}{}\n",
                         Counted(static_cast<std::uint64_t>(options.loops), "loop"), flight.length,
                         Counted(static_cast<std::uint64_t>(frame), "frame"), dtSeconds,
                         static_cast<double>(frame) * dtSeconds, FloatText(options.speed),
                         csv ? ", frames in " + options.csv : ""));
}

Command AddFly(CLI::App& app)
{
    auto options = std::make_shared<FlyOptions>();
    CLI::App* command = app.add_subcommand(
        "fly", "Fly the path headless with a fixed frame time: one line per frame, then the "
               "run's report");
    command->add_option("FILE", options->file, "path file")->required();
    command->add_option("--speed", options->speed, "distance per second")->capture_default_str();
    AddBankOption(command, &options->bank);
    command->add_option("--loops", options->loops, "loops the run lasts")->capture_default_str();
    command->add_option("--dt", options->dt, "frame time in seconds, such as 0.02 or 1/60")
        ->capture_default_str();
    command->add_option("--frames-csv,--csv", options->csv,
                        "write the frames as a frames CSV of run data to this file instead (- "
                        "for standard output); --csv is another name for it");
    return {command,
            [options] {
                RunFly(*options);
                return 0;
            },
            [options] { return options->file; }};
}

const CommandRegistration registration{40, AddFly};

} // namespace
