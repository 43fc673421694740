// qxcam fly: a headless run of the flight with a fixed frame time, as a
// host would fly it, frame by frame through quorFlyCam_Update. The frames
// are marked on the host's frame-rate monitor with that fixed time, so the
// library's end-of-run report is the same on every machine.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "commands/commands.h"
#include "file_io.h"
#include "flight/camera.h"
#include "flight/console_capture.h"
#include "flight/view_math.h"
#include "formats/number_text.h"
#include "frame_time.h"
#include "message_text.h"
#include "qxKernel.h"
#include "run_limits.h"
#include "tool_error.h"

namespace {

// The CSV is written whenever this much of it is waiting.
constexpr std::size_t kCsvPiece = 1 << 20;

struct FlyFrame {
    long frame;
    double time;
    float distance; // along the path from knot 0, in the current loop
    int segment;
    int loop;
    qxVec3 position;
    Quatd orientation;
    float progress;
};

std::string CsvRow(const FlyFrame& f)
{
    return fmt::format("{},{:.6f},{},{},{},{},{},{},{:.7f},{:.7f},{:.7f},{:.7f},{}\n", f.frame,
                       f.time, FloatText(f.distance), f.segment, f.loop, FloatText(f.position.x),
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

const char* kCsvHeader = "frame,time,distance,segment,loop,px,py,pz,qx,qy,qz,qw,progress\n";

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
    if (options.loops < 1)
        Fail("--loops " + std::to_string(options.loops) + ": a run lasts at least one loop");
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
    const std::string pace = "--speed " + FloatText(options.speed) + " and --dt " + FloatText(dt);
    if (!std::isfinite(step) || step == 0.0f)
        FailFile(options.file, "at " + pace + " the step of a frame, " + FloatText(step) +
                                   ", is out of the range of a 32-bit float; change --speed or "
                                   "--dt");
    const std::vector<float> chords = LoopChords(flight.knots);
    double loop = 0.0;
    for (float chord : chords)
        loop += chord;
    const double expected = options.loops * loop / step;
    if (expected > kMaxRunFrames)
        FailFile(options.file, fmt::format("at {} the run would take {:.0f} frames, more than "
                                           "{:.0f}; raise --speed or --dt",
                                           pace, expected, kMaxRunFrames));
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

} // namespace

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
    quorFlyCam_SetNumLoops(options.loops);

    std::unique_ptr<PendingOutput> csv;
    std::string csvText;
    if (!options.csv.empty()) {
        csv = std::make_unique<PendingOutput>(options.csv, std::vector<std::string>{options.file});
        csvText = kCsvHeader;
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
        f.loop = quorFlyCam_GetLoop();
        f.progress = quorFlyCam_GetProgress();
        const float run = f.progress / 100.0f * flight.length;
        f.distance = std::fmax(
            0.0f, std::fmin(run - static_cast<float>(f.loop) * flight.length, flight.length));
        f.segment = SegmentAt(flight, f.distance);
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
                         Counted(static_cast<unsigned>(options.loops), "loop"), flight.length,
                         Counted(static_cast<std::uint64_t>(frame), "frame"), dtSeconds,
                         static_cast<double>(frame) * dtSeconds, FloatText(options.speed),
                         csv ? ", frames in " + options.csv : ""));
}
