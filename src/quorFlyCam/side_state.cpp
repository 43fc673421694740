// The side state beside the camera record and the one rule by which it is
// forgotten (side_state.h).
#include "quorFlyCam/side_state.h"

FlyCamSideState flyCamSide = {};

void FlyCam_KnotsChanged(const FlyCam* cam)
{
    if (flyCamSide.curve.cam == cam)
        flyCamSide.curve.cam = nullptr;
    // The segment table holds chord lengths: knots are what they are made of.
    FlyCam_KeysChanged(cam);
}

void FlyCam_KeysChanged(const FlyCam* cam)
{
    if (flyCamSide.segments.cam == cam)
        flyCamSide.segments.cam = nullptr;
    if (flyCamSide.flown.cam == cam)
        flyCamSide.flown.cam = nullptr;
}

void FlyCam_KeepCurve(const FlyCam* cam, uint64_t splineBuild, double loopLength)
{
    auto& curve = flyCamSide.curve;
    curve.cam = cam;
    curve.knotCount = cam->knotCount;
    curve.closed = cam->closed;
    curve.splineBuild = splineBuild;
    curve.loopLength = loopLength;
}

bool FlyCam_CurveIsCurrent(const FlyCam* cam)
{
    const auto& curve = flyCamSide.curve;
    return curve.cam == cam && curve.knotCount == cam->knotCount && curve.closed == cam->closed &&
           curve.splineBuild == splineBuildCount;
}

bool FlyCam_KeptLoopLength(const FlyCam* cam, double* length)
{
    const auto& curve = flyCamSide.curve;
    if (curve.cam != cam || curve.knotCount != cam->knotCount)
        return false;
    *length = curve.loopLength;
    return true;
}
