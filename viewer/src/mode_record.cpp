// Record mode: free flight with WASD (or the arrow keys), Q/E down and up,
// Shift faster, the mouse to look. K adds a knot where the camera stands,
// looking where it looks; Enter closes the path; then S saves it under a name
// typed on screen, P flies it, N starts a new recording. While recording, S
// flies backwards; once the path is closed it saves.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "flight_run.h"
#include "free_fly.h"
#include "modes.h"
#include "png_file.h"
#include "qxCam.h"
#include "scene.h"
#include "window_input.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Stage { Recording, Closed, Naming, Previewing };

// A name the library files under base/__worlds/: letters, digits, '_' and
// '-' only, so that it can neither leave that folder nor name a full path.
bool NameCharacterAllowed(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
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

std::string RecordStatus(Stage stage, int knots, const std::string& name,
                         const std::string& message)
{
    char line[240];
    switch (stage) {
    case Stage::Recording:
        std::snprintf(line, sizeof line,
                      "RECORD  KNOTS %d  LENGTH %.1f  - K KNOT, ENTER CLOSE, ESC QUIT", knots,
                      static_cast<double>(quorFlyCam_GetLength()));
        break;
    case Stage::Closed:
        std::snprintf(line, sizeof line,
                      "CLOSED  KNOTS %d  LENGTH %.1f  - S SAVE, P PLAY, N NEW, ESC QUIT", knots,
                      static_cast<double>(quorFlyCam_GetLength()));
        break;
    case Stage::Naming:
        std::snprintf(line, sizeof line, "SAVE AS: %s_  - ENTER SAVES, ESC CANCELS", name.c_str());
        break;
    case Stage::Previewing:
        std::snprintf(line, sizeof line, "PLAY  %.1f%%  - P BACK TO FREE FLIGHT",
                      static_cast<double>(quorFlyCam_GetProgress()));
        break;
    }
    std::string text = line;
    if (!message.empty())
        text += "  - " + message;
    return text;
}

} // namespace

