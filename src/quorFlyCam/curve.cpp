// Feeding the camera's knot positions to the process-wide spline.
#include "quorFlyCam/flycam.h"
#include "spline/spline.h"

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
}
