#include "gl_convention.h"

#include <cmath>

GlMatrix PerspectiveLookingAlongPlusZ(float fovYRadians, float aspect, float nearZ, float farZ)
{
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
        v.m[3][j] = -(position.x * axes[j].x + position.y * axes[j].y + position.z * axes[j].z);
    }
    v.m[3][3] = 1.0f;
    return v;
}

bool ProjectToPixel(const qxVec3& viewPoint, float fovYRadians, int width, int height, float& px,
                    float& py)
{
    if (!(viewPoint.z > 0.0f))
        return false;
    const float f = 1.0f / std::tan(fovYRadians * 0.5f);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const float ndcX = viewPoint.x * f / aspect / viewPoint.z;
    const float ndcY = viewPoint.y * f / viewPoint.z;
    px = (ndcX + 1.0f) * 0.5f * static_cast<float>(width);
    py = (1.0f - ndcY) * 0.5f * static_cast<float>(height);
    return true;
}

bool BoxMayBeVisible(const qxMatrix4& view, float fovYRadians, float aspect, float nearZ,
                     const qxVec3& boxMin, const qxVec3& boxMax)
{
    const float fy = 1.0f / std::tan(fovYRadians * 0.5f);
    const float fx = fy / aspect;
    // Counts of corners outside each plane; a plane with all eight outside
    // hides the box.
    int outNear = 0, outLeft = 0, outRight = 0, outBottom = 0, outTop = 0;
    for (int c = 0; c < 8; ++c) {
        qxVec3 w{(c & 1) ? boxMax.x : boxMin.x, (c & 2) ? boxMax.y : boxMin.y,
                 (c & 4) ? boxMax.z : boxMin.z};
        qxVec3 v = ToViewSpace(view, w);
        outNear += v.z < nearZ;
        outLeft += v.x * fx < -v.z;
        outRight += v.x * fx > v.z;
        outBottom += v.y * fy < -v.z;
        outTop += v.y * fy > v.z;
    }
    return outNear < 8 && outLeft < 8 && outRight < 8 && outBottom < 8 && outTop < 8;
}
