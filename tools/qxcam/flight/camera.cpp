/*
 * Calls to the camera library and checks of its arguments are gathered here, and a refusal becomes
 * a thrown error. The library's calls take no camera handle, so all of them act on the same
 * camera: a CameraScope has to be alive before LoadFlight or ApplyBank is used, and loading
 * another flight affects every later call.
 */
#include "flight/camera.h"

#include <algorithm>
#include <cmath>

#include "file_io.h"
#include "float_text.h"
#include "path_file.h"
#include "path_name.h"
#include "tool_error.h"

namespace {

// The distance of knot i from knot 0, rounded to float once: the length
// quorFlyCam_GetLength would report for the path of knots 0..i.
std::vector<float> KnotDistances(const KnotList& knots)
{
    std::vector<float> distances;
    for (double d : ChordDistances(knots))
        distances.push_back(static_cast<float>(d));
    return distances;
}

} // namespace

void CheckCamera(qxResult result, const std::string& what)
{
    if (result != S_OK)
        Fail("the camera library refused " + what);
}

CameraScope::CameraScope()
{
    // If this throws, the destructor does not run, so quorFlyCam_Finalize is not called for a
    // camera that was never created.
    CheckCamera(quorFlyCam_Initialize(), "to create its camera");
}

CameraScope::~CameraScope()
{
    quorFlyCam_Finalize();
}

std::string LibraryFileName(const std::string& fileArgument)
{
    std::string name, error;
    if (!LibraryNameForFile(fileArgument, &name, &error))
        FailFile(fileArgument, error);
    return name;
}

Flight LoadFlight(const std::string& fileArgument)
{
    Flight flight;
    flight.shownName = fileArgument;
    const std::string path = LibraryFileName(fileArgument);
    std::string error;
    // The tool's own read comes first, so a bad file is reported with its exact reason before the
    // camera is touched.
    Check(ReadPathFile(path, fileArgument, &flight.knots, &error), error);

    flight.knotDistance = KnotDistances(flight.knots);
    if (quorFlyCam_LoadPath(path.c_str()) != S_OK)
        // Our own read of the file went through, so the library was most
        // likely refused the open: it asks for the file unshared.
        FailFile(fileArgument, "the camera library could not load the path file; it opens "
                               "path files unshared, so another program may be using it");
    // Read only after the load succeeded, since the length is that of the path the camera holds.
    flight.length = quorFlyCam_GetLength();
    return flight;
}

void CheckBank(float bank)
{
    if (!std::isfinite(bank))
        Fail("--bank: the bank factor must be a finite number");
}

void CheckSpeed(float speed)
{
    // Infinity is above 0, so it needs the separate test for a finite value.
    if (!std::isfinite(speed) || !(speed > 0.0f))
        Fail("--speed " + FloatText(speed) + ": the speed must be above 0");
}

void PauseIfPlaying()
{
    if (quorFlyCam_GetState() == FC_PLAYING)
        CheckCamera(quorFlyCam_Pause(), "to pause");
}

void ApplyBank(float bank)
{
    // The camera is left paused afterwards; nothing here resumes it.
    PauseIfPlaying();
    CheckCamera(quorFlyCam_SetBank(bank), "the bank factor");
}

std::vector<float> LoopChords(const KnotList& knots)
{
    std::vector<float> chords;
    // A single knot has no chord to measure, so its one segment of length 0 is added by hand.
    if (knots.size() == 1)
        chords.push_back(0.0f);
    for (double chord : LoopChordLengths(knots))
        chords.push_back(static_cast<float>(chord));
    return chords;
}
