// Record mode: free flight with WASD (or the arrow keys), Q/E down and up,
// Shift faster, the mouse to look. K adds a knot where the camera stands,
// looking where it looks; Enter closes the path; then S saves it under a name
// typed on screen, P flies it, N starts a new recording. While recording, S
// flies backwards; once the path is closed it saves (the arrow keys still
// fly backwards). S saves into the current folder, or to the file --path
// names. The city is laid out around the sample flight; a scene (--scene)
// starts free flight at its bounds, at a speed for its size.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "data_folder.h"
#include "flight.h"
#include "free_fly.h"
#include "modes.h"
#include "path_file.h"
#include "path_name.h"
#include "qxCam.h"
#include "recorder.h"
#include "run_outputs.h"
#include "stage.h"
#include "window_input.h"

namespace {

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

// The free-flight camera, and the library's while a recorded path is
// previewed; only the preview's frames are measured.
class RecordControl : public CameraSource {
  public:
    RecordControl(GLFWwindow* window, WindowInput& input, Recorder& recorder,
                  const KnotRecord& start, float speed)
        : window_(window), input_(input), recorder_(recorder)
    {
        FreeFlyLookAlong(fly_, start.position, start.direction);
        fly_.speed = speed;
    }

    bool Begin(qxMatrix4& view, std::string&) override
    {
        view = FreeFlyView(fly_);
        return true;
    }

    bool TakeInput(qxMatrix4& view) override
    {
        const bool wasNaming = recorder_.stage == RecordStage::Naming;
        for (int key : input_.pressed) {
            RecordKey k;
            if (ToRecordKey(key, k))
                RecorderHandleKey(recorder_, k, fly_.position, FreeFlyForward(fly_), &libraryView_);
        }
        // The S that opened the name prompt is not part of the name.
        if (wasNaming)
            RecorderTypeText(recorder_, input_.typed);
        move_ = FreeFlyInput{};
        if (recorder_.stage != RecordStage::Naming && recorder_.stage != RecordStage::Previewing) {
            const bool sFlies = recorder_.stage == RecordStage::Recording;
            GLFWwindow* w = window_;
            move_.forward = Axis(w, GLFW_KEY_W, GLFW_KEY_UP, GLFW_KEY_S, GLFW_KEY_DOWN, sFlies);
            move_.strafe = Axis(w, GLFW_KEY_D, GLFW_KEY_RIGHT, GLFW_KEY_A, GLFW_KEY_LEFT, true);
            move_.rise = Axis(w, GLFW_KEY_E, GLFW_KEY_E, GLFW_KEY_Q, GLFW_KEY_Q, true);
            move_.fast = KeyHeld(w, GLFW_KEY_LEFT_SHIFT) || KeyHeld(w, GLFW_KEY_RIGHT_SHIFT);
            move_.mouseDx = input_.mouseDx;
            move_.mouseDy = input_.mouseDy;
        }
        ClearWindowInput(input_);
        view = CurrentView();
        return !recorder_.quit;
    }

    bool Measuring() const override
    {
        return recorder_.stage == RecordStage::Previewing;
    }
    bool Finished() const override
    {
        return false;
    }

    CameraSample Sample() const override
    {
        if (!Measuring())
            return CameraSample{};
        return SampleCamera(PathSegments{}, recorder_.length);
    }

    void Advance(double seconds, qxMatrix4& view) override
    {
        if (recorder_.stage == RecordStage::Previewing)
            RecorderPreviewStep(recorder_, static_cast<float>(seconds), &libraryView_);
        else
            FreeFlyStep(fly_, move_, static_cast<float>(seconds));
        view = CurrentView();
    }

    std::string Status() const override
    {
        return RecorderStatus(recorder_);
    }
    void Abandon() override {}

  private:
    qxMatrix4 CurrentView() const
    {
        return recorder_.stage == RecordStage::Previewing ? libraryView_ : FreeFlyView(fly_);
    }

    GLFWwindow* window_;
    WindowInput& input_;
    Recorder& recorder_;
    FreeFly fly_;
    FreeFlyInput move_;
    qxMatrix4 libraryView_{};
};

// The knots of the sample flight, around which record mode's city is laid
// out; none (with a warning) when its file cannot be read.
KnotList SampleCourse()
{
    KnotList knots;
    const std::string file = PathFileForName(kSampleName, LaunchDirectory());
    std::string error;
    if (!ReadPathFile(file, file, &knots, &error)) {
        std::fprintf(stderr, "qxcam-viewer: %s; the city has no course\n", error.c_str());
        knots.clear();
    }
    return knots;
}

} // namespace

int RunRecordMode(const ViewerOptions& options)
{
    std::string error;
    if (!CheckPngFolder(options, error))
        return Fail(error);
    CameraScope camera;
    if (quorFlyCam_Initialize() != S_OK)
        return Fail("cannot create the camera");
    quorFlyCam_SetSpeed(options.speed);
    quorFlyCam_SetNumLoops(options.loops);
    quorFlyCam_SetBank(options.bank);

    StageRequest request = StageRequestFor(options);
    if (request.scene.empty())
        request.course = SampleCourse();
    Stage stage;
    if (!OpenStage(request, stage, error))
        return Fail(error);
    GLFWwindow* window = stage.context->window;
    WindowInput input;
    AttachWindowInput(window, input);
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
    if (glfwRawMouseMotionSupported())
        glfwSetInputMode(window, GLFW_RAW_MOUSE_MOTION, GLFW_TRUE);

    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    Recorder recorder = StartRecorder(SaveTargetFor(options.path, ec ? "" : here.string() + "/"));
    RecordControl source(window, input, recorder, stage.world->StartPose(),
                         stage.world->FreeFlightSpeed());
    return RunInteractiveLoop(stage, source, options,
                              RunInputs(options, PathFileForName(kSampleName, LaunchDirectory())));
}
