// What the viewer works out from a path file's knots: the segments the
// camera walks, so that it can tell which segment the camera is on. The
// knots themselves are read with the shared reader (common/path_file.h).
#ifndef QXCAM_VIEWER_PATH_KNOTS_H
#define QXCAM_VIEWER_PATH_KNOTS_H

#include <vector>

#include "knot.h"

// The segments of a loaded path, as the camera walks them: segment i runs
// from knot i to knot (i + 1) mod (n - 1), because the last knot of a
// recorded path is the closing copy of the first.
struct PathSegments {
    std::vector<double> chordLengths; // one per segment
    double loopLength = 0.0;          // sum of the chord lengths
    std::vector<double> knotDistance; // of every knot from knot 0 (ChordDistances)
};

PathSegments MakePathSegments(const KnotList& knots);

// The segment that lies `distance` (flown in the run) along the path, by the
// run-data rule (SegmentAtRunDistance in run_data_format.h): around the
// loop, and a distance right on a knot in the segment that starts there (the
// camera itself stays on the segment before at t = 1 for that one frame).
// -1 for a path without length.
int SegmentAtDistance(const PathSegments& path, double distance);

#endif
