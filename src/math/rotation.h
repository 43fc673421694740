// Quaternion and matrix routines with the exact formulas the orientation
// keys rely on. All values are 32-bit floats; intermediates are computed in
// double, so squared lengths of huge vectors do not overflow.
#ifndef QXCAM_MATH_ROTATION_H
#define QXCAM_MATH_ROTATION_H

#include "math/types.h"

// Rotation matrix of q (not normalised); columns 0..2 are the camera's right,
// up and forward vectors. Row 3 and column 3 are those of the identity.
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

// Spherical interpolation along the shorter arc, t unclamped, result not
// normalised. Nearly equal (or opposite) inputs are blended linearly, so
// Slerp(q, -q, t) is q for every t.
void Rotation_Slerp(Quaternion* out, const Quaternion* q1, const Quaternion* q2, float t);

#endif
