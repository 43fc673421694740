// A process-wide cubic Bezier curve through up to SPLINE_MAX_POINTS points,
// with handles chosen automatically when the build ends. Static storage
// only: building and evaluating never touch the heap.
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

// The tangent pass run by Spline_End, and its rule for the ends of an open
// curve; exposed for tests.
void Spline_ComputeTangents();
void Spline_EndTangent(Vec3* out, const Vec3* p, const Vec3* n, const Vec3* t);

#endif
