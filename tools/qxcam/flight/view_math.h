// Reading a camera's orientation out of the view matrix that
// quorFlyCam_Update writes (row vectors, row-major; the rotation block's
// columns are the camera's right, up and forward vectors in world
// coordinates, which are left-handed: +x right, +y up, +z forward).
#ifndef QXCAM_TOOL_VIEW_MATH_H
#define QXCAM_TOOL_VIEW_MATH_H

#include "qxCam.h"

struct Vec3d {
    double x, y, z;
};

struct Quatd {
    double x, y, z, w;
};

struct CameraBasis {
    Vec3d right, up, forward;
};

CameraBasis BasisFromView(const qxMatrix4& view);

// The orientation as the library's quaternions are written (x, y, z, w;
// the rotation matrix of the row-vector convention), normalised, w >= 0.
Quatd LibraryQuatFromView(const qxMatrix4& view);

// The bank roll in degrees: the angle from a level camera looking the same
// way (right vector horizontal) to this one, about the forward vector.
// Positive when the right vector is raised (banked left), negative banked
// right. NaN when the camera looks straight up or down.
double RollDegrees(const CameraBasis& basis);

// Degrees in one radian.
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// glTF's conventions: right-handed, +y up, a camera looking along its -z.
// The world is mirrored in z; the camera's local axes x, y, z map to its
// right, up and backward vectors.
Vec3d GltfPoint(const qxVec3& p);
Quatd GltfRotation(const CameraBasis& basis);

double Dot(const Vec3d& a, const Vec3d& b);
Vec3d Cross(const Vec3d& a, const Vec3d& b);
Vec3d Normalized(const Vec3d& v); // the zero vector stays zero
double Length(const Vec3d& v);
Vec3d ToVec3d(const qxVec3& v);

#endif
