#include "camera.h"

#include <algorithm>

#include "file_io.h"
#include "path_file.h"
#include "tool_error.h"

namespace {

constexpr std::size_t kLibraryNameLimit = 255;

void Check(qxResult result, const std::string& what)
{
    if (result != S_OK)
        Fail("the camera library refused " + what);
}

} // namespace

CameraScope::CameraScope()
{
    Check(quorFlyCam_Initialize(), "to create its camera");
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
                                   " characters; the camera library takes at most 255");
    return path;
}

Flight LoadFlight(const std::string& fileArgument)
{
    Flight flight;
    flight.shownName = fileArgument;
    flight.path = LibraryFileName(fileArgument);
    flight.knots = ReadPathFile(flight.path, fileArgument).knots;

    // The distance of knot i: the length of the path through knots 0..i.
    Check(quorFlyCam_StartRecording(), "to start a recording");
    flight.knotDistance.reserve(flight.knots.size());
    for (const KnotRecord& knot : flight.knots) {
        Check(quorFlyCam_AddKnot(&knot.position, &knot.direction), "a knot");
        flight.knotDistance.push_back(quorFlyCam_GetLength());
    }

    if (quorFlyCam_LoadPath(flight.path.c_str()) != S_OK)
        FailFile(fileArgument, "the camera library could not load the path file");
    flight.length = quorFlyCam_GetLength();
    return flight;
}

void ApplyBank(float bank)
{
    if (quorFlyCam_GetState() == FC_PLAYING)
        Check(quorFlyCam_Pause(), "to pause");
    Check(quorFlyCam_SetBank(bank), "the bank factor");
}

CameraLook LookAt(float distance)
{
    CameraLook look{};
    quorFlyCam_SetPosition(distance);
    if (quorFlyCam_GetState() != FC_PLAYING)
        Check(quorFlyCam_Play(), "to play");
    Check(quorFlyCam_Update(0.0f, &look.view), "to update");
    Check(quorFlyCam_GetPosition(&look.position), "to report its position");
    return look;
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
