// What record mode does with each key, apart from the window: the stages of
// a recording and the camera calls they make. Record mode maps GLFW keys to
// RecordKey and draws RecorderStatus on screen.
#ifndef QXCAM_VIEWER_RECORDER_H
#define QXCAM_VIEWER_RECORDER_H

#include <string>

#include "qxCam.h"

enum class RecordStage {
    Recording,  // K adds knots, Enter closes
    Closed,     // S names and saves, P flies the path, N starts anew
    Naming,     // typing the name to save under; Enter saves, Esc cancels
    Previewing, // the camera flies the closed path; P goes back
};

enum class RecordKey { Knot, Enter, Save, Play, New, Escape, Backspace };

// Where S saves: a name typed on screen becomes <folder><name>.quorFlyCam,
// and the default name, kept as it is, saves to `file` when there is one.
struct SaveTarget {
    std::string folder;      // ends with '/'
    std::string defaultName; // letters, digits, '_' and '-' only
    std::string file;        // the file record mode's --path names, if it names one
};

// The target for record mode's --path, in `currentFolder` (ending with
// '/'): a file (NamesPathFile) is saved to as given, with its name less
// .quorFlyCam as the default name and its folder for other names; any other
// argument is the default name of a file in the current folder. The default
// name keeps only the characters a typed name may have, and is never the
// sample flight's, so that it is not saved over by accident.
SaveTarget SaveTargetFor(const std::string& pathArgument, const std::string& currentFolder);

// The file that saving under `name` writes.
std::string SaveFileFor(const SaveTarget& target, const std::string& name);

struct Recorder {
    RecordStage stage = RecordStage::Recording;
    int knots = 0;       // knots added by the user (the closing copy not counted)
    float length = 0.0f; // of the path as it stands, taken when it changes
    SaveTarget target;
    std::string name;    // while naming
    std::string message; // the outcome of the last action, shown on screen
    bool quit = false;
};

// Starts a recording on the current camera, to be saved to `target`.
Recorder StartRecorder(const SaveTarget& target);

// One key. position and direction are where the free-flight camera stands
// and looks (used by Knot). When a preview starts, the library's first view
// matrix is written to *view.
void RecorderHandleKey(Recorder& recorder, RecordKey key, const qxVec3& position,
                       const qxVec3& direction, qxMatrix4* view);

// Characters typed while naming: letters, digits, '_' and '-' are kept, so
// that the name stays inside the library's path folder (no separator, no
// ':'), up to 64 of them.
void RecorderTypeText(Recorder& recorder, const std::string& typed);

// Advances a preview by dt; back to Closed when the run has ended.
void RecorderPreviewStep(Recorder& recorder, float dt, qxMatrix4* view);

std::string RecorderStatus(const Recorder& recorder);

#endif
