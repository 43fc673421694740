// The tool's use of the camera library: it owns the library's one camera
// for the life of a command and asks it for everything about a flight.
//
// - Knot distances are summed here the way the library sums its path
//   length: the distance of knot i is the length quorFlyCam_GetLength would
//   report for the path of knots 0..i.
// - The camera along the path is flown (see flight_samples.h): positions
//   from quorFlyCam_GetPosition, orientations from the view matrices that
//   quorFlyCam_Update writes.
#ifndef QXCAM_TOOL_CAMERA_H
#define QXCAM_TOOL_CAMERA_H

#include <cstddef>
#include <string>
#include <vector>

#include "knot.h"
#include "qxCam.h"

// Throws ToolError("the camera library refused " + what) unless `result`
// is S_OK.
void CheckCamera(qxResult result, const std::string& what);

// Creates the camera; quorFlyCam_Finalize runs when it goes out of scope.
class CameraScope {
  public:
    CameraScope();
    ~CameraScope();
    CameraScope(const CameraScope&) = delete;
    CameraScope& operator=(const CameraScope&) = delete;
};

// A path file loaded into the camera.
struct Flight {
    std::string shownName;           // the name as given on the command line
    KnotList knots;                  // as stored in the file, the closing copy included
    std::vector<float> knotDistance; // distance of each knot from knot 0
    float length = 0.0f;             // quorFlyCam_GetLength of the loaded path
};

// Points the camera's curve holds: the recorded knots and the closing copy.
// Knots past these are not on the curve.
constexpr std::size_t kCurvePoints = 1024;

// The most knots a recording may hold: with the closing copy the recording
// adds, they fill the camera's curve.
constexpr std::size_t kMaxRecordedKnots = kCurvePoints - 1;

// The name handed to quorFlyCam_LoadPath/SavePath for a file argument, by
// LibraryNameForFile (path_name.h). Throws ToolError naming the file.
std::string LibraryFileName(const std::string& fileArgument);

// Reads and checks the file, works out the knot distances and loads it into
// the camera (which must exist). Throws ToolError naming the file.
Flight LoadFlight(const std::string& fileArgument);

// The --bank and --speed options as the commands take them: a finite bank
// factor, a finite speed above 0. Throw ToolError naming the option.
void CheckBank(float bank);
void CheckSpeed(float speed);

// quorFlyCam_Pause when the camera plays. Throws ToolError.
void PauseIfPlaying();

// quorFlyCam_SetBank (pausing first if playing). Throws ToolError.
void ApplyBank(float bank);

// The length of each segment of the loop the camera flies, as it measures
// them: segment i runs from knot i to knot i + 1, and the last one from
// knot count - 2 back to knot 0 (the last knot is the closing copy of the
// first, so the loop's period is count - 1); each is the chord's length
// rounded to a 32-bit float. One segment of length 0 for a single knot,
// none for no knots.
std::vector<float> LoopChords(const KnotList& knots);

#endif
