// Record mode: free flight with WASD (or the arrow keys), Q/E down and up,
// Shift faster, the mouse to look. K adds a knot where the camera stands,
// looking where it looks; Enter closes the path; then S saves it under a name
// typed on screen, P flies it, N starts a new recording. While recording, S
// flies backwards; once the path is closed it saves (the arrow keys still
// fly backwards).
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "flight_run.h"
#include "free_fly.h"
#include "mode_common.h"
#include "qxCam.h"
#include "qxKernel.h"
#include "recorder.h"
#include "scene.h"
#include "window_input.h"

namespace {

using Clock = std::chrono::steady_clock;

bool ToRecordKey(int key, RecordKey& out)
{
    switch (key) {
    case GLFW_KEY_K:
        out = RecordKey::Knot;
        return true;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
        out = RecordKey::Enter;
        return true;
    case GLFW_KEY_S:
        out = RecordKey::Save;
        return true;
    case GLFW_KEY_P:
        out = RecordKey::Play;
        return true;
    case GLFW_KEY_N:
        out = RecordKey::New;
        return true;
    case GLFW_KEY_ESCAPE:
        out = RecordKey::Escape;
        return true;
    case GLFW_KEY_BACKSPACE:
        out = RecordKey::Backspace;
        return true;
    default:
        return false;
    }
}

int Axis(GLFWwindow* w, int plus, int plusAlt, int minus, int minusAlt, bool minusEnabled)
{
    int v = 0;
    if (KeyHeld(w, plus) || KeyHeld(w, plusAlt))
        ++v;
    if ((minusEnabled && KeyHeld(w, minus)) || KeyHeld(w, minusAlt))
        --v;
    return v;
}

} // namespace

int RunRecordMode(const ViewerOptions& options)
{
    GlContext ctx;
    std::string error;
    if (!CreateWindowContext(ctx, options.width, options.height, "qxcam-viewer: record", error))
        return Fail(error);
    WindowInput input;
    AttachWindowInput(ctx.window, input);
    glfwSetInputMode(ctx.window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
    if (glfwRawMouseMotionSupported())
        glfwSetInputMode(ctx.window, GLFW_RAW_MOUSE_MOTION, GLFW_TRUE);

    const std::vector<PathKnot> course = LoadCourse();
    const Scene scene = BuildScene(course);
    Renderer renderer;
    TextOverlay overlay;
    if (!CreateRenderer(renderer, scene, error) || !CreateTextOverlay(overlay, error) ||
        quorFlyCam_Initialize() != S_OK || !MakeFrameDirectory(options.pngDir, error)) {
        PrintError(error.empty() ? "no camera" : error);
        quorFlyCam_Finalize();
        DestroyContext(ctx);
        return kExitFailure;
    }
    quorFlyCam_SetSpeed(options.speed);
    quorFlyCam_SetNumLoops(options.loops);
    Recorder recorder = StartRecorder(options.path);

    FreeFly fly;
    if (!course.empty())
        FreeFlyLookAlong(fly, course[0].position, course[0].direction);
    qxMatrix4 libraryView{};
    const float fov = FieldOfViewRadians(options);
    Clock::time_point last = Clock::now();
    long frames = 0;
    // The time the last frame spent reading and writing its image, which the
    // measured step includes but the frame's time does not.
    double lastCaptureSeconds = 0.0;
    while (!recorder.quit && !glfwWindowShouldClose(ctx.window)) {
        if (options.frames > 0 && frames >= options.frames)
            break;
        glfwPollEvents();
        const Clock::time_point now = Clock::now();
        const float seconds = std::chrono::duration<float>(now - last).count();
        last = now;

        const bool wasNaming = recorder.stage == RecordStage::Naming;
        for (int key : input.pressed) {
            RecordKey k;
            if (ToRecordKey(key, k))
                RecorderHandleKey(recorder, k, fly.position, FreeFlyForward(fly), &libraryView);
        }
        // The S that opened the name prompt is not part of the name.
        if (wasNaming)
            RecorderTypeText(recorder, input.typed);
        const double mouseDx = input.mouseDx, mouseDy = input.mouseDy;
        ClearWindowInput(input);

        if (recorder.stage == RecordStage::Previewing) {
            RecorderPreviewStep(recorder, options.fixedDt > 0.0f ? options.fixedDt : seconds,
                                &libraryView);
        } else if (recorder.stage != RecordStage::Naming) {
            FreeFlyInput move;
            GLFWwindow* w = ctx.window;
            const bool sFlies = recorder.stage == RecordStage::Recording;
            move.forward = Axis(w, GLFW_KEY_W, GLFW_KEY_UP, GLFW_KEY_S, GLFW_KEY_DOWN, sFlies);
            move.strafe = Axis(w, GLFW_KEY_D, GLFW_KEY_RIGHT, GLFW_KEY_A, GLFW_KEY_LEFT, true);
            move.rise = Axis(w, GLFW_KEY_E, GLFW_KEY_E, GLFW_KEY_Q, GLFW_KEY_Q, true);
            move.fast = KeyHeld(w, GLFW_KEY_LEFT_SHIFT) || KeyHeld(w, GLFW_KEY_RIGHT_SHIFT);
            move.mouseDx = mouseDx;
            move.mouseDy = mouseDy;
            FreeFlyStep(fly, move, seconds);
        }

        const qxMatrix4 view =
            recorder.stage == RecordStage::Previewing ? libraryView : FreeFlyView(fly);
        BeginFrame(ctx);
        FrameCounts counts = DrawScene(renderer, view, ctx.width, ctx.height, fov);
        DrawOverlayLine(overlay, RecorderStatus(recorder), ctx.width, ctx.height, counts);
        double captureSeconds = 0.0;
        if (!options.pngDir.empty()) {
            Image image;
            if (!CaptureFrame(ctx, options.pngDir, frames, image, captureSeconds, error))
                PrintError(error);
        }
        PresentFrame(ctx);
        if (recorder.stage == RecordStage::Previewing)
            MarkFrame(static_cast<double>(seconds) - lastCaptureSeconds, counts);
        lastCaptureSeconds = captureSeconds;
        ++frames;
    }
    quorFlyCam_Finalize();
    DestroyTextOverlay(overlay);
    DestroyRenderer(renderer);
    DestroyContext(ctx);
    return 0;
}
