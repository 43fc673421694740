// Quaternion and matrix routines of the path build. The formulas are fixed so
// that every build of the library produces the same orientation keys;
// intermediates are computed in double, results are stored as 32-bit floats.
// The per-frame routines are inline in the header.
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
    double e[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            e[r][c] = m->m[r][c];
    const double trace = e[0][0] + e[1][1] + e[2][2];
    double q[4]; // x, y, z, w
    if (trace > 0.0) {
        const double w = sqrt(trace + 1.0) / 2.0;
        const double f = 0.25 / w;
        q[0] = (e[1][2] - e[2][1]) * f;
        q[1] = (e[2][0] - e[0][2]) * f;
        q[2] = (e[0][1] - e[1][0]) * f;
        q[3] = w;
    } else {
        const double d[3] = {e[0][0] - e[1][1] - e[2][2], e[1][1] - e[0][0] - e[2][2],
                             e[2][2] - e[0][0] - e[1][1]};
        // The largest diagonal term picks the component computed from the
        // square root; ties keep the lower index.
        int a = d[0] < d[1] ? 1 : 0;
        if (d[a] < d[2])
            a = 2;
        const int b = (a + 1) % 3;
        const int c = (b + 1) % 3;
        const double r = sqrt(d[a] + 1.0) / 2.0;
        const double f = 0.25 / r;
        q[a] = r;
        q[b] = (e[b][a] + e[a][b]) * f;
        q[c] = (e[c][a] + e[a][c]) * f;
        q[3] = (e[b][c] - e[c][b]) * f;
    }
    *out = Quaternion{F(q[0]), F(q[1]), F(q[2]), F(q[3])};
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
    Vec3 a;
    Rotation_NormalizeVec3(&a, axis);
    const double x = a.x, y = a.y, z = a.z;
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
