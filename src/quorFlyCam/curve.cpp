// The camera's curve: its knot positions handed to the process-wide spline,
// and what that build knew about the loop, kept beside the record.
#include <math.h>

#include "quorFlyCam/flycam.h"
#include "spline/spline.h"

namespace {

// What the last FlyCam_BuildCurve was made from, for the camera it was made
// for: its knot count and closed flag then, the spline build that holds its
// knots, and the length of its loop.
struct BuiltCurve {
    const FlyCam* cam; // null: nothing known
    int32_t knotCount;
    int32_t closed;
    uint64_t splineBuild;
    double loopLength;
};

BuiltCurve built = {nullptr, 0, 0, 0, 0.0};

bool Describes(const FlyCam* cam)
{
    return built.cam == cam && built.knotCount == cam->knotCount;
}

double WalkLoopLength(const FlyCam* cam)
{
    double sum = 0.0;
    for (int32_t i = 0; i < FlyCam_SegmentCount(cam); ++i)
        sum += FlyCam_SegmentLength(cam, i);
    return sum;
}

} // namespace

void FlyCam_KnotsChanged()
{
    built.cam = nullptr;
}

bool FlyCam_CurveIsCurrent(const FlyCam* cam)
{
    return Describes(cam) && built.closed == cam->closed && built.splineBuild == splineBuildCount;
}

double FlyCam_LoopLength(const FlyCam* cam)
{
    return Describes(cam) ? built.loopLength : WalkLoopLength(cam);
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
    built = BuiltCurve{cam, cam->knotCount, cam->closed, splineBuildCount, WalkLoopLength(cam)};
}
