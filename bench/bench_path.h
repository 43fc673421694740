// The flight every benchmark uses: one closed loop through a scene volume
// that climbs and descends and turns both ways, sampled at any number of
// knots, each looking along the chord to the next knot.
#ifndef QXCAM_BENCH_BENCH_PATH_H
#define QXCAM_BENCH_BENCH_PATH_H

#include <stdint.h>

#include "qxCam.h"

// The flight of the per-frame and seek benchmarks and of the floor: 100
// recorded knots, closed, flown at the default speed with a 60 Hz frame
// time. The Update/floor ratio holds only while both fly these.
const int32_t kFlightKnots = 100;
const float kFrameTime = 1.0f / 60.0f;
const float kSpeed = 75.0f;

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

// Records the flight (`recorded` knots, by default kFlightKnots) and plays
// it at kSpeed with so many loops that the run never ends while it is
// measured. False when the library refused any step.
bool BenchPath_Fly(int32_t recorded = kFlightKnots);

#endif
