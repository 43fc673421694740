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
};

PathSegments MakePathSegments(const KnotList& knots);

// The segment that lies `distance` along the chords from knot 0, around the
// loop: the first segment whose end lies strictly beyond the distance. A
// distance of exactly the end of segment k gives segment k + 1 (the camera
// itself stays on segment k at t = 1 for that one frame). -1 for a path
// without length.
int SegmentAtDistance(const PathSegments& path, double distance);

#endif
