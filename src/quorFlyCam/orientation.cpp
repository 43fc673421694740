// Orientation keys: the unrolled orientation of a knot from its look
// direction, the banked key appended per knot, and the interpolation
// between two keys during playback.
#include "quorFlyCam/orientation.h"

#include <math.h>

#include "math/rotation.h"
#include "quorFlyCam/flycam.h"
#include "quorFlyCam/interpolation.h"

namespace {

// pi / 2 as a 32-bit float (0x3FC90FDB): a full bank is a quarter turn.
const float kQuarterTurn = 1.5707964f;

const Quaternion kIdentity = {0.0f, 0.0f, 0.0f, 1.0f};

} // namespace

Quaternion FlyCam_KnotOrientation(const FlyCam* cam, int32_t i)
{
    if (cam->knotCount < 1)
        return kIdentity;
    const int32_t period = cam->knotCount - 1;
    i = FlyCam_WrapIndex(i, period);

    // Worked in double: a direction of any finite size, however large or
    // small, normalises without overflow or underflow.
    const Vec3& dir = cam->knots[i].direction;
    const double dirLen =
        sqrt(static_cast<double>(dir.x) * dir.x + static_cast<double>(dir.y) * dir.y +
             static_cast<double>(dir.z) * dir.z);
    // No usable look direction (zero, or not finite): the unrolled camera
    // looking along +z.
    if (!(dirLen > 0.0) || !isfinite(dirLen))
        return kIdentity;
    const double dx = dir.x / dirLen, dy = dir.y / dirLen, dz = dir.z / dirLen;

    // Right = world up x forward, which always lies in the ground plane.
    // Looking straight up or down leaves no heading; the right vector is
    // then world +x.
    double sx = dz, sz = -dx;
    const double sLen = sqrt(sx * sx + sz * sz);
    if (sLen > 0.0) {
        sx /= sLen;
        sz /= sLen;
    } else {
        sx = 1.0;
        sz = 0.0;
    }

    // Up = forward x right (right has no y component).
    double vx = dy * sz;
    double vy = dz * sx - dx * sz;
    double vz = -dy * sx;
    const double vLen = sqrt(vx * vx + vy * vy + vz * vz);
    vx /= vLen;
    vy /= vLen;
    vz /= vLen;

    Matrix4 m = {};
    m.m[0][0] = static_cast<float>(sx);
    m.m[0][1] = static_cast<float>(vx);
    m.m[0][2] = static_cast<float>(dx);
    m.m[1][0] = 0.0f;
    m.m[1][1] = static_cast<float>(vy);
    m.m[1][2] = static_cast<float>(dy);
    m.m[2][0] = static_cast<float>(sz);
    m.m[2][1] = static_cast<float>(vz);
    m.m[2][2] = static_cast<float>(dz);
    m.m[3][3] = 1.0f;
    Quaternion q;
    Rotation_QuatFromMatrix(&q, &m);
    return q;
}

FlyCamBankTerms FlyCam_BankTerms(const Vec3* axis, float chordLength, float bank)
{
    FlyCamBankTerms terms = {0.0, 0.0, 0.0, 0.0f, false};
    double s =
        sqrt(static_cast<double>(axis->x) * axis->x + static_cast<double>(axis->y) * axis->y +
             static_cast<double>(axis->z) * axis->z);
    if (s > 1.0)
        s = 1.0;
    const double theta = asin(s);
    terms.h = sin(theta * 0.5);
    if (!(terms.h > 0.0 && chordLength > 0.0f))
        return terms;
    terms.k = 2.0 / static_cast<double>(chordLength) * terms.h;
    if (terms.k > 1.0)
        terms.k = 1.0;
    terms.w = 1.0 - pow(1.0 - terms.k, static_cast<double>(bank));
    const double sgn = axis->y < 0.0f ? -1.0 : (axis->y > 0.0f ? 1.0 : 0.0);
    const float phi = static_cast<float>(sgn * terms.w * static_cast<double>(kQuarterTurn));
    if (!isfinite(phi))
        return terms; // no finite roll: the key stays unrolled
    terms.phi = phi;
    terms.roll = true;
    return terms;
}

void FlyCam_RollOrientation(Quaternion* q, float phi)
{
    Matrix4 m;
    Rotation_MatrixFromQuat(&m, q);
    Vec3 c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = Vec3{m.m[0][k], m.m[1][k], m.m[2][k]};
    Matrix4 r;
    Rotation_AxisAngleMatrix(&r, &c[2], phi);
    for (int k = 0; k < 3; ++k)
        D3DXVec3TransformNormal(&c[k], &c[k], &r);
    Matrix4 rolled = {};
    for (int k = 0; k < 3; ++k) {
        rolled.m[0][k] = c[k].x;
        rolled.m[1][k] = c[k].y;
        rolled.m[2][k] = c[k].z;
    }
    rolled.m[3][3] = 1.0f;
    Rotation_QuatFromMatrix(q, &rolled);
}

bool FlyCam_AddOrientationKey(FlyCam* cam, const Quaternion* q, const Vec3* axis, float chordLength)
{
    Quaternion key = *q;
    const FlyCamBankTerms terms = FlyCam_BankTerms(axis, chordLength, cam->bank);
    if (terms.roll)
        FlyCam_RollOrientation(&key, terms.phi);
    return FlyCam_GrowAppend(reinterpret_cast<void**>(&cam->keys), &cam->keyCount, &key,
                             sizeof(OrientationKey), __LINE__);
}

void FlyCam_InterpolateOrientation(FlyCam* cam, int32_t i, float t)
{
    cam->orientation = FlyCam_KeyInterpolation(cam, i, t);
}
