/*
 * Loads a path into the camera library and flies it as the frame loop's camera source. The library
 * calls take no handle, so the free functions and LibraryFlight all act on one shared camera.
 * StartFlight has to succeed first; a LibraryFlight then keeps references to the Flight and the
 * options, which must outlive it. Begin starts play and writes the first view, Sample reads the
 * position for a frame, and Advance moves on. The run is over once the library leaves its playing
 * state, by itself or because Advance lowered the loop count.
 */
#include "flight.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdio>

#include "path_file.h"
#include "path_identity.h"
#include "path_name.h"
#include "qxCam.h"
#include "qxKernel.h"
#include "run_data_format.h"
#include "run_limits.h"

CameraScope::~CameraScope()
{
    quorFlyCam_Finalize();
}

std::string LaunchDirectory()
{
    char buffer[256] = {0};
    zekKernel_GetLaunchDirectory(buffer);
    buffer[255] = '\0';
    return buffer;
}

bool ResolvePathArgument(const std::string& argument, const std::string& launchDirectory,
                         PathSource& source, std::string& error)
{
    if (!NamesPathFile(argument)) {
        source.file = PathFileForName(argument, launchDirectory);
        source.libraryName = argument;
        return true;
    }
    if (!LibraryNameForFile(argument, &source.libraryName, &error)) {
        error = argument + ": " + error;
        return false;
    }
    source.file = source.libraryName;
    return true;
}

bool StartFlight(const ViewerOptions& options, Flight& flight, std::string& error)
{
    if (quorFlyCam_Initialize() != S_OK) {
        error = "cannot create the camera";
        return false;
    }
    flight.name = options.path;
    PathSource source;
    if (!ResolvePathArgument(options.path, LaunchDirectory(), source, error))
        return false;
    flight.file = source.file;
    auto refuse = [&](const std::string& reason) {
        error = flight.file + ": " + reason;
        return false;
    };
    // The viewer reads the file before the library does, so a bad file is refused with the
    // reader's own reason; a failed LoadPath yields only a status.
    if (!ReadPathFile(flight.file, flight.file, &flight.knots, &error) ||
        !FileIdentity(flight.file, flight.file, &flight.identity, &error))
        return false;
    if (quorFlyCam_LoadPath(source.libraryName.c_str()) != S_OK)
        return refuse("the camera library cannot load the path");
    flight.segments = MakePathSegments(flight.knots);
    flight.length = quorFlyCam_GetLength();
    // Written as "not greater than 0" so that a NaN length is refused along with zero and negative
    // ones.
    if (!(flight.length > 0.0f) || !(flight.segments.loopLength > 0.0))
        return refuse("the path has no length; there is nothing to fly");
    quorFlyCam_SetSpeed(options.speed);
    quorFlyCam_SetNumLoops(RunLoops(options));
    if (quorFlyCam_SetBank(options.bank) != S_OK) {
        error = "cannot set the bank";
        return false;
    }
    if (options.fixedDt > 0.0f) {
        // A length of 100 flown for 3 loops at speed 10 with a step of 0.01 takes 300 / 0.1 = 3000
        // frames. The negated comparison below also refuses a NaN or infinite count.
        const double frames = static_cast<double>(flight.length) * RunLoops(options) /
                              (static_cast<double>(options.speed) * options.fixedDt);
        if (!(frames <= kMaxRunFrames)) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "the run would take %.3g frames, more than %.0f; raise --speed or "
                          "--fixed-dt",
                          frames, kMaxRunFrames);
            error = line;
            return false;
        }
    }
    const int segments = static_cast<int>(flight.segments.chordLengths.size());
    // Segments count from 0, so with 4 of them 3 passes and 4 is refused. A negative value passes
    // too: the frame loop takes it as no load segment.
    if (options.loadSegment >= segments) {
        error = "--load-segment " + std::to_string(options.loadSegment) + ": the path has " +
                std::to_string(segments) + " segments, 0 to " + std::to_string(segments - 1);
        return false;
    }
    return true;
}

int RunLoops(const ViewerOptions& options)
{
    return options.untilStable > 0.0f ? options.maxLoops : options.loops;
}

float SpreadDt(double runDistance, float speed, long frames)
{
    // A distance of 100 at speed 10 in 5 frames gives 10 / 4.5 = 2.22 s a step: frame 4 is drawn
    // at 88.9 and the next step would reach 111.1, past the end. A count below 1 is treated as 1,
    // which also keeps the divisor positive.
    const double span = (frames > 1 ? static_cast<double>(frames) : 1.0) - 0.5;
    return static_cast<float>(runDistance / static_cast<double>(speed) / span);
}

