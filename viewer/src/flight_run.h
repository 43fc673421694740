// A run of the camera along a loaded path, frame by frame, as the benchmark
// and headless modes fly it: render with the library's view matrix, mark the
// frame to the kernel's frame-rate monitor, advance the camera.
#ifndef QXCAM_VIEWER_FLIGHT_RUN_H
#define QXCAM_VIEWER_FLIGHT_RUN_H

#include <string>
#include <vector>

#include "contact_sheet.h"
#include "frames_csv.h"
#include "gl_context.h"
#include "options.h"
#include "path_knots.h"
#include "renderer.h"
#include "text_overlay.h"

// The launch directory the library builds path names on.
std::string LaunchDirectory();

// The knots of the sample flight, around which the world is built; empty
// (with a warning on stderr) when its file is missing.
std::vector<PathKnot> LoadCourse();

// Loads options.path into the camera (which must exist), sets speed, bank
// and loops, and reads the path's knots for the segment column. Refuses a
// path without length, which the camera could never finish.
bool PrepareFlight(const ViewerOptions& options, PathSegments& path, std::string& error);

// Creates the camera and prepares the flight (PrepareFlight). When the
// camera cannot be created, `error` says so; the caller finalizes the camera
// after a failure as after a run.
bool StartFlight(const ViewerOptions& options, PathSegments& path, std::string& error);

// Creates the directory --png writes the frames into, unless `dir` is empty.
bool MakeFrameDirectory(const std::string& dir, std::string& error);

// Reads back the frame just drawn and, unless `pngDir` is empty, writes it
// as pngDir/frame_NNNNN.png (NNNNN the frame number). It waits for the
// rendering first, which belongs to the frame's time; `seconds` is the time
// spent reading and writing after that, which does not.
bool CaptureFrame(GlContext& ctx, const std::string& pngDir, long frame, Image& image,
                  double& seconds, std::string& error);

// Where the camera stands now.
CameraSample SampleCamera(const PathSegments& path);

// The time step that flies a run of `runDistance` at `speed` in `frames`
// frames: the run ends in the update after the last frame. Frame k is drawn
// at k / (frames - 0.5) of the run, so the last one is short of the end and
// the next step passes it without depending on rounding.
float SpreadDt(double runDistance, float speed, long frames);

struct FlightResult {
    long frames = 0;
    bool ended = false;     // the run ended: the library printed its report
    bool cutShort = false;  // --frames was reached first
    bool cancelled = false; // the window was closed
};

struct FlightOutputs {
    std::vector<CameraSample> samples; // one per frame the monitor recorded
    ContactSheet sheet;
};

// Flies one run. `overlay` may be null (no status line).
bool FlyRun(GlContext& ctx, Renderer& renderer, TextOverlay* overlay, const ViewerOptions& options,
            const PathSegments& path, FlightResult& result, FlightOutputs& outputs,
            std::string& error);

// Writes what the options ask for after a run: the JSON summary, the frames
// CSV and the contact sheet.
bool WriteRunFiles(const ViewerOptions& options, const PathSegments& path,
                   const FlightOutputs& outputs, std::string& error);

#endif
