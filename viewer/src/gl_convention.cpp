/*
 * Builds view and projection matrices for a camera looking along +z, and applies the same
 * conventions on the CPU to project points, cull boxes and choose depth planes. The projection,
 * ProjectToPixel and MakeFrustum derive their scales from the same tangent, so culling and pixel
 * positions match the drawn image when given the same field of view and aspect.
 */
#include "gl_convention.h"

#include <algorithm>
#include <cmath>

GlMatrix PerspectiveLookingAlongPlusZ(float fovYRadians, float aspect, float nearZ, float farZ)
{
    // With near 1 and far 3, m[10] is 2 and m[14] is -3: z = 1 gives -1 / 1 = -1, and z = 3 gives
    // 3 / 3 = 1.
    GlMatrix p{};
    const float f = 1.0f / std::tan(fovYRadians * 0.5f);
    p.m[0] = f / aspect;                             // row 0, column 0
    p.m[5] = f;                                      // row 1, column 1
    p.m[10] = (farZ + nearZ) / (farZ - nearZ);       // row 2, column 2
    p.m[14] = -2.0f * farZ * nearZ / (farZ - nearZ); // row 2, column 3
    p.m[11] = 1.0f;                                  // row 3, column 2: w = +z
    return p;
}

qxVec3 ToViewSpace(const qxMatrix4& view, const qxVec3& v)
{
    qxVec3 out;
    out.x = v.x * view.m[0][0] + v.y * view.m[1][0] + v.z * view.m[2][0] + view.m[3][0];
    out.y = v.x * view.m[0][1] + v.y * view.m[1][1] + v.z * view.m[2][1] + view.m[3][1];
    out.z = v.x * view.m[0][2] + v.y * view.m[1][2] + v.z * view.m[2][2] + view.m[3][2];
    return out;
}

qxMatrix4 ViewFromBasis(const qxVec3& position, const qxVec3& right, const qxVec3& up,
                        const qxVec3& forward)
{
    qxMatrix4 v{};
    const qxVec3 axes[3] = {right, up, forward};
    for (int j = 0; j < 3; ++j) {
        v.m[0][j] = axes[j].x;
        v.m[1][j] = axes[j].y;
        v.m[2][j] = axes[j].z;
        // Minus the position along each axis, so that the camera's own position lands on the
        // view-space origin.
        v.m[3][j] = -(position.x * axes[j].x + position.y * axes[j].y + position.z * axes[j].z);
    }
    v.m[3][3] = 1.0f;
    return v;
}

bool ProjectToPixel(const qxVec3& viewPoint, float fovYRadians, int width, int height, float& px,
                    float& py)
{
    // Written as a negation so that NaN is rejected too; px and py are then left untouched.
    if (!(viewPoint.z > 0.0f))
        return false;
    const float f = 1.0f / std::tan(fovYRadians * 0.5f);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float ndcX = viewPoint.x * f / aspect / viewPoint.z;
    const float ndcY = viewPoint.y * f / viewPoint.z;
    px = (ndcX + 1.0f) * 0.5f * static_cast<float>(width);
    // Image rows count downwards while view y points up, so ndcY = 1 gives row 0.
    py = (1.0f - ndcY) * 0.5f * static_cast<float>(height);
    return true;
}

Frustum MakeFrustum(const qxMatrix4& view, float fovYRadians, float aspect, float nearZ, float farZ)
{
    Frustum f;
    f.view = view;
    f.ySlope = 1.0f / std::tan(fovYRadians * 0.5f);
    f.xSlope = f.ySlope / aspect;
    f.nearZ = nearZ;
    f.farZ = farZ;
    return f;
}

bool FrustumMayContain(const Frustum& frustum, const qxVec3& boxMin, const qxVec3& boxMax)
{
    // Counts of corners outside each plane; a plane with all eight outside
    // hides the box.
    int outNear = 0, outFar = 0, outLeft = 0, outRight = 0, outBottom = 0, outTop = 0;
    for (int c = 0; c < 8; ++c) {
        // The low three bits of c choose max or min per axis: c = 5 is max x, min y, max z.
        const qxVec3 w{(c & 1) ? boxMax.x : boxMin.x, (c & 2) ? boxMax.y : boxMin.y,
                       (c & 4) ? boxMax.z : boxMin.z};
        const qxVec3 v = ToViewSpace(frustum.view, w);
        outNear += v.z < frustum.nearZ;
        outFar += v.z > frustum.farZ;
        // Comparing with z instead of dividing by it keeps the test valid for corners at or behind
        // the camera.
        outLeft += v.x * frustum.xSlope < -v.z;
        outRight += v.x * frustum.xSlope > v.z;
        outBottom += v.y * frustum.ySlope < -v.z;
        outTop += v.y * frustum.ySlope > v.z;
    }
    // A box beyond a corner of the frustum can pass, which costs a needless draw but hides nothing
    // visible.
    return outNear < 8 && outFar < 8 && outLeft < 8 && outRight < 8 && outBottom < 8 && outTop < 8;
}

void NearFarPlanes(const qxVec3& camera, const qxVec3& boxMin, const qxVec3& boxMax, float& nearZ,
                   float& farZ)
{
    double farthest = 0.0;
    for (int c = 0; c < 8; ++c) {
        const double dx = ((c & 1) ? boxMax.x : boxMin.x) - static_cast<double>(camera.x);
        const double dy = ((c & 2) ? boxMax.y : boxMin.y) - static_cast<double>(camera.y);
        const double dz = ((c & 4) ? boxMax.z : boxMin.z) - static_cast<double>(camera.z);
        farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    // A farthest corner at 1000 gives far 1010 and near about 0.247; the floor of 1 covers a
    // camera sitting on a box of no size.
    farZ = static_cast<float>(std::max(farthest * 1.01, 1.0));
    nearZ = farZ / 4096.0f;
}

qxVec3 CameraPosition(const qxMatrix4& view)
{
    qxVec3 p;
    float* out[3] = {&p.x, &p.y, &p.z};
    // Multiplying by the transposed rotation undoes it, which holds only while the axes are
    // orthonormal; a scaled view would give a wrong position.
    for (int i = 0; i < 3; ++i)
        *out[i] = -(view.m[3][0] * view.m[i][0] + view.m[3][1] * view.m[i][1] +
                    view.m[3][2] * view.m[i][2]);
    return p;
}
