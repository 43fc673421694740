// How the camera library's view matrix reaches OpenGL.
//
// The library writes a row-major matrix for row vectors: a world point v goes
// to view space as v * V, the translation sits in row 3, and view space looks
// along +z with +x to the right and +y up (left-handed, as in Direct3D).
//
// OpenGL reads a mat4 uniform column by column and multiplies column
// vectors, M * v. The sixteen floats of V, read column by column, are exactly
// the transpose of V, and transpose(V) * v is the column-vector form of
// v * V. So V goes to glUniformMatrix4fv as it is, with transpose GL_FALSE,
// and no element is moved.
//
// The projection must then take +z as forward: clip w = +z (not -z as in
// the usual right-handed GL projection), and depth maps z = near to NDC -1
// and z = far to NDC +1. x and y keep their signs, so nothing is mirrored:
// +x of view space is the right edge of the image and +y its top.
#ifndef QXCAM_VIEWER_GL_CONVENTION_H
#define QXCAM_VIEWER_GL_CONVENTION_H

#include "qxCam.h"

// Sixteen floats in OpenGL's column-major order: m[column * 4 + row].
struct GlMatrix {
    float m[16];
};

// Perspective projection for a view space looking along +z.
GlMatrix PerspectiveLookingAlongPlusZ(float fovYRadians, float aspect, float nearZ, float farZ);

// A point in view space: the row vector v times the library's view matrix.
qxVec3 ToViewSpace(const qxMatrix4& view, const qxVec3& v);

// The view matrix, in the library's convention, of a camera at `position`
// with the given right, up and forward vectors (orthonormal, world space).
qxMatrix4 ViewFromBasis(const qxVec3& position, const qxVec3& right, const qxVec3& up,
                        const qxVec3& forward);

// Where a point in view space lands in an image of width x height pixels,
// with (0, 0) the top-left corner; false when it is behind the camera.
bool ProjectToPixel(const qxVec3& viewPoint, float fovYRadians, int width, int height, float& px,
                    float& py);

// What a perspective view sees: the view matrix, the slopes of its sides
// and its near and far distances along +z of view space.
struct Frustum {
    qxMatrix4 view{};
    float xSlope = 1.0f; // 1 / (tan(fovY / 2) * aspect)
    float ySlope = 1.0f; // 1 / tan(fovY / 2)
    float nearZ = 0.1f;
    float farZ = 1000.0f;
};

Frustum MakeFrustum(const qxMatrix4& view, float fovYRadians, float aspect, float nearZ,
                    float farZ);

// Whether an axis-aligned box (world space) may be seen: false only when it
// lies wholly outside one of the six planes.
bool FrustumMayContain(const Frustum& frustum, const qxVec3& boxMin, const qxVec3& boxMax);

// The near and far distances for a camera at `camera` looking into a world
// held by the box: far reaches the box's farthest corner (with 1% to
// spare), near is far / 4096, which leaves the 24-bit depth buffer a step
// of about a tenth of a unit at 1000 units in a world 2 km across. A box of
// no size still gives near > 0 and far > near.
void NearFarPlanes(const qxVec3& camera, const qxVec3& boxMin, const qxVec3& boxMax, float& nearZ,
                   float& farZ);

// The camera's position in the world, from a view matrix of the library's
// kind (row 3 is -position times the rotation).
qxVec3 CameraPosition(const qxMatrix4& view);

#endif
