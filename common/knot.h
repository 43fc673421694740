// One recorded knot as the camera stores it and every format carries it: a
// position and a look direction, six 32-bit floats (24 bytes, the layout of
// a knot in a path file).
#ifndef QXCAM_COMMON_KNOT_H
#define QXCAM_COMMON_KNOT_H

#include <vector>

#include "qxCam.h"

struct KnotRecord {
    qxVec3 position;
    qxVec3 direction;
};

using KnotList = std::vector<KnotRecord>;

// Whether the last of at least two knots is the closing copy of the first:
// equal to it bit for bit, as the recording makes it (so -0 differs from 0,
// and a NaN equals the same NaN).
bool EndsWithClosingCopy(const KnotList& knots);

// The straight distance between two positions, worked out in double
// precision: the chord the camera measures between two knots.
double ChordLength(const qxVec3& a, const qxVec3& b);

// The chord of each segment of the loop the camera flies over the knots:
// segment i runs from knot i to knot (i + 1) mod (n - 1), as the last knot
// of a recorded path is the closing copy of the first. Empty for fewer than
// two knots.
std::vector<double> LoopChordLengths(const KnotList& knots);

// The distance of each knot from knot 0 along the chords between the
// knots, summed in double precision in order: the sum quorFlyCam_GetLength
// makes, so the last is the path's length (before its rounding to float).
// Empty for no knot.
std::vector<double> ChordDistances(const KnotList& knots);

// Knots read from a text format, with the line each one starts on (0 when
// the format cannot tell).
struct ParsedKnots {
    KnotList knots;
    std::vector<int> lines;
};

#endif
