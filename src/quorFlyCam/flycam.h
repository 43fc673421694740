// The camera record and the operations the exported functions are built
// from. One camera exists at a time, reached through flyCam.
#ifndef QXCAM_QUORFLYCAM_FLYCAM_H
#define QXCAM_QUORFLYCAM_FLYCAM_H

#include <stdint.h>

#include "math/inline.h"
#include "math/types.h"
#include "qxCam.h"

// The allocation site name every block of this module is tagged with.
#define FLYCAM_SITE_FILE "quorFlyCam"

struct FlyCamKnot {
    Vec3 position;
    Vec3 direction;
};

typedef Quaternion OrientationKey;

// Field order is part of the design; keep it.
struct FlyCam {
    Vec3 position;
    Quaternion orientation;
    int32_t state; // FC_STATE
    FlyCamKnot* knots;
    OrientationKey* keys;
    int32_t knotCount;
    int32_t keyCount;
    int32_t numLoops;
    float bank;
    float speed;
    float segmentDistance;
    float segmentLength;
    int32_t currentKnot;
    int32_t nextKnot;
    int32_t loopsDone;
    int32_t closed;
    float totalLength;
    float travelled;
};

// The current camera; null while none exists.
extern FlyCam* flyCam;

// Brings an index into 0 .. period - 1 (0 when the period is not
// positive), without a division when it is in range already.
QXCAM_HOT_INLINE int32_t FlyCam_WrapIndex(int32_t i, int32_t period)
{
    if (period <= 0)
        return 0;
    if (i >= 0 && i < period)
        return i;
    i %= period;
    return i < 0 ? i + period : i;
}

// --- record and arrays
void FlyCam_Construct(FlyCam* cam);
void FlyCam_ClearPath(FlyCam* cam);
// Releases the key array; keyCount becomes 0.
void FlyCam_ReleaseKeys(FlyCam* cam);
// Appends one element to *array (count *count, element size elemSize) by the
// growth rule: a new zero-filled block with room for ten more whenever the
// count is a multiple of 10. `line` is the caller's allocation site. Returns
// false, leaving array and count untouched, when the block could not be had.
bool FlyCam_GrowAppend(void** array, int32_t* count, const void* element, unsigned long elemSize,
                       int line);
bool FlyCam_AppendKnot(FlyCam* cam, const FlyCamKnot* knot, int line);
float FlyCam_PathLength(const FlyCam* cam);
// Chord length between the positions of knots a and b (double precision).
double FlyCam_ChordLength(const FlyCam* cam, int32_t a, int32_t b);

// --- segment set-up and rewind
int32_t FlyCam_NextKnot(const FlyCam* cam, int32_t i);
int32_t FlyCam_PrevKnot(const FlyCam* cam, int32_t i);
// Makes segment i current; returns true when it wrapped past the last segment.
bool FlyCam_SetSegment(FlyCam* cam, int32_t i);
void FlyCam_Rewind(FlyCam* cam);

// --- path build and orientation keys
// Hands every knot position to the spline, builds the curve and stores the
// path length in totalLength; a camera without knots leaves the spline and
// totalLength as they are.
void FlyCam_BuildCurve(FlyCam* cam);
// Returns false when a key could not be allocated; the keys are then empty.
bool FlyCam_RebuildPath(FlyCam* cam);
// The keys alone, one per knot but the last; the spline is not touched.
// False, with no keys, when a key could not be allocated.
bool FlyCam_BuildKeys(FlyCam* cam);
Quaternion FlyCam_KnotOrientation(const FlyCam* cam, int32_t i);
bool FlyCam_AddOrientationKey(FlyCam* cam, const Quaternion* q, const Vec3* axis,
                              float chordLength);
void FlyCam_InterpolateOrientation(FlyCam* cam, int32_t i, float t);

// --- playback
// FlyCam_Advance and FlyCam_EvaluatePosition, the per-frame steps, are
// inline in the playback.
void FlyCam_Seek(FlyCam* cam, float distance);
void FlyCam_BuildViewMatrix(const FlyCam* cam, Matrix4* view);

#endif
