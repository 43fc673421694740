// Play mode: fly a path for its loops in a window. Space pauses and resumes,
// R stops (rewinds), Esc quits. Frames are marked to the frame-rate monitor
// while the camera plays, each with its own measured duration, so a pause
// does not count as a slow frame.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>

#include "flight_run.h"
#include "mode_common.h"
#include "qxCam.h"
#include "qxKernel.h"
#include "scene.h"
#include "window_input.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string PlayStatus(const ViewerOptions& options, bool runComplete)
{
    const FC_STATE state = quorFlyCam_GetState();
    const char* what = state == FC_PLAYING ? "PLAY" : runComplete ? "RUN COMPLETE" : "STOPPED";
    char line[200];
    std::snprintf(line, sizeof line, "%s %s  LOOP %d/%d  %.1f%%  - SPACE %s, R STOP, ESC QUIT",
                  what, options.path.c_str(), static_cast<int>(quorFlyCam_GetLoop()) + 1,
                  options.loops, static_cast<double>(quorFlyCam_GetProgress()),
                  state == FC_PLAYING ? "PAUSE" : "PLAY");
    return line;
}

} // namespace

int RunPlayMode(const ViewerOptions& options)
{
    GlContext ctx;
    std::string error;
    if (!CreateWindowContext(ctx, options.width, options.height, "qxcam-viewer: play", error))
        return Fail(error);
    // The path first: a missing one is reported before the world is built.
    PathSegments path;
    if (!StartFlight(options, path, error) || !MakeFrameDirectory(options.pngDir, error)) {
        quorFlyCam_Finalize();
        DestroyContext(ctx);
        return Fail(error);
    }
    WindowInput input;
    AttachWindowInput(ctx.window, input);
    const Scene scene = BuildScene(LoadCourse());
    Renderer renderer;
    TextOverlay overlay;
    int status = 0;
    if (!CreateRenderer(renderer, scene, error) || !CreateTextOverlay(overlay, error))
        status = kExitFailure;

    const float fov = FieldOfViewRadians(options);
    qxMatrix4 view{};
    bool runComplete = false;
    long frames = 0;
    if (status == 0) {
        quorFlyCam_Play();
        quorFlyCam_Update(0.0f, &view);
    }
    Clock::time_point last = Clock::now();
    while (status == 0 && !glfwWindowShouldClose(ctx.window)) {
        if (options.frames > 0 && frames >= options.frames)
            break;
        glfwPollEvents();
        bool quit = false;
        for (int key : input.pressed) {
            if (key == GLFW_KEY_ESCAPE) {
                quit = true;
            } else if (key == GLFW_KEY_SPACE) {
                if (quorFlyCam_GetState() == FC_PLAYING) {
                    quorFlyCam_Pause();
                } else {
                    runComplete = false;
                    quorFlyCam_Play();
                    quorFlyCam_Update(0.0f, &view);
                }
            } else if (key == GLFW_KEY_R) {
                quorFlyCam_Stop();
                runComplete = false;
            }
        }
        ClearWindowInput(input);
        if (quit)
            break;

        const bool playing = quorFlyCam_GetState() == FC_PLAYING;
        BeginFrame(ctx);
        FrameCounts counts = DrawScene(renderer, view, ctx.width, ctx.height, fov);
        DrawOverlayLine(overlay, PlayStatus(options, runComplete), ctx.width, ctx.height, counts);
        // Reading and writing the image is not part of the frame's time.
        double captureSeconds = 0.0;
        if (!options.pngDir.empty()) {
            Image image;
            if (!CaptureFrame(ctx, options.pngDir, frames, image, captureSeconds, error)) {
                status = kExitFailure;
                break;
            }
        }
        PresentFrame(ctx);
        const Clock::time_point now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - last).count();
        last = now;
        ++frames;
        if (playing) {
            MarkFrame(elapsed - captureSeconds, counts);
            quorFlyCam_Update(
                options.fixedDt > 0.0f ? options.fixedDt : static_cast<float>(elapsed), &view);
            if (quorFlyCam_GetState() != FC_PLAYING) {
                // The run ended in that update; the library printed its report.
                runComplete = true;
                std::printf("\n");
                std::fflush(stdout);
            }
        }
    }
    if (status != 0)
        PrintError(error);
    quorFlyCam_Finalize();
    DestroyTextOverlay(overlay);
    DestroyRenderer(renderer);
    DestroyContext(ctx);
    return status;
}
