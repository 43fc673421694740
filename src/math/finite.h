// Whether every component of a vector or quaternion is finite, in one test:
// x - x is 0 for every finite x and NaN for an infinity or NaN, so a sum of
// such differences is NaN exactly when one of its terms is not finite.
#ifndef QXCAM_MATH_FINITE_H
#define QXCAM_MATH_FINITE_H

#include "math/inline.h"
#include "math/types.h"

QXCAM_HOT_INLINE bool IsFinite(const Vec3& v)
{
    const float s = (v.x - v.x) + (v.y - v.y) + (v.z - v.z);
    return s == s;
}

QXCAM_HOT_INLINE bool IsFinite(const Quaternion& q)
{
    const float s = (q.x - q.x) + (q.y - q.y) + (q.z - q.z) + (q.w - q.w);
    return s == s;
}

#endif
