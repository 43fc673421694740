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
#ifndef QXCAM_SPLINE_SPLINE_H
#define QXCAM_SPLINE_SPLINE_H

#include <stdint.h>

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

// Each returns S_OK or E_FAIL; on E_FAIL nothing changes.
qxResult Spline_Begin();
qxResult Spline_AddPoint(float x, float y, float z);
qxResult Spline_SetClosed(int32_t closed);
qxResult Spline_End();

// Writes the point of segment `segment` at parameter t (unclamped) to *out;
// refuses a segment outside 0 .. splinePointCount - 2 and leaves *out alone.
qxResult Spline_EvaluateSegment(int32_t segment, float t, Vec3* out);

// The tangent pass run by Spline_End; exposed for tests.
void Spline_ComputeTangents();
// The handle direction of an end point p whose only neighbour n has the
// handle direction t on the side facing p: t mirrored in the plane that
// bisects p-n at right angles, as a unit vector. With |t| <= 0.0001 (a
// handle never computed) it is the direction from p to n.
void Spline_EndTangent(Vec3* out, const Vec3* p, const Vec3* n, const Vec3* t);

#endif
