#include "camera.h"

#include <algorithm>
#include <cmath>

#include "file_io.h"
#include "number_text.h"
#include "path_file.h"
#include "tool_error.h"

namespace {

// The distance of knot i from knot 0: the chord lengths up to it summed in
// double precision, in order, and rounded to float once. This is the sum
// quorFlyCam_GetLength makes over a path, so the distance of the last knot
// is the loaded path's length.
std::vector<float> KnotDistances(const KnotList& knots)
{
    std::vector<float> distances;
    distances.reserve(knots.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < knots.size(); ++i) {
        if (i > 0) {
            const qxVec3& a = knots[i - 1].position;
            const qxVec3& b = knots[i].position;
            const double dx = static_cast<double>(b.x) - a.x;
            const double dy = static_cast<double>(b.y) - a.y;
            const double dz = static_cast<double>(b.z) - a.z;
            sum += std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        distances.push_back(static_cast<float>(sum));
    }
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
    CheckCamera(quorFlyCam_Initialize(), "to create its camera");
}

CameraScope::~CameraScope()
{
    quorFlyCam_Finalize();
}

std::string LibraryFileName(const std::string& fileArgument)
{
    const std::string path = AbsolutePath(fileArgument);
    if (path.find('\\') != std::string::npos)
        FailFile(fileArgument, "the name holds a '\\', which the host's file library reads as a "
                               "folder separator; rename the file");
    if (path.size() > kLibraryNameLimit)
        FailFile(fileArgument, "the full path has " + std::to_string(path.size()) +
                                   " characters; the camera library takes at most " +
                                   std::to_string(kLibraryNameLimit));
    return path;
}

Flight LoadFlight(const std::string& fileArgument)
{
    Flight flight;
    flight.shownName = fileArgument;
    flight.path = LibraryFileName(fileArgument);
    flight.knots = ReadPathFile(flight.path, fileArgument);

    flight.knotDistance = KnotDistances(flight.knots);
    if (quorFlyCam_LoadPath(flight.path.c_str()) != S_OK)
        // Our own read of the file went through, so the library was most
        // likely refused the open: it asks for the file unshared.
        FailFile(fileArgument, "the camera library could not load the path file; it opens "
                               "path files unshared, so another program may be using it");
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
    if (!std::isfinite(speed) || !(speed > 0.0f))
        Fail("--speed " + FloatText(speed) + ": the speed must be above 0");
}

void ApplyBank(float bank)
{
    if (quorFlyCam_GetState() == FC_PLAYING)
        CheckCamera(quorFlyCam_Pause(), "to pause");
    CheckCamera(quorFlyCam_SetBank(bank), "the bank factor");
}

int SegmentAt(const Flight& flight, float distanceInLoop)
{
    const int segments = static_cast<int>(flight.knots.size()) - 1;
    if (segments < 1)
        return 0;
    // Knot distances rise along the array; the last knot closes the loop.
    const auto begin = flight.knotDistance.begin();
    const auto end = begin + segments;
    const auto above = std::lower_bound(begin, end, distanceInLoop);
    const int segment = static_cast<int>(above - begin) - 1;
    return std::clamp(segment, 0, segments - 1);
}