int RunRecordMode(const ViewerOptions& options)
{
    GlContext ctx;
    std::string error;
    if (!CreateWindowContext(ctx, options.width, options.height, "qxcam-viewer: record", error)) {
        std::fprintf(stderr, "qxcam-viewer: %s\n", error.c_str());
        return kExitFailure;
    }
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
        quorFlyCam_Initialize() != S_OK || quorFlyCam_StartRecording() != S_OK) {
        std::fprintf(stderr, "qxcam-viewer: %s\n", error.empty() ? "no camera" : error.c_str());
        quorFlyCam_Finalize();
        DestroyContext(ctx);
        return kExitFailure;
    }
    quorFlyCam_SetSpeed(options.speed);
    quorFlyCam_SetNumLoops(options.loops);

    FreeFly fly;
    if (!course.empty())
        FreeFlyLookAlong(fly, course[0].position, course[0].direction);
    // The sample flight is not to be overwritten by accident.
    const std::string defaultName = options.path == "sample" ? "recorded" : options.path;
    Stage stage = Stage::Recording;
    std::string name;
    std::string message;
    int knots = 0;
    qxMatrix4 libraryView{};
    const float fov = options.fovDegrees * 3.14159265f / 180.0f;
    Clock::time_point last = Clock::now();
    long frames = 0;
    bool quit = false;
    std::error_code ec;
    while (!quit && !glfwWindowShouldClose(ctx.window)) {
        if (options.frames > 0 && frames >= options.frames)
            break;
        glfwPollEvents();
        const Clock::time_point now = Clock::now();
        const float seconds = std::chrono::duration<float>(now - last).count();
        last = now;

        for (int key : input.pressed) {
            if (stage == Stage::Naming) {
                if (key == GLFW_KEY_ESCAPE) {
                    stage = Stage::Closed;
                } else if (key == GLFW_KEY_BACKSPACE && !name.empty()) {
                    name.pop_back();
                } else if ((key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER) && !name.empty()) {
                    const bool saved = quorFlyCam_SavePath(name.c_str()) == S_OK;
                    message = (saved ? "SAVED AS " : "COULD NOT SAVE ") + name;
                    std::fprintf(stderr, "qxcam-viewer: %s path '%s'\n",
                                 saved ? "saved the" : "could not save the", name.c_str());
                    stage = Stage::Closed;
                }
                continue;
            }
            if (key == GLFW_KEY_ESCAPE) {
                quit = true;
            } else if (key == GLFW_KEY_K && stage == Stage::Recording) {
                const qxVec3 direction = FreeFlyForward(fly);
                if (quorFlyCam_AddKnot(&fly.position, &direction) == S_OK) {
                    ++knots;
                    message = "KNOT " + std::to_string(knots);
                } else {
                    message = "COULD NOT ADD THE KNOT";
                }
            } else if ((key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER) &&
                       stage == Stage::Recording) {
                if (knots < 2) {
                    message = "ADD AT LEAST 2 KNOTS";
                } else if (quorFlyCam_StopRecording(1) == S_OK) {
                    stage = Stage::Closed;
                    message = std::to_string(knots) + " KNOTS, CLOSED";
                } else {
                    message = "COULD NOT CLOSE THE PATH";
                }
            } else if (key == GLFW_KEY_S && stage == Stage::Closed) {
                stage = Stage::Naming;
                name = defaultName;
                input.typed.clear(); // the S itself is not part of the name
            } else if (key == GLFW_KEY_P && stage == Stage::Closed) {
                quorFlyCam_Play();
                quorFlyCam_Update(0.0f, &libraryView);
                stage = Stage::Previewing;
                message.clear();
            } else if (key == GLFW_KEY_P && stage == Stage::Previewing) {
                quorFlyCam_Stop();
                stage = Stage::Closed;
            } else if (key == GLFW_KEY_N && stage == Stage::Closed) {
                quorFlyCam_StartRecording();
                knots = 0;
                stage = Stage::Recording;
                message = "NEW RECORDING";
            }
        }
        if (stage == Stage::Naming)
            for (char c : input.typed)
                if (NameCharacterAllowed(c) && name.size() < 64)
                    name.push_back(c);
        const double mouseDx = input.mouseDx, mouseDy = input.mouseDy;
        ClearWindowInput(input);

        if (stage == Stage::Previewing) {
            quorFlyCam_Update(options.fixedDt > 0.0f ? options.fixedDt : seconds, &libraryView);
            if (quorFlyCam_GetState() != FC_PLAYING) {
                std::printf("\n"); // after the library's report
                std::fflush(stdout);
                stage = Stage::Closed;
            }
        } else if (stage != Stage::Naming) {
            FreeFlyInput move;
            GLFWwindow* w = ctx.window;
            // S is the save key once the path is closed; the arrow keys still fly.
            const bool sFlies = stage == Stage::Recording;
            move.forward = Axis(w, GLFW_KEY_W, GLFW_KEY_UP, GLFW_KEY_S, GLFW_KEY_DOWN, sFlies);
            move.strafe = Axis(w, GLFW_KEY_D, GLFW_KEY_RIGHT, GLFW_KEY_A, GLFW_KEY_LEFT, true);
            move.rise = Axis(w, GLFW_KEY_E, GLFW_KEY_E, GLFW_KEY_Q, GLFW_KEY_Q, true);
            move.fast = KeyHeld(w, GLFW_KEY_LEFT_SHIFT) || KeyHeld(w, GLFW_KEY_RIGHT_SHIFT);
            move.mouseDx = mouseDx;
            move.mouseDy = mouseDy;
            FreeFlyStep(fly, move, seconds);
        }

        const qxMatrix4 view = stage == Stage::Previewing ? libraryView : FreeFlyView(fly);
        BeginFrame(ctx);
        FrameCounts counts = DrawScene(renderer, view, ctx.width, ctx.height, fov);
        DrawOverlayLine(overlay, RecordStatus(stage, knots, name, message), ctx.width, ctx.height,
                        counts);
        if (!options.pngDir.empty()) {
            char file[32];
            std::snprintf(file, sizeof file, "/frame_%05ld.png", frames);
            std::filesystem::create_directories(options.pngDir, ec);
            if (!WritePng(options.pngDir + file, ReadFrame(ctx), error))
                std::fprintf(stderr, "qxcam-viewer: %s\n", error.c_str());
        }
        PresentFrame(ctx);
        ++frames;
    }
    quorFlyCam_Finalize();
    DestroyTextOverlay(overlay);
    DestroyRenderer(renderer);
    DestroyContext(ctx);
    return 0;
}
