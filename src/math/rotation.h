// Quaternion and matrix routines with the exact formulas the orientation
// keys rely on. All values are 32-bit floats.
//
// The routines of the path build compute their intermediates in double, so
// squared lengths of huge vectors do not overflow. The ones playback runs,
// Rotation_Matrix3FromQuat (the view's rotation) every frame and the slerp
// (Rotation_SlerpTerms once per segment, Rotation_SlerpAt every frame), work
// in float and are defined here, so that playback inlines them: their
// inputs are unit quaternions, for which float intermediates neither
// overflow nor lose more than rounding.
#ifndef QXCAM_MATH_ROTATION_H
#define QXCAM_MATH_ROTATION_H

#include <math.h>

#include "math/inline.h"
#include "math/types.h"

// The upper 3x3 block of the rotation matrix of q (not normalised); columns
// 0..2 are the camera's right, up and forward vectors. Float intermediates:
// components beyond about 1e19 overflow to infinity (or NaN) even where the
// exact entry would fit.
QXCAM_HOT_INLINE void Rotation_Matrix3FromQuat(float out[3][3], const Quaternion& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out[0][0] = 1.0f - 2.0f * (y * y + z * z);
    out[0][1] = 2.0f * (x * y + z * w);
    out[0][2] = 2.0f * (x * z - y * w);
    out[1][0] = 2.0f * (x * y - z * w);
    out[1][1] = 1.0f - 2.0f * (x * x + z * z);
    out[1][2] = 2.0f * (y * z + x * w);
    out[2][0] = 2.0f * (x * z + y * w);
    out[2][1] = 2.0f * (y * z - x * w);
    out[2][2] = 1.0f - 2.0f * (x * x + y * y);
}

// Rotation matrix of q (not normalised), with double intermediates, as the
// path build uses it: the block above, with row 3 and column 3 those of the
// identity.
void Rotation_MatrixFromQuat(Matrix4* out, const Quaternion* q);

// Inverse of Rotation_MatrixFromQuat; reads rows and columns 0..2 only. The
// result has w > 0 when the trace is positive, otherwise its largest of
// x, y, z is positive.
void Rotation_QuatFromMatrix(Quaternion* out, const Matrix4* m);

// v scaled to unit length; unchanged when already unit within 2^-23; the
// zero vector when its squared length is at or below the smallest normal
// float. out may be v.
void Rotation_NormalizeVec3(Vec3* out, const Vec3* v);

// Rotation by angle (radians) about the normalised axis, row-vector form.
void Rotation_AxisAngleMatrix(Matrix4* out, const Vec3* axis, float angle);

// v * M for the upper 3x3 block; out may be v.
void D3DXVec3TransformNormal(Vec3* out, const Vec3* v, const Matrix4* m);

// The terms of the spherical interpolation from q1 to q2 that do not depend
// on t: the sign that picks the shorter arc and, unless the two are nearly
// equal (or opposite) and blended linearly, the angle and its sine.
struct SlerpTerms {
    float sign;
    bool linear;
    float theta;
    float sine;
};

QXCAM_HOT_INLINE SlerpTerms Rotation_SlerpTerms(const Quaternion& q1, const Quaternion& q2)
{
    // 2^-23, the distance from 1.0 to the next float: closer than this the
    // two are blended linearly.
    const float kNearlyEqual = 1.1920929e-7f;
    const float dot = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    SlerpTerms terms;
    terms.sign = dot < 0.0f ? -1.0f : 1.0f;
    const float c = terms.sign * dot;
    terms.linear = !(1.0f - c > kNearlyEqual);
    terms.theta = 0.0f;
    terms.sine = 1.0f;
    if (!terms.linear) {
        // 0 <= c < 1 - 2^-23 here, so 1 - c * c stays positive in float and
        // the divisions by the sine are safe.
        terms.sine = sqrtf(1.0f - c * c);
        terms.theta = atan2f(terms.sine, c);
    }
    return terms;
}

// The interpolation at t from the terms of q1 and q2.
QXCAM_HOT_INLINE Quaternion Rotation_SlerpAt(const SlerpTerms& terms, const Quaternion& q1,
                                             const Quaternion& q2, float t)
{
    float w1;
    float w2;
    if (!terms.linear) {
        w1 = sinf((1.0f - t) * terms.theta) / terms.sine;
        w2 = sinf(t * terms.theta) / terms.sine;
    } else {
        w1 = 1.0f - t;
        w2 = t;
    }
    w2 *= terms.sign;
    return Quaternion{w1 * q1.x + w2 * q2.x, w1 * q1.y + w2 * q2.y, w1 * q1.z + w2 * q2.z,
                      w1 * q1.w + w2 * q2.w};
}

// Spherical interpolation along the shorter arc, t unclamped, result not
// normalised. Nearly equal (or opposite) inputs are blended linearly, so
// Slerp(q, -q, t) is q for every t. Float intermediates.
QXCAM_HOT_INLINE Quaternion Rotation_Slerp(const Quaternion& q1, const Quaternion& q2, float t)
{
    return Rotation_SlerpAt(Rotation_SlerpTerms(q1, q2), q1, q2, t);
}

inline void Rotation_Slerp(Quaternion* out, const Quaternion* q1, const Quaternion* q2, float t)
{
    // Both inputs are read before out is written: out may be either.
    *out = Rotation_Slerp(*q1, *q2, t);
}

#endif
