// The flight every benchmark uses: one closed loop through a scene volume
// that climbs and descends and turns both ways, sampled at any number of
// knots, each looking along the chord to the next knot.
#ifndef QXCAM_BENCH_BENCH_PATH_H
#define QXCAM_BENCH_BENCH_PATH_H

#include <stdint.h>

#include "qxCam.h"

struct BenchKnot {
    qxVec3 position;
    qxVec3 direction;
};

// Knot i of the loop sampled at `count` knots.
BenchKnot BenchPath_Knot(int32_t i, int32_t count);

// Resets the host, creates the camera and records `recorded` knots of the
// loop, then stops the recording closed: the camera holds recorded + 1
// knots (the last one the closing copy) and `recorded` segments. False when
// the library refused any step.
bool BenchPath_Record(int32_t recorded);

#endif
