// Orientation keys: the unrolled orientation of a knot from its look
// direction, the banking of a key into the turn at its knot, and the
// interpolation between two keys during playback. Where the plain formulas
// leave no answer:
// - a look direction of zero length, or one that is not finite, gives the
//   identity key: the unrolled camera looking along +z;
// - a look direction straight up or down has no heading; its right vector is
//   world +x, so looking up gives up = -z and looking down up = +z;
// - a bank that gives the roll no finite value (a negative bank in a turn
//   with k = 1, a NaN bank) leaves the key unrolled;
// - the interpolation brings any key index into range (the keys form a
//   loop), so no key outside the array is read; with no keys at all it sets
//   the identity.
// Every key built is a finite unit quaternion.
#include <math.h>

#include "math/rotation.h"
#include "quorFlyCam/flycam.h"
#include "quorFlyCam/interpolation.h"

namespace {

// pi / 2 as a 32-bit float (0x3FC90FDB): a full bank is a quarter turn.
const float kQuarterTurn = 1.5707964f;

const Quaternion kIdentity = {0.0f, 0.0f, 0.0f, 1.0f};

// How far a key rolls into the turn at its knot, from its turn axis, the
// length of its leaving chord and the bank factor: the roll angle phi in
// radians (negative for a right turn), or no roll. A knot rolls when
// h = sin(theta / 2) > 0, theta = asin(min(|axis|, 1)), and chordLength > 0;
// k = min(2 h / chordLength, 1) is the curvature of the turn and
// w = 1 - (1 - k)^bank the share of a quarter turn to roll. A bank that
// leaves the power without a finite value gives no roll.
bool BankAngle(const Vec3& axis, float chordLength, float bank, float* phi)
{
    double s = sqrt(static_cast<double>(axis.x) * axis.x + static_cast<double>(axis.y) * axis.y +
                    static_cast<double>(axis.z) * axis.z);
    if (s > 1.0)
        s = 1.0;
    const double h = sin(asin(s) * 0.5);
    if (!(h > 0.0 && chordLength > 0.0f))
        return false;
    double k = 2.0 / static_cast<double>(chordLength) * h;
    if (k > 1.0)
        k = 1.0;
    const double w = 1.0 - pow(1.0 - k, static_cast<double>(bank));
    const double sgn = axis.y < 0.0f ? -1.0 : (axis.y > 0.0f ? 1.0 : 0.0);
    *phi = static_cast<float>(sgn * w * static_cast<double>(kQuarterTurn));
    return isfinite(*phi);
}

// Rolls the orientation q by phi radians about its own forward vector
// (column 2 of its rotation matrix): right' = cos phi right + sin phi up.
Quaternion Roll(const Quaternion& q, float phi)
{
    Matrix4 m;
    Rotation_MatrixFromQuat(&m, &q);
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
    Quaternion out;
    Rotation_QuatFromMatrix(&out, &rolled);
    return out;
}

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

Quaternion FlyCam_BankedOrientation(const Quaternion& q, const Vec3& axis, float chordLength,
                                    float bank)
{
    float phi = 0.0f;
    return BankAngle(axis, chordLength, bank, &phi) ? Roll(q, phi) : q;
}

void FlyCam_InterpolateOrientation(FlyCam* cam, int32_t i, float t)
{
    cam->orientation = FlyCam_KeyInterpolation(cam, i, t);
}
