// Comparisons of the math types that several test files share.
#ifndef QXCAM_TESTS_MATH_EXPECT_H
#define QXCAM_TESTS_MATH_EXPECT_H

#include <gtest/gtest.h>

#include <cmath>

#include "math/types.h"
#include "qxCam.h"

// The tolerance holds for each component, not for the distance. A NaN fails, as it is not within
// any tolerance.
inline void ExpectVecNear(const Vec3& expected, const Vec3& actual, float tol)
{
    EXPECT_NEAR(expected.x, actual.x, tol);
    EXPECT_NEAR(expected.y, actual.y, tol);
    EXPECT_NEAR(expected.z, actual.z, tol);
}

// Signs matter: q and -q are the same rotation, but they do not count as near here.
inline void ExpectQuatNear(const Quaternion& expected, const Quaternion& actual, float tol)
{
    EXPECT_NEAR(expected.x, actual.x, tol);
    EXPECT_NEAR(expected.y, actual.y, tol);
    EXPECT_NEAR(expected.z, actual.z, tol);
    EXPECT_NEAR(expected.w, actual.w, tol);
}

inline bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool Finite(const Quaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

inline bool Finite(const qxMatrix4& m)
{
    // One index walks the rows: i = 6 is m[1][2].
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.m[i / 4][i % 4]))
            return false;
    return true;
}

// A finite quaternion of unit length, as every orientation key must be.
inline bool FiniteUnit(const Quaternion& q)
{
    if (!Finite(q))
        return false;
    // The tolerance is on the squared length, so the length itself may be off by about 5e-6.
    return std::fabs(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w - 1.0f) < 1e-5f;
}

#endif
