/*
 * Turns keys, typed text and preview time into stage changes on one Recorder and calls to the
 * quorFlyCam library, which holds the path itself. StartRecorder comes first because it opens the
 * recording. After that RecorderHandleKey moves between stages, RecorderTypeText edits the name
 * while naming, and RecorderPreviewStep runs the flight and closes it when the library stops
 * playing. RecorderStatus only reads the state, so it can be called in any stage.
 */
#include "recorder.h"

#include <cstdio>

namespace {

bool NameCharacterAllowed(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// Enter and Backspace do nothing on an empty name. Enter ends naming whether or not the save
// worked; the message tells which, and Save can open naming again.
void HandleNaming(Recorder& s, RecordKey key)
{
    if (key == RecordKey::Escape) {
        s.stage = RecordStage::Closed;
        s.message = "NOT SAVED";
    } else if (key == RecordKey::Backspace && !s.name.empty()) {
        s.name.pop_back();
    } else if (key == RecordKey::Enter && !s.name.empty()) {
        const bool saved = quorFlyCam_SavePath(s.name.c_str()) == S_OK;
        s.message = (saved ? "SAVED AS " : "COULD NOT SAVE ") + s.name;
        std::fprintf(stderr, "qxcam-viewer: %s path '%s'\n",
                     saved ? "saved the" : "could not save the", s.name.c_str());
        s.stage = RecordStage::Closed;
    }
}

} // namespace

Recorder StartRecorder(const std::string& defaultName)
{
    Recorder s;
    s.defaultName = defaultName == "sample" || defaultName.empty() ? "recorded" : defaultName;
    if (quorFlyCam_StartRecording() != S_OK)
        s.message = "NO CAMERA";
    return s;
}

void RecorderHandleKey(Recorder& s, RecordKey key, const qxVec3& position, const qxVec3& direction,
                       qxMatrix4* view)
{
    // Naming comes before the Escape test below, so Escape cancels the name there instead of
    // quitting the program.
    if (s.stage == RecordStage::Naming) {
        HandleNaming(s, key);
        return;
    }
    if (key == RecordKey::Escape) {
        s.quit = true;
        return;
    }
    switch (s.stage) {
    case RecordStage::Recording:
        if (key == RecordKey::Knot) {
            if (quorFlyCam_AddKnot(&position, &direction) == S_OK) {
                ++s.knots;
                s.message = "KNOT " + std::to_string(s.knots);
            } else {
                s.message = "COULD NOT ADD THE KNOT";
            }
        } else if (key == RecordKey::Enter) {
            // Tested before the library is asked, so the stage stays Recording and more knots can
            // be added.
            if (s.knots < 2) {
                s.message = "ADD AT LEAST 2 KNOTS";
            } else if (quorFlyCam_StopRecording(1) == S_OK) {
                s.stage = RecordStage::Closed;
                s.message = std::to_string(s.knots) + " KNOTS, CLOSED";
            } else {
                s.message = "COULD NOT CLOSE THE PATH";
            }
        }
        break;
    case RecordStage::Closed:
        if (key == RecordKey::Save) {
            s.stage = RecordStage::Naming;
            // Starting from the default name lets Enter save at once without typing.
            s.name = s.defaultName;
        } else if (key == RecordKey::Play) {
            quorFlyCam_Play();
            // An update of zero time fetches the first view without moving the flight along.
            quorFlyCam_Update(0.0f, view);
            s.stage = RecordStage::Previewing;
            s.message.clear();
        } else if (key == RecordKey::New) {
            quorFlyCam_StartRecording();
            s.knots = 0;
            s.stage = RecordStage::Recording;
            s.message = "NEW RECORDING";
        }
        break;
    case RecordStage::Previewing:
        if (key == RecordKey::Play) {
            quorFlyCam_Stop();
            s.stage = RecordStage::Closed;
        }
        break;
    case RecordStage::Naming:
        break;
    }
}

void RecorderTypeText(Recorder& s, const std::string& typed)
{
    if (s.stage != RecordStage::Naming)
        return;
    // The limit is tested per character, so long text is cut and not refused: with 62 characters
    // present, typing "a/bcd" adds a and b and drops the rest.
    for (char c : typed)
        if (NameCharacterAllowed(c) && s.name.size() < 64)
            s.name.push_back(c);
}

void RecorderPreviewStep(Recorder& s, float dt, qxMatrix4* view)
{
    if (s.stage != RecordStage::Previewing)
        return;
    quorFlyCam_Update(dt, view);
    // The state is read after the update, so *view has already been passed to the last step when
    // the stage closes.
    if (quorFlyCam_GetState() != FC_PLAYING) {
        std::printf("\n"); // after the library's report
        std::fflush(stdout);
        s.stage = RecordStage::Closed;
    }
}

std::string RecorderStatus(const Recorder& s)
{
    char line[240];
    switch (s.stage) {
    case RecordStage::Recording:
        std::snprintf(line, sizeof line,
                      "RECORD  KNOTS %d  LENGTH %.1f  - K KNOT, ENTER CLOSE, ESC QUIT", s.knots,
                      static_cast<double>(quorFlyCam_GetLength()));
        break;
    case RecordStage::Closed:
        std::snprintf(line, sizeof line,
                      "CLOSED  KNOTS %d  LENGTH %.1f  - S SAVE, P PLAY, N NEW, ESC QUIT", s.knots,
                      static_cast<double>(quorFlyCam_GetLength()));
        break;
    case RecordStage::Naming:
        std::snprintf(line, sizeof line, "SAVE AS: %s_  - ENTER SAVES, ESC CANCELS",
                      s.name.c_str());
        break;
    case RecordStage::Previewing:
        std::snprintf(line, sizeof line, "PLAY  %.1f%%  - P BACK TO FREE FLIGHT",
                      static_cast<double>(quorFlyCam_GetProgress()));
        break;
    }
    // snprintf cuts a line that does not fit the buffer; the message is added to the string
    // afterwards and has no such limit.
    std::string text = line;
    if (!s.message.empty())
        text += "  - " + s.message;
    return text;
}
