/*
 * Samples a closed parametric curve into knots and feeds them to the camera's recorder. Flying
 * builds on recording, and both stop at the first call the library refuses, leaving the camera as
 * it then stands.
 */
#include "bench_path.h"

#include <math.h>

#include "bench_host.h"

namespace {

const double kTwoPi = 6.283185307179586;

// A loop about 900 by 650 units, rising and falling by 40 units around a
// height of 60; the third harmonic bends it into left and right turns.
qxVec3 LoopPoint(double a)
{
    double x = 400.0 * cos(a) + 60.0 * cos(3.0 * a);
    double y = 60.0 + 40.0 * sin(2.0 * a);
    double z = 300.0 * sin(a) + 40.0 * sin(3.0 * a);
    return qxVec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

} // namespace

BenchKnot BenchPath_Knot(int32_t i, int32_t count)
{
    double a = kTwoPi * i / count;
    // For the last knot, i + 1 equals count, so b is a full turn and the chord leads back to knot
    // 0.
    double b = kTwoPi * (i + 1) / count;
    BenchKnot knot;
    knot.position = LoopPoint(a);
    qxVec3 next = LoopPoint(b);
    // The chord is not normalized: with count 4, knot 0 gets (-460, 0, 260).
    knot.direction =
        qxVec3{next.x - knot.position.x, next.y - knot.position.y, next.z - knot.position.z};
    return knot;
}

bool BenchPath_Record(int32_t recorded)
{
    BenchHost_Reset();
    if (quorFlyCam_Initialize() != S_OK || quorFlyCam_StartRecording() != S_OK)
        return false;
    for (int32_t i = 0; i < recorded; ++i) {
        BenchKnot knot = BenchPath_Knot(i, recorded);
        if (quorFlyCam_AddKnot(&knot.position, &knot.direction) != S_OK)
            return false;
    }
    // The loop never samples the closing point itself; 1023 recorded knots become 1024 here.
    return quorFlyCam_StopRecording(1) == S_OK;
}

bool BenchPath_Fly(int32_t recorded)
{
    return BenchPath_Record(recorded) && quorFlyCam_SetSpeed(kSpeed) == S_OK &&
           quorFlyCam_SetNumLoops(INT32_MAX) == S_OK && quorFlyCam_Play() == S_OK;
}
