// What every mode draws with, set up in one place: the GL context (a window
// or offscreen), the surface, the world (the city, or the glTF scene of
// --scene) and the frame renderer. Members go
// in the order they are released: the renderer and the world before the
// surface, and all of them before the context.
#ifndef QXCAM_VIEWER_STAGE_H
#define QXCAM_VIEWER_STAGE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flight.h"
#include "frame_renderer.h"
#include "gl_context.h"
#include "gl_surface.h"
#include "options.h"
#include "path_knots.h"
#include "world.h"

struct StageRequest {
    bool headless = true;
    WindowRequest window;  // when not headless
    bool fixedSize = true; // the frame keeps its size whatever the window does
    int width = 640;       // of the frame
    int height = 360;
    int samples = 4;
    bool glDebug = false;
    bool overlay = false; // a status line over the frames
    float fovYRadians = 1.0471976f;
    std::string scene;                 // a glTF scene to draw in place of the city
    std::uint64_t textureBudget = 0;   // bytes of the scene's decoded textures
    KnotList course;                   // the city is laid out around it
    nlohmann::ordered_json courseInfo; // where the course came from
};

struct Stage {
    std::unique_ptr<GlContext> context;
    std::unique_ptr<GlSurface> surface;
    std::unique_ptr<World> world;
    FrameRenderer renderer;

    Stage() = default;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
};

// The stage a mode's options ask for: offscreen for --headless, else a
// window titled after the mode (bench: fixed size, swaps not paced; play
// and record: resizable, at the display's pace), with the options' frame
// size, samples, field of view, --gl-debug and --scene, and a status line
// in a window. The course is the caller's to give.
StageRequest StageRequestFor(const ViewerOptions& options);

// Sets the stage up; false with a message at the first part that fails
// (what was made is released with the stage).
bool OpenStage(const StageRequest& request, Stage& stage, std::string& error);

// What play, bench and headless do first: check the outputs, start the
// camera on options.path (a bad path is refused before any window opens),
// then set the stage up with the scene, or the city around that flight. The
// caller holds a CameraScope. False with a message at the first step that fails.
bool OpenFlightStage(const ViewerOptions& options, Flight& flight, Stage& stage,
                     std::string& error);

// The files a run reads, which no output may overwrite: the path file and
// the --scene file when there is one.
std::vector<std::string> RunInputs(const ViewerOptions& options, const std::string& pathFile);

// The loop of play and record: the stage's frames with `source` moving the
// camera, marked to the monitor, written with --png (never over one of the
// `inputs`), until the user quits or --max-frames. The process's exit
// status (a failure is printed).
int RunInteractiveLoop(Stage& stage, CameraSource& source, const ViewerOptions& options,
                       const std::vector<std::string>& inputs);

#endif
