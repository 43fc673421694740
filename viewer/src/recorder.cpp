/*
 * Turns keys into camera library calls and keeps the stage, knot count, length and message of one
 * recording in a Recorder. SaveTargetFor works out the target that StartRecorder stores; from then
 * on RecorderHandleKey moves between stages, and RecorderStatus turns the result into one line of
 * text. Typed characters and preview steps come in through their own functions, which do nothing
 * outside their stage. The path itself lives in the library, so the Recorder only mirrors it and
 * is updated after a call.
 */
#include "recorder.h"

#include <cstdio>
#include <filesystem>

#include "data_folder.h"
#include "path_name.h"

namespace {

// Tests plain ASCII ranges, whatever the locale, so each byte of a multi-byte UTF-8 character is
// refused too.
bool NameCharacterAllowed(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

std::string AllowedCharacters(const std::string& text)
{
    std::string kept;
    for (char c : text)
        if (NameCharacterAllowed(c))
            kept.push_back(c);
    return kept;
}

// Saves the path to the file `name` stands for; the outcome goes on screen
// (the file's own name) and on stderr (the whole file, or why not).
void Save(Recorder& s, const std::string& name)
{
    const std::string file = SaveFileFor(s.target, name);
    std::string libraryName, why;
    // An empty `why` is what counts as success below, so each way to fail has to leave a reason in
    // it.
    if (LibraryNameForFile(file, &libraryName, &why) &&
        quorFlyCam_SavePath(libraryName.c_str()) != S_OK)
        why = "the camera library could not write it (is its folder there, and writable?)";
    const bool saved = why.empty();
    const std::string shown = std::filesystem::path(file).filename().string();
    s.message = (saved ? "SAVED AS " : "COULD NOT SAVE ") + shown;
    if (saved)
        std::fprintf(stderr, "qxcam-viewer: saved the path to %s\n", libraryName.c_str());
    else
        std::fprintf(stderr, "qxcam-viewer: %s: could not save the path: %s\n", file.c_str(),
                     why.c_str());
}

// Backspace and Enter do nothing on an empty name, so no file is saved as a bare extension. Enter
// goes back to Closed even when the save fails; S then starts again from the default name, not the
// typed one.
void HandleNaming(Recorder& s, RecordKey key)
{
    if (key == RecordKey::Escape) {
        s.stage = RecordStage::Closed;
        s.message = "NOT SAVED";
    } else if (key == RecordKey::Backspace && !s.name.empty()) {
        s.name.pop_back();
    } else if (key == RecordKey::Enter && !s.name.empty()) {
        Save(s, s.name);
        s.stage = RecordStage::Closed;
    }
}

} // namespace

SaveTarget SaveTargetFor(const std::string& pathArgument, const std::string& currentFolder)
{
    SaveTarget target;
    target.folder = currentFolder;
    std::string name = pathArgument;
    if (NamesPathFile(pathArgument)) {
        const std::filesystem::path file(pathArgument);
        target.file = pathArgument;
        if (file.has_parent_path()) {
            target.folder = file.parent_path().string();
            // parent_path gives "flights" for "flights/a.quorFlyCam" but "/" for a file in the
            // root, which must not get a second slash.
            if (target.folder.back() != '/')
                target.folder += '/';
        }
        name = (file.extension() == kPathFileExtension ? file.stem() : file.filename()).string();
    }
    target.defaultName = AllowedCharacters(name);
    // The sample's name is replaced only when the argument names no file; a file given outright
    // keeps it.
    if (target.defaultName.empty() || (target.file.empty() && target.defaultName == kSampleName))
        target.defaultName = "recorded";
    return target;
}

std::string SaveFileFor(const SaveTarget& target, const std::string& name)
{
    // Compares with the filtered name: "my run.quorFlyCam" is offered as "myrun", and keeping that
    // still writes to the file with the space.
    if (!target.file.empty() && name == target.defaultName)
        return target.file;
    return target.folder + name + kPathFileExtension;
}

Recorder StartRecorder(const SaveTarget& target)
{
    Recorder s;
    s.target = target;
    if (quorFlyCam_StartRecording() != S_OK)
        s.message = "NO CAMERA";
    return s;
}

void RecorderHandleKey(Recorder& s, RecordKey key, const qxVec3& position, const qxVec3& direction,
                       qxMatrix4* view)
{
    // Comes before the general Escape test, so that Escape while naming cancels the name instead
    // of quitting.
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
                s.length = quorFlyCam_GetLength();
                s.message = "KNOT " + std::to_string(s.knots);
            } else {
                s.message = "COULD NOT ADD THE KNOT";
            }
        } else if (key == RecordKey::Enter) {
            if (s.knots < 2) {
                s.message = "ADD AT LEAST 2 KNOTS";
            } else if (quorFlyCam_StopRecording(1) == S_OK) {
                s.stage = RecordStage::Closed;
                s.length = quorFlyCam_GetLength();
                s.message = std::to_string(s.knots) + " KNOTS, CLOSED";
            } else {
                s.message = "COULD NOT CLOSE THE PATH";
            }
        }
        break;
    case RecordStage::Closed:
        if (key == RecordKey::Save) {
            s.stage = RecordStage::Naming;
            s.name = s.target.defaultName;
        } else if (key == RecordKey::Play) {
            quorFlyCam_Play();
            // A step of zero time fetches the view at the start of the path without moving along
            // it.
            quorFlyCam_Update(0.0f, view);
            s.stage = RecordStage::Previewing;
            s.message.clear();
        } else if (key == RecordKey::New) {
            quorFlyCam_StartRecording();
            s.knots = 0;
            s.length = 0.0f;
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
    // The limit holds for typing only: a longer default name is kept whole, but takes no more
    // characters until it is below 64.
    for (char c : typed)
        if (NameCharacterAllowed(c) && s.name.size() < 64)
            s.name.push_back(c);
}

void RecorderPreviewStep(Recorder& s, float dt, qxMatrix4* view)
{
    if (s.stage != RecordStage::Previewing)
        return;
    quorFlyCam_Update(dt, view);
    // Asked after the update, since that step may be the one that ends the run.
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
                      static_cast<double>(s.length));
        break;
    case RecordStage::Closed:
        std::snprintf(line, sizeof line,
                      "CLOSED  KNOTS %d  LENGTH %.1f  - S SAVE, P PLAY, N NEW, ESC QUIT", s.knots,
                      static_cast<double>(s.length));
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
    // The message is added outside the fixed buffer, so a long one is not cut off.
    std::string text = line;
    if (!s.message.empty())
        text += "  - " + s.message;
    return text;
}
