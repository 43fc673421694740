// The camera record and the operations the exported functions are built
// from. One camera exists at a time, reached through flyCam.
#ifndef QXCAM_QUORFLYCAM_FLYCAM_H
#define QXCAM_QUORFLYCAM_FLYCAM_H

#include <stdint.h>

#include "math/inline.h"
#include "math/types.h"
#include "qxCam.h"

struct FlyCamKnot {
    Vec3 position;
    Vec3 direction;
};

typedef Quaternion OrientationKey;

// The camera record. Its layout is fixed by the design: these fields, in
// this order, and no others. What the library knows beside it (about the
// curve, the loop, the segments and the slerp) is kept in side_state.h.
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

// The one rule by which every knot and key index wraps around the loop:
// brings i into 0 .. period - 1 (0 when the period is not positive), without
// a division when it is in range already. Knots wrap by the loop period
// knotCount - 1 (FlyCam_NextKnot, FlyCam_PrevKnot), keys by keyCount.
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
// count is a multiple of 10, taken with the allocation site (file, line) of
// the caller. Returns false, leaving array and count untouched, when the
// block could not be had.
bool FlyCam_GrowAppend(void** array, int32_t* count, const void* element, unsigned long elemSize,
                       const char* file, int line);
bool FlyCam_AppendKnot(FlyCam* cam, const FlyCamKnot* knot, const char* file, int line);
float FlyCam_PathLength(const FlyCam* cam);
// Chord length between the positions of knots a and b (double precision).
double FlyCam_ChordLength(const FlyCam* cam, int32_t a, int32_t b);

// --- segment set-up and rewind
int32_t FlyCam_NextKnot(const FlyCam* cam, int32_t i);
int32_t FlyCam_PrevKnot(const FlyCam* cam, int32_t i);
// The number of segments: knotCount - 1, and 1 (of length 0) for a path of
// one knot.
int32_t FlyCam_SegmentCount(const FlyCam* cam);
// The chord length of segment i as playback charges it: a 32-bit float, 0
// for a chord that is not finite.
float FlyCam_SegmentLength(const FlyCam* cam, int32_t i);
// Makes segment i current; returns true when it wrapped past the last segment.
bool FlyCam_SetSegment(FlyCam* cam, int32_t i);
void FlyCam_Rewind(FlyCam* cam);

// --- the loop
// The length of one loop as playback consumes it: the sum of the 32-bit
// chord lengths of all segments (FlyCam_SegmentLength), summed in double.
// Kept by the build, computed from the knots when they changed since.
double FlyCam_LoopLength(const FlyCam* cam);

// --- path build and orientation keys
// Hands every knot position to the spline, builds the curve, stores the
// path length in totalLength and keeps what the curve was built from; a
// camera without knots leaves the spline and totalLength as they are.
void FlyCam_BuildCurve(FlyCam* cam);
// The curve (unless FlyCam_CurveIsCurrent: only the bank changed), the
// keys and the segment table beside them. Returns false when a key could
// not be allocated; the keys are then empty.
bool FlyCam_RebuildPath(FlyCam* cam);
// The keys alone, one per knot but the last; the spline is not touched.
// False, with no keys, when a key could not be allocated.
bool FlyCam_BuildKeys(FlyCam* cam);
// Keeps the length and the slerp terms of each of the camera's segments
// that the side table holds, once its keys are built.
void FlyCam_KeepSegmentTerms(const FlyCam* cam);
Quaternion FlyCam_KnotOrientation(const FlyCam* cam, int32_t i);
// The orientation q banked into the turn at its knot: rolled about its
// forward vector by the turn axis A (leaving x arriving unit chord), the
// leaving chord length L and the bank factor.
Quaternion FlyCam_BankedOrientation(const Quaternion& q, const Vec3& axis, float chordLength,
                                    float bank);
bool FlyCam_AddOrientationKey(FlyCam* cam, const Quaternion* q, const Vec3* axis,
                              float chordLength);
void FlyCam_InterpolateOrientation(FlyCam* cam, int32_t i, float t);

// --- playback
// FlyCam_Advance and FlyCam_EvaluatePosition, the per-frame steps, are
// inline in the playback.
void FlyCam_Seek(FlyCam* cam, float distance);
void FlyCam_BuildViewMatrix(const FlyCam* cam, Matrix4* view);

#endif
