// The rotation routines of the path build, with double intermediates.
#include "math/rotation.h"

#include <math.h>

namespace {

// 2^-23, the distance from 1.0 to the next float.
const double kUnitTolerance = 1.1920929e-7;
// The smallest normal 32-bit float.
const double kSmallestNormal = 1.17549435e-38;

float F(double v)
{
    return static_cast<float>(v);
}

// A 32-bit float that was rounded from a double in view of the compiler,
// taken back as a double. It passes through a volatile float, which every
// compiler must write and read as written: left to itself, GCC 12 at -O3
// vectorises such a rounding and the widening after it, then folds the pair
// away and goes on with the unrounded doubles, which moves the last bit of
// the results that depend on the rounding.
double Widened(float v)
{
    volatile float stored = v;
    return stored;
}

} // namespace

void Rotation_MatrixFromQuat(Matrix4* out, const Quaternion* q)
{
    const double x = q->x, y = q->y, z = q->z, w = q->w;
    Matrix4 m;
    m.m[0][0] = F(1.0 - 2.0 * (y * y + z * z));
    m.m[0][1] = F(2.0 * (x * y + z * w));
    m.m[0][2] = F(2.0 * (x * z - y * w));
    m.m[0][3] = 0.0f;
    m.m[1][0] = F(2.0 * (x * y - z * w));
    m.m[1][1] = F(1.0 - 2.0 * (x * x + z * z));
    m.m[1][2] = F(2.0 * (y * z + x * w));
    m.m[1][3] = 0.0f;
    m.m[2][0] = F(2.0 * (x * z + y * w));
    m.m[2][1] = F(2.0 * (y * z - x * w));
    m.m[2][2] = F(1.0 - 2.0 * (x * x + y * y));
    m.m[2][3] = 0.0f;
    m.m[3][0] = 0.0f;
    m.m[3][1] = 0.0f;
    m.m[3][2] = 0.0f;
    m.m[3][3] = 1.0f;
    *out = m;
}

void Rotation_QuatFromMatrix(Quaternion* out, const Matrix4* m)
{
    const double m00 = m->m[0][0], m01 = m->m[0][1], m02 = m->m[0][2];
    const double m10 = m->m[1][0], m11 = m->m[1][1], m12 = m->m[1][2];
    const double m20 = m->m[2][0], m21 = m->m[2][1], m22 = m->m[2][2];
    const double trace = m00 + m11 + m22;
    if (trace > 0.0) {
        const double w = sqrt(trace + 1.0) / 2.0;
        const double f = 0.25 / w;
        *out = Quaternion{F((m12 - m21) * f), F((m20 - m02) * f), F((m01 - m10) * f), F(w)};
        return;
    }
    // The largest diagonal term a picks the component computed from the
    // square root; ties keep the lower index. Components b and c follow a
    // in the cycle x, y, z, x: b = (m_ba + m_ab) f, c = (m_ca + m_ac) f and
    // w = (m_bc - m_cb) f. Each case is written out, so that no component
    // is reached through an index.
    const double d0 = m00 - m11 - m22;
    const double d1 = m11 - m00 - m22;
    const double d2 = m22 - m00 - m11;
    if (!(d0 < d1) && !(d0 < d2)) {
        const double r = sqrt(d0 + 1.0) / 2.0;
        const double f = 0.25 / r;
        *out = Quaternion{F(r), F((m10 + m01) * f), F((m20 + m02) * f), F((m12 - m21) * f)};
    } else if (d0 < d1 && !(d1 < d2)) {
        const double r = sqrt(d1 + 1.0) / 2.0;
        const double f = 0.25 / r;
        *out = Quaternion{F((m01 + m10) * f), F(r), F((m21 + m12) * f), F((m20 - m02) * f)};
    } else {
        const double r = sqrt(d2 + 1.0) / 2.0;
        const double f = 0.25 / r;
        *out = Quaternion{F((m02 + m20) * f), F((m12 + m21) * f), F(r), F((m01 - m10) * f)};
    }
}

void Rotation_NormalizeVec3(Vec3* out, const Vec3* v)
{
    const double x = v->x, y = v->y, z = v->z;
    // Squared in double, so that huge vectors do not overflow to infinity.
    const double l2 = x * x + y * y + z * z;
    if (fabs(l2 - 1.0) <= kUnitTolerance) {
        *out = *v;
        return;
    }
    if (l2 <= kSmallestNormal) {
        *out = Vec3{0.0f, 0.0f, 0.0f};
        return;
    }
    const double s = 1.0 / sqrt(l2);
    *out = Vec3{F(x * s), F(y * s), F(z * s)};
}

void Rotation_AxisAngleMatrix(Matrix4* out, const Vec3* axis, float angle)
{
    // The matrix is made from the normalised axis as the 32-bit floats it
    // is, not from the doubles it was rounded from.
    Vec3 a;
    Rotation_NormalizeVec3(&a, axis);
    const double x = Widened(a.x), y = Widened(a.y), z = Widened(a.z);
    const double c = cos(static_cast<double>(angle));
    const double s = sin(static_cast<double>(angle));
    const double d = 1.0 - c;
    Matrix4 m;
    m.m[0][0] = F(d * x * x + c);
    m.m[0][1] = F(d * x * y + s * z);
    m.m[0][2] = F(d * x * z - s * y);
    m.m[0][3] = 0.0f;
    m.m[1][0] = F(d * x * y - s * z);
    m.m[1][1] = F(d * y * y + c);
    m.m[1][2] = F(d * y * z + s * x);
    m.m[1][3] = 0.0f;
    m.m[2][0] = F(d * x * z + s * y);
    m.m[2][1] = F(d * y * z - s * x);
    m.m[2][2] = F(d * z * z + c);
    m.m[2][3] = 0.0f;
    m.m[3][0] = 0.0f;
    m.m[3][1] = 0.0f;
    m.m[3][2] = 0.0f;
    m.m[3][3] = 1.0f;
    *out = m;
}

void D3DXVec3TransformNormal(Vec3* out, const Vec3* v, const Matrix4* m)
{
    // All three inputs are read before out is written: out may be v.
    const double x = v->x, y = v->y, z = v->z;
    const float(*e)[4] = m->m;
    *out =
        Vec3{F(x * e[0][0] + y * e[1][0] + z * e[2][0]), F(x * e[0][1] + y * e[1][1] + z * e[2][1]),
             F(x * e[0][2] + y * e[1][2] + z * e[2][2])};
}
