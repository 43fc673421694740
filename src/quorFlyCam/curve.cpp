// The camera's curve: its knot positions handed to the process-wide spline,
// and the length of its loop.
#include "quorFlyCam/flycam.h"
#include "quorFlyCam/side_state.h"
#include "spline/spline.h"

namespace {

double WalkLoopLength(const FlyCam* cam)
{
    double sum = 0.0;
    for (int32_t i = 0; i < FlyCam_SegmentCount(cam); ++i)
        sum += FlyCam_SegmentLength(cam, i);
    return sum;
}

} // namespace

double FlyCam_LoopLength(const FlyCam* cam)
{
    double length = 0.0;
    return FlyCam_KeptLoopLength(cam, &length) ? length : WalkLoopLength(cam);
}

void FlyCam_BuildCurve(FlyCam* cam)
{
    if (cam->knotCount < 1)
        return;
    // The results are not looked at: a curve holds at most
    // SPLINE_MAX_POINTS points, and knots beyond that are not on it.
    Spline_Begin();
    for (int32_t i = 0; i < cam->knotCount; ++i) {
        const Vec3& p = cam->knots[i].position;
        Spline_AddPoint(p.x, p.y, p.z);
    }
    Spline_SetClosed(cam->closed);
    Spline_End();
    cam->totalLength = FlyCam_PathLength(cam);
    FlyCam_KeepCurve(cam, splineBuildCount, WalkLoopLength(cam));
}
