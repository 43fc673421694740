// A process-wide cubic Bezier curve through up to SPLINE_MAX_POINTS points,
// with handles chosen automatically when the build ends. Static storage
// only: building and evaluating never touch the heap.
//
// Degenerate input never yields NaN or infinite handles:
// - a direction of zero length (coinciding neighbours, an end point on its
//   neighbour) normalises to the zero vector, so that handle has no pull;
// - the end rule with a neighbour handle perpendicular to the end segment
//   (A . T = 0, no intersection to construct) takes the mirror image of the
//   handle in the bisecting plane directly, normalise(T - 2 (T . a) a);
// - a build of fewer than two points computes no handles and reads or writes
//   no record beyond the stored points; every evaluation is refused then.
// Lengths and directions are worked out in double, so far-apart points
// neither overflow nor lose their small differences.
//
// Evaluation runs every frame and works in float, inline here. Its control
// points are the points plus their handles, so on a curve whose coordinates
// come within a handle's length of the float range (about 3.4e38) a float
// intermediate can overflow where the point itself is finite; such a point
// is worked out again in double, so huge coordinates evaluate as well as
// small ones.
#ifndef QXCAM_SPLINE_SPLINE_H
#define QXCAM_SPLINE_SPLINE_H

#include <stdint.h>

#include "math/finite.h"
#include "math/inline.h"
#include "math/types.h"
#include "qxCam.h"

enum { SPLINE_MAX_POINTS = 1024 };

struct SplinePoint {
    Vec3 position;
    Vec3 inTangent;  // unit direction of the handle towards the previous point
    Vec3 outTangent; // unit direction of the handle towards the next point
    float inLength;
    float outLength;
    int32_t inSet;
    int32_t outSet;
};

extern SplinePoint splinePoints[SPLINE_MAX_POINTS];
extern int32_t splinePointCount;
extern int32_t splineBuilding;
extern int32_t splineClosed;
// The number of builds begun since the program started: a build that is
// still the last one holds what it was given.
extern uint64_t splineBuildCount;

// Each returns S_OK or E_FAIL; on E_FAIL nothing changes.
qxResult Spline_Begin();
qxResult Spline_AddPoint(float x, float y, float z);
qxResult Spline_SetClosed(int32_t closed);
qxResult Spline_End();

// The point of segment `segment` (in range) at t, worked out in double and
// then rounded to float: the rare point whose float evaluation overflowed.
void Spline_EvaluateSegmentInDouble(int32_t segment, float t, Vec3* out);

// Writes the point of segment `segment` at parameter t (unclamped) to *out;
// refuses a segment outside 0 .. splinePointCount - 2 and leaves *out alone.
// t = 0 gives the segment's first point and t = 1 its last one exactly.
QXCAM_HOT_INLINE qxResult Spline_EvaluateSegment(int32_t segment, float t, Vec3* out)
{
    // The count never exceeds the table; the second test says so to the
    // compiler, so no inlined call is ever seen to index past it.
    if (segment < 0 || segment > splinePointCount - 2 || segment >= SPLINE_MAX_POINTS - 1)
        return E_FAIL;
    const SplinePoint& p = splinePoints[segment];
    const SplinePoint& q = splinePoints[segment + 1];
    // The cubic Bezier in Bernstein form over the control points p,
    // p + out handle, q + in handle, q.
    const float u = 1.0f - t;
    const float b0 = u * u * u;
    const float b1 = 3.0f * t * u * u;
    const float b2 = 3.0f * t * t * u;
    const float b3 = t * t * t;
    const float p1x = p.position.x + p.outLength * p.outTangent.x;
    const float p1y = p.position.y + p.outLength * p.outTangent.y;
    const float p1z = p.position.z + p.outLength * p.outTangent.z;
    const float p2x = q.position.x + q.inLength * q.inTangent.x;
    const float p2y = q.position.y + q.inLength * q.inTangent.y;
    const float p2z = q.position.z + q.inLength * q.inTangent.z;
    const Vec3 point = {b0 * p.position.x + b1 * p1x + b2 * p2x + b3 * q.position.x,
                        b0 * p.position.y + b1 * p1y + b2 * p2y + b3 * q.position.y,
                        b0 * p.position.z + b1 * p1z + b2 * p2z + b3 * q.position.z};
    if (IsFinite(point))
        *out = point;
    else
        Spline_EvaluateSegmentInDouble(segment, t, out);
    return S_OK;
}

#endif
