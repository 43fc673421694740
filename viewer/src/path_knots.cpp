/*
 * Sums a path's chord lengths once and keeps them beside the knot distances, so that finding a
 * segment needs only those distances.
 */
#include "path_knots.h"

#include "run_data_format.h"

PathSegments MakePathSegments(const KnotList& knots)
{
    PathSegments path;
    path.chordLengths = LoopChordLengths(knots);
    for (double length : path.chordLengths)
        path.loopLength += length;
    path.knotDistance = ChordDistances(knots);
    return path;
}

int SegmentAtDistance(const PathSegments& path, double distance)
{
    return SegmentAtRunDistance(path.knotDistance, distance);
}
