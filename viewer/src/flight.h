// The flight a run flies: the path loaded into the camera library, with the
// viewer's own reading of its knots (for the segment column and for laying
// the city out around it), and the camera source that flies it.
#ifndef QXCAM_VIEWER_FLIGHT_H
#define QXCAM_VIEWER_FLIGHT_H

#include <string>
#include <vector>

#include "frame_loop.h"
#include "options.h"
#include "path_knots.h"
#include "stability.h"

struct GLFWwindow;

// Finalizes the camera library when it goes out of scope, so that every way
// out of a mode releases the camera.
struct CameraScope {
    CameraScope() = default;
    CameraScope(const CameraScope&) = delete;
    CameraScope& operator=(const CameraScope&) = delete;
    ~CameraScope();
};

// The launch directory the library builds path names on.
std::string LaunchDirectory();

// What a --path argument stands for: the file the viewer reads and the
// library opens, and the name the library is given for it.
struct PathSource {
    std::string file;
    std::string libraryName;
};

// A file (NamesPathFile, path_name.h) goes to the library by its absolute
// name, and is that file; any other argument is a name, which goes to the
// library as it is and stands for PathFileForName in `launchDirectory`.
// False with one line "<argument>: <reason>" for a file the library cannot
// be given.
bool ResolvePathArgument(const std::string& argument, const std::string& launchDirectory,
                         PathSource& source, std::string& error);

struct Flight {
    std::string name;     // as given with --path
    std::string file;     // the file it stands for (ResolvePathArgument)
    std::string identity; // the file's hash, "fnv1a64:..."
    KnotList knots;
    PathSegments segments;
    float length = 0.0f; // the library's length of one loop
};

// The loops the library is set to fly in a run: --loops, or --max-loops
// with --until-stable.
int RunLoops(const ViewerOptions& options);

// Creates the camera and loads options.path (ResolvePathArgument) into it,
// then sets speed, bank
// and loops. Refuses a path the library cannot load, one without length
// (it could never be finished), a fixed step (--fixed-dt) that would take
// more than kMaxRunFrames frames (run_limits.h), and a --load-segment the
// path does not have. Every refusal of the path is one line
// "<file>: <reason>", with the shared reader's reasons (common/path_file.h)
// or the library's. The caller finalizes the camera after a failure as after
// a run.
bool StartFlight(const ViewerOptions& options, Flight& flight, std::string& error);

// The fixed time step of a run of `runDistance` at `speed` flown in
// `frames` frames: the run ends in the update after the last frame. Frame k
// is drawn at k / (frames - 0.5) of the run, so the last one is short of the
// end and the next step passes it without depending on rounding.
float SpreadDt(double runDistance, float speed, long frames);

// The fixed step of a benchmark run: --fixed-dt, or the step that spreads
// --spread-frames over the run; 0 when frames step by their time.
float RunStep(const ViewerOptions& options, const Flight& flight);

// Where the library's camera stands now: distance flown in the run (the
// library's progress times `length`, the length of the path as loaded),
// loops completed, and the segment under the distance. It asks the library
// nothing whose cost grows with the knots, as it runs every frame.
CameraSample SampleCamera(const PathSegments& segments, float length);

// The library's flight of a loaded path for one run, as bench and headless
// fly it: the run starts at Begin and is over when the library ends it. In
// a window, Esc ends the loop (cancelled) and the status line shows the run.
class LibraryFlight : public CameraSource {
  public:
    LibraryFlight(const Flight& flight, const ViewerOptions& options, GLFWwindow* window)
        : flight_(flight), options_(options), window_(window)
    {
    }

    // --until-stable: from the end of loop `minLoops` on, ends the run at
    // the end of the first loop after which `times` are stable within `pct`
    // (the library's loop count is lowered to the loops flown, and one
    // unrendered step passes the next knot, so the run ends there with its
    // report). `times` must observe the same loop.
    void EndWhenStable(const LoopTimes& times, double pct, int minLoops);

    // The loops this run completed: all of them for a run that ended.
    int LoopsFlown() const;
    // Whether --until-stable ended the run.
    bool EndedStable() const
    {
        return endedStable_;
    }

    bool Begin(qxMatrix4& view, std::string& error) override;
    bool TakeInput(qxMatrix4& view) override;
    bool Measuring() const override;
    bool Finished() const override;
    CameraSample Sample() const override;
    void Advance(double seconds, qxMatrix4& view) override;
    std::string Status() const override;
    void Abandon() override;

  private:
    const Flight& flight_;
    const ViewerOptions& options_;
    GLFWwindow* window_;
    const LoopTimes* stableTimes_ = nullptr;
    double stablePct_ = 0.0;
    int minLoops_ = 0;
    int loopsDone_ = 0; // loops completed, as last seen while playing
    bool ended_ = false;
    bool endedStable_ = false;
};

#endif
