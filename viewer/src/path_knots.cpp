#include "path_knots.h"

#include <cmath>

PathSegments MakePathSegments(const KnotList& knots)
{
    PathSegments path;
    path.chordLengths = LoopChordLengths(knots);
    for (double length : path.chordLengths)
        path.loopLength += length;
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
