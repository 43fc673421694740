// Play mode: fly a path for its loops in a window, at the display's pace
// (vsync). Space pauses and resumes, R stops (rewinds), Esc quits. Frames
// are marked to the frame-rate monitor while the camera plays, each with
// its own measured time, so a pause does not count as a slow frame.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>

#include "flight.h"
#include "modes.h"
#include "qxCam.h"
#include "run_outputs.h"
#include "stage.h"
#include "window_input.h"

namespace {

class PlayControl : public CameraSource {
  public:
    PlayControl(const Flight& flight, const ViewerOptions& options, WindowInput& input)
        : flight_(flight), options_(options), input_(input)
    {
    }

    bool Begin(qxMatrix4& view, std::string& error) override
    {
        if (quorFlyCam_Play() != S_OK) {
            error = "the camera cannot play the path";
            return false;
        }
        quorFlyCam_Update(0.0f, &view);
        return true;
    }

    bool TakeInput(qxMatrix4& view) override
    {
        bool quit = false;
        for (int key : input_.pressed) {
            if (key == GLFW_KEY_ESCAPE) {
                quit = true;
            } else if (key == GLFW_KEY_SPACE) {
                if (quorFlyCam_GetState() == FC_PLAYING) {
                    quorFlyCam_Pause();
                } else {
                    runComplete_ = false;
                    quorFlyCam_Play();
                    quorFlyCam_Update(0.0f, &view);
                }
            } else if (key == GLFW_KEY_R) {
                quorFlyCam_Stop();
                runComplete_ = false;
            }
        }
        ClearWindowInput(input_);
        return !quit;
    }

    bool Measuring() const override
    {
        return quorFlyCam_GetState() == FC_PLAYING;
    }
    bool Finished() const override
    {
        return false;
    }
    CameraSample Sample() const override
    {
        return SampleCamera(flight_.segments, flight_.length);
    }

    void Advance(double seconds, qxMatrix4& view) override
    {
        if (quorFlyCam_GetState() != FC_PLAYING)
            return;
        quorFlyCam_Update(static_cast<float>(seconds), &view);
        if (quorFlyCam_GetState() != FC_PLAYING) {
            // The run ended in that update; the library printed its report.
            runComplete_ = true;
            std::printf("\n");
            std::fflush(stdout);
        }
    }

    std::string Status() const override
    {
        const FC_STATE state = quorFlyCam_GetState();
        const char* what = state == FC_PLAYING ? "PLAY" : runComplete_ ? "RUN COMPLETE" : "STOPPED";
        char line[200];
        std::snprintf(line, sizeof line, "%s %s  LOOP %d/%d  %.1f%%  - SPACE %s, R STOP, ESC QUIT",
                      what, flight_.name.c_str(), static_cast<int>(quorFlyCam_GetLoop()) + 1,
                      options_.loops, static_cast<double>(quorFlyCam_GetProgress()),
                      state == FC_PLAYING ? "PAUSE" : "PLAY");
        return line;
    }

    void Abandon() override {}

  private:
    const Flight& flight_;
    const ViewerOptions& options_;
    WindowInput& input_;
    bool runComplete_ = false;
};

} // namespace

int RunPlayMode(const ViewerOptions& options)
{
    std::string error;
    CameraScope camera;
    Flight flight;
    Stage stage;
    if (!OpenFlightStage(options, flight, stage, error))
        return Fail(error);
    WindowInput input;
    AttachWindowInput(stage.context->window, input);

    PlayControl source(flight, options, input);
    return RunInteractiveLoop(stage, source, options, RunInputs(options, flight.file));
}