float RunStep(const ViewerOptions& options, const Flight& flight)
{
    if (options.fixedDt > 0.0f)
        return options.fixedDt;
    if (options.spreadFrames > 0)
        return SpreadDt(static_cast<double>(flight.length) * options.loops, options.speed,
                        options.spreadFrames);
    return 0.0f;
}

CameraSample SampleCamera(const PathSegments& segments, float length)
{
    CameraSample s;
    s.distance = CameraRunDistance(quorFlyCam_GetProgress(), length);
    s.loop = quorFlyCam_GetLoop();
    s.segment = SegmentAtDistance(segments, s.distance);
    return s;
}

void LibraryFlight::EndWhenStable(const LoopTimes& times, double pct, int minLoops)
{
    // The address is kept, not a copy, so the times must live as long as this source is advanced.
    stableTimes_ = &times;
    stablePct_ = pct;
    minLoops_ = minLoops;
}

int LibraryFlight::LoopsFlown() const
{
    // Advance returns before updating loopsDone_ when the library ends the run, so the last loop
    // is missing from it and the full count is given instead. After a stable end, loopsDone_ is
    // already the lowered count.
    return ended_ && !endedStable_ ? RunLoops(options_) : loopsDone_;
}

bool LibraryFlight::Begin(qxMatrix4& view, std::string& error)
{
    // A run that --until-stable ended lowered the loop count.
    quorFlyCam_SetNumLoops(RunLoops(options_));
    loopsDone_ = 0;
    ended_ = endedStable_ = false;
    if (quorFlyCam_Play() != S_OK) {
        error = "the camera cannot play the path";
        return false;
    }
    // A step of 0 places the camera on the path without moving it: the
    // first frame shows where the run starts.
    quorFlyCam_Update(0.0f, &view);
    return true;
}

bool LibraryFlight::TakeInput(qxMatrix4&)
{
    return !window_ || glfwGetKey(window_, GLFW_KEY_ESCAPE) != GLFW_PRESS;
}

bool LibraryFlight::Measuring() const
{
    return quorFlyCam_GetState() == FC_PLAYING;
}

bool LibraryFlight::Finished() const
{
    return quorFlyCam_GetState() != FC_PLAYING;
}

CameraSample LibraryFlight::Sample() const
{
    return SampleCamera(flight_.segments, flight_.length);
}

void LibraryFlight::Advance(double seconds, qxMatrix4& view)
{
    quorFlyCam_Update(static_cast<float>(seconds), &view);
    if (quorFlyCam_GetState() != FC_PLAYING) {
        ended_ = true;
        return;
    }
    const int done = quorFlyCam_GetLoop();
    // The stability test below runs once per change of the loop count, not on every frame.
    if (done == loopsDone_)
        return;
    loopsDone_ = done;
    // With minLoops_ at 3, the first test comes when 3 loops are done. The negated comparison lets
    // the run go on when the half width is NaN.
    if (!stableTimes_ || done < minLoops_ ||
        !(LoopStability(stableTimes_->MeansMs(done)).halfWidthPct <= stablePct_))
        return;
    // With no loop left to fly, the run ends at the next knot the camera
    // passes; a step of a whole loop passes one.
    quorFlyCam_SetNumLoops(done);
    // This step lasts one loop's time: length 100 at speed 10 gives 10 s. The view it writes is
    // not drawn if the run ends here, as the frame loop then stops.
    quorFlyCam_Update(flight_.length / options_.speed, &view);
    ended_ = endedStable_ = quorFlyCam_GetState() != FC_PLAYING;
}

std::string LibraryFlight::Status() const
{
    if (!window_)
        return {};
    char line[160];
    // The library counts completed loops, so 1 is added to show the loop being flown: 0 done of 3
    // reads "LOOP 1/3". A long name is cut to fit the buffer.
    std::snprintf(line, sizeof line, "BENCH %s  LOOP %d/%d  %.1f%%  - ESC CANCELS",
                  flight_.name.c_str(), static_cast<int>(quorFlyCam_GetLoop()) + 1,
                  RunLoops(options_), static_cast<double>(quorFlyCam_GetProgress()));
    return line;
}

void LibraryFlight::Abandon()
{
    // No report for a run the library did not finish, but the monitors stop
    // so that their figures cover the frames flown.
    quorFlyCam_Stop();
    zekKernel_StopFPSMonitor(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    zekTune_StopMonitor();
}
