// qxcam fly: a headless run of the flight with a fixed frame time, as a
// host would fly it, frame by frame through quorFlyCam_Update. The frames
// are marked on the host's frame-rate monitor with that fixed time, so the
// library's end-of-run report is the same on every machine.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "camera.h"
#include "commands.h"
#include "console_capture.h"
#include "file_io.h"
#include "number_text.h"
#include "qxKernel.h"
#include "tool_error.h"
#include "view_math.h"

namespace {

// Runs longer than this many frames are refused rather than started.
constexpr double kMaxFrames = 50e6;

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
        Fail("--dt \"" + options.dt + "\": give a frame time above 0, such as 0.02 or 1/60");
    CheckSpeed(options.speed);
    CheckBank(options.bank);
    if (options.loops < 1)
        Fail("--loops " + std::to_string(options.loops) + ": a run lasts at least one loop");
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
    const double expected = options.loops * static_cast<double>(flight.length) /
                            (static_cast<double>(options.speed) * dt);
    if (expected > kMaxFrames)
        Fail(fmt::format("the run would take {:.0f} frames; raise --speed or --dt", expected));
    // The run ends as the camera passes the end of its last loop; the
    // margin only guards against a run that would never end.
    const long frameLimit = static_cast<long>(expected * 1.01) + 16;

    ApplyBank(options.bank);
    quorFlyCam_SetSpeed(options.speed);
    quorFlyCam_SetNumLoops(options.loops);

    std::unique_ptr<PendingOutput> csv;
    std::string csvText;
    if (!options.csv.empty()) {
        csv = std::make_unique<PendingOutput>(options.csv);
        csvText = kCsvHeader;
    } else {
        fmt::print("{}", TableHeader());
    }

    ConsoleCapture console;
    quorFlyCam_Play();
    long frame = 0;
    while (quorFlyCam_GetState() == FC_PLAYING) {
        if (frame >= frameLimit)
            Fail(fmt::format("the run did not end after {} frames", frame));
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
        if (csv)
            csvText += CsvRow(f);
        else
            fmt::print("{}", TableRow(f));
    }

    if (csv) {
        csv->WriteAll(csvText);
        csv->Commit();
    }
    // The library's report, then the tool's account of the run.
    fmt::print("{}\n\n", console.Text().empty() ? "(no report)" : console.Text());
    fmt::print("flew {} loop{} of {:.3f} in {} frames of {:.6g} ({:.4f} in all) at speed {}{}\n",
               options.loops, options.loops == 1 ? "" : "s", flight.length, frame, dtSeconds,
               static_cast<double>(frame) * dtSeconds, FloatText(options.speed),
               csv ? ", frames in " + options.csv : "");
}
