#include "path_knots.h"

#include <cmath>

namespace {

double Distance(const qxVec3& a, const qxVec3& b)
{
    double dx = static_cast<double>(b.x) - a.x;
    double dy = static_cast<double>(b.y) - a.y;
    double dz = static_cast<double>(b.z) - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

std::string PathFileForName(const std::string& name, const std::string& launchDirectory)
{
    if (name.find(':') != std::string::npos || (!name.empty() && name[0] == '/'))
        return name;
    std::string file = launchDirectory + "base/__worlds/" + name + ".quorFlyCam";
    for (char& c : file)
        if (c == '\\')
            c = '/';
    return file;
}

PathSegments MakePathSegments(const KnotList& knots)
{
    PathSegments path;
    if (knots.size() < 2)
        return path;
    const std::size_t period = knots.size() - 1;
    for (std::size_t i = 0; i < period; ++i) {
        double length = Distance(knots[i].position, knots[(i + 1) % period].position);
        path.chordLengths.push_back(length);
        path.loopLength += length;
    }
    return path;
}

int SegmentAtDistance(const PathSegments& path, double distance)
{
    if (!(path.loopLength > 0.0) || !std::isfinite(distance))
        return -1;
    double d = std::fmod(distance, path.loopLength);
    if (d < 0.0)
        d += path.loopLength;
    for (std::size_t i = 0; i < path.chordLengths.size(); ++i) {
        if (path.chordLengths[i] > d)
            return static_cast<int>(i);
        d -= path.chordLengths[i];
    }
    // Rounding left the distance at the very end of the loop.
    return static_cast<int>(path.chordLengths.size()) - 1;
}
