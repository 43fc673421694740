// The path build: the curve through the knot positions, one banked
// orientation key per distinct knot, and the total length.
#include <math.h>

#include "quorFlyCam/flycam.h"

namespace {

// The turn axis at knot i: (unit leaving chord) x (unit arriving chord), or
// the zero vector when either chord has no length. Also yields the length of
// the leaving chord. Worked in double, so chords between far-apart knots
// neither overflow nor lose their direction.
Vec3 TurnAxis(const FlyCam* cam, int32_t i, float* leavingLength)
{
    const int32_t p = FlyCam_PrevKnot(cam, i);
    const int32_t n = FlyCam_NextKnot(cam, i);
    const Vec3& here = cam->knots[i].position;
    const Vec3& prev = cam->knots[p].position;
    const Vec3& next = cam->knots[n].position;
    const double ox = static_cast<double>(next.x) - here.x;
    const double oy = static_cast<double>(next.y) - here.y;
    const double oz = static_cast<double>(next.z) - here.z;
    const double ix = static_cast<double>(here.x) - prev.x;
    const double iy = static_cast<double>(here.y) - prev.y;
    const double iz = static_cast<double>(here.z) - prev.z;
    const double outLen = sqrt(ox * ox + oy * oy + oz * oz);
    const double inLen = sqrt(ix * ix + iy * iy + iz * iz);
    *leavingLength = static_cast<float>(outLen);
    if (outLen == 0.0 || inLen == 0.0)
        return Vec3{0.0f, 0.0f, 0.0f};
    const double ax = ox / outLen, ay = oy / outLen, az = oz / outLen;
    const double bx = ix / inLen, by = iy / inLen, bz = iz / inLen;
    return Vec3{static_cast<float>(ay * bz - az * by), static_cast<float>(az * bx - ax * bz),
                static_cast<float>(ax * by - ay * bx)};
}

} // namespace

bool FlyCam_BuildKeys(FlyCam* cam)
{
    FlyCam_ReleaseKeys(cam);
    for (int32_t i = 0; i < cam->knotCount - 1; ++i) {
        float leavingLength = 0.0f;
        const Vec3 axis = TurnAxis(cam, i, &leavingLength);
        const Quaternion q = FlyCam_KnotOrientation(cam, i);
        if (!FlyCam_AddOrientationKey(cam, &q, &axis, leavingLength)) {
            // Keys are one per distinct knot or none at all: a partial set
            // would leave knots whose key does not exist.
            FlyCam_ReleaseKeys(cam);
            return false;
        }
    }
    return true;
}

bool FlyCam_RebuildPath(FlyCam* cam)
{
    if (cam->knotCount < 1)
        return true;
    FlyCam_BuildCurve(cam);
    return FlyCam_BuildKeys(cam);
}

QXCAM_FUNC qxResult quorFlyCam_SetBank(float bank)
{
    if (flyCam == nullptr || flyCam->state == FC_PLAYING)
        return E_FAIL;
    flyCam->bank = bank;
    return FlyCam_RebuildPath(flyCam) ? S_OK : E_FAIL;
}
