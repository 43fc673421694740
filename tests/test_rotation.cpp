// The quaternion and matrix routines the orientation keys are built with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "math/rotation.h"
#include "math_expect.h"

namespace {

// A float result against a value worked out by hand or in double.
constexpr float kTol = 2e-6f;
// A matrix built from a quaternion and turned back: a few float roundings.
constexpr float kRoundTripTol = 1e-5f;
// Sine and cosine of 45 degrees. A quaternion holds half its angle, so this value in one axis and
// in w is a quarter turn.
const float kHalfSqrt2 = 0.70710677f;

Vec3 Column(const Matrix4& m, int c)
{
    return Vec3{m.m[0][c], m.m[1][c], m.m[2][c]};
}

// Draws from the cube and keeps the points inside the unit ball, so that directions are spread
// evenly; scaling every draw would favour the corners. The lower bound rejects points near the
// origin, where the division would magnify rounding.
Quaternion RandomUnitQuat(std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (;;) {
        float x = u(rng), y = u(rng), z = u(rng), w = u(rng);
        float l2 = x * x + y * y + z * z + w * w;
        if (l2 < 0.01f || l2 > 1.0f)
            continue;
        float s = 1.0f / std::sqrt(l2);
        return Quaternion{x * s, y * s, z * s, w * s};
    }
}

// v rounded to a float, through a volatile: a step of a reference that no
// optimiser may skip.
float Rounded(double v)
{
    volatile float f = static_cast<float>(v);
    return f;
}

uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

} // namespace

// Each quaternion's matrix has the camera's right, up and forward vectors as
// its columns 0, 1 and 2.
TEST(RotationMatrixFromQuat, ColumnsAreRightUpForward)
{
    struct Case {
        const char* name;
        Quaternion q;
        Vec3 right, up, forward;
    } cases[] = {
        {"identity", {0, 0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"looking +x", {0, -kHalfSqrt2, 0, kHalfSqrt2}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"looking -z", {0, 1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"rolled 90 about z", {0, 0, kHalfSqrt2, kHalfSqrt2}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        // Every component nonzero, worked by hand: each entry has its own
        // sum of products.
        {"general",
         {0.1f, -0.2f, 0.3f, 0.9273618f},
         {0.74f, -0.5964171f, -0.3109447f},
         {0.5164171f, 0.8f, -0.3054724f},
         {0.4309447f, 0.0654724f, 0.9f}},
    };
    // In the general case entry [0][0] is 1 - 2 (0.04 + 0.09) = 0.74, and entry [1][0] is 2 (0.1 *
    // -0.2 - 0.3 * 0.9273618) = -0.5964171. With the axes in the columns, a row vector times the
    // matrix gives its dot products with right, up and forward.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 m;
        Rotation_MatrixFromQuat(&m, &c.q);
        ExpectVecNear(c.right, Column(m, 0), kTol);
        ExpectVecNear(c.up, Column(m, 1), kTol);
        ExpectVecNear(c.forward, Column(m, 2), kTol);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(m.m[r][3], 0.0f);
        EXPECT_EQ(m.m[3][0], 0.0f);
        EXPECT_EQ(m.m[3][1], 0.0f);
        EXPECT_EQ(m.m[3][2], 0.0f);
        EXPECT_EQ(m.m[3][3], 1.0f);
    }
}

TEST(RotationMatrixFromQuat, DoesNotNormalise)
{
    // A quaternion of length 2 gives 1 - 2 (y^2 + z^2) etc. as they stand.
    Quaternion q = {0, 0, 0, 2};
    Matrix4 m;
    Rotation_MatrixFromQuat(&m, &q);
    // The diagonal is built from x, y and z, so a w of 2 leaves it at 1.
    EXPECT_EQ(m.m[0][0], 1.0f);
    Quaternion r = {0, 0, 2, 0};
    Rotation_MatrixFromQuat(&m, &r);
    // With z = 2 this is 1 - 2 (0 + 4) = -7. Entry [2][2] uses x and y alone and stays 1.
    EXPECT_EQ(m.m[0][0], -7.0f);
    EXPECT_EQ(m.m[1][1], -7.0f);
    EXPECT_EQ(m.m[2][2], 1.0f);
}

// Every branch of the conversion: a positive trace, and each of the three
// axes carrying the largest component; the tie keeps the lower axis.
TEST(RotationQuatFromMatrix, EachBranch)
{
    // For a unit quaternion the trace is 4 w^2 - 1, so it is positive when |w| is above 0.5. The
    // first row gives 4 * 0.86 - 1 = 2.44; a w of -0.4 gives -0.36 and falls to the axis branches,
    // as do the half turns at -1.
    struct Case {
        const char* name;
        Quaternion q;
    } cases[] = {
        {"trace > 0", {0.1f, -0.2f, 0.3f, 0.9273618f}},
        {"half turn about x", {1, 0, 0, 0}},
        {"half turn about y", {0, 1, 0, 0}},
        {"half turn about z", {0, 0, 1, 0}},
        {"x largest, w < 0", {0.8f, 0.4f, -0.2f, -0.4f}},
        {"y largest", {0.3f, -0.9f, 0.1f, 0.3f}},
        {"z largest", {-0.2f, 0.1f, -0.95f, 0.2179449f}},
        // Ties of opposite signs: the lower axis is the one made positive.
        {"tie of x and y keeps x", {kHalfSqrt2, -kHalfSqrt2, 0, 0}},
        {"tie of y and z keeps y", {0, -kHalfSqrt2, kHalfSqrt2, 0}},
        {"tie of x and z keeps x", {-kHalfSqrt2, 0, kHalfSqrt2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 m;
        Rotation_MatrixFromQuat(&m, &c.q);
        Quaternion back;
        Rotation_QuatFromMatrix(&back, &m);
        // The result is q or -q, whichever has w > 0 (positive trace) or
        // the largest of x, y, z positive.
        float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
        float sign = 1.0f;
        if (trace > 0.0f) {
            sign = c.q.w < 0 ? -1.0f : 1.0f;
        } else {
            const float comps[3] = {c.q.x, c.q.y, c.q.z};
            int a = 0;
            // A later axis must win by more than the margin, so rounding can't decide a tie. For
            // (-0.7071, 0, 0.7071) the index stays at x, which is negative, and the expected
            // result is the whole quaternion negated.
            for (int k = 1; k < 3; ++k)
                if (std::fabs(comps[k]) > std::fabs(comps[a]) + 1e-6f)
                    a = k;
            sign = comps[a] < 0 ? -1.0f : 1.0f;
        }
        ExpectQuatNear(Quaternion{sign * c.q.x, sign * c.q.y, sign * c.q.z, sign * c.q.w}, back,
                       kRoundTripTol);
    }
}

TEST(RotationQuatFromMatrix, ReadsOnlyTheUpperThreeByThree)
{
    Quaternion q = {0.1f, -0.2f, 0.3f, 0.9273618f};
    Matrix4 m;
    Rotation_MatrixFromQuat(&m, &q);
    Quaternion clean;
    Rotation_QuatFromMatrix(&clean, &m);
    // Junk in the fourth row and column must not matter. The 100 in the corner would show up at
    // once if the trace were summed over all four diagonal entries.
    m.m[0][3] = 5.0f;
    m.m[3][0] = -7.0f;
    m.m[3][3] = 100.0f;
    Quaternion dirty;
    Rotation_QuatFromMatrix(&dirty, &m);
    // Zero tolerance: both calls must do the same arithmetic on the same nine entries.
    ExpectQuatNear(clean, dirty, 0.0f);
}

TEST(RotationQuatFromMatrix, RoundTripOfRandomUnitQuaternions)
{
    std::mt19937 rng(20261222u);
    for (int n = 0; n < 2000; ++n) {
        Quaternion q = RandomUnitQuat(rng);
        Matrix4 m;
        Rotation_MatrixFromQuat(&m, &q);
        Quaternion back;
        Rotation_QuatFromMatrix(&back, &m);
        float dot = q.x * back.x + q.y * back.y + q.z * back.z + q.w * back.w;
        // q and -q are the same rotation and the conversion may return either, so the result is
        // flipped to the side of q before comparing.
        float s = dot < 0 ? -1.0f : 1.0f;
        SCOPED_TRACE(n);
        ExpectQuatNear(q, Quaternion{s * back.x, s * back.y, s * back.z, s * back.w},
                       kRoundTripTol);
    }
}

TEST(RotationNormalizeVec3, Cases)
{
    const float almostUnit = 1.0f + 1.0f / (1 << 25); // squared: 1 + 2^-24
    // The last rows bracket the cut-off for tiny vectors. Components of 1e-20 have a squared
    // length of 2e-40, below the smallest normal float, and give zero; 3e-18 and 4e-18 give
    // 2.5e-35 and are still normalised. The huge row squares to about 9e76 per component, which a
    // float can't hold, so the length needs a wider type or scaling.
    struct Case {
        const char* name;
        Vec3 in;
        Vec3 expected;
        float tol;
    } cases[] = {
        {"3-4-5", {3, 4, 0}, {0.6f, 0.8f, 0}, kTol},
        {"negative", {0, -2, 0}, {0, -1, 0}, 0.0f},
        {"within 2^-23 of unit: unchanged", {almostUnit, 0, 0}, {almostUnit, 0, 0}, 0.0f},
        {"zero", {0, 0, 0}, {0, 0, 0}, 0.0f},
        {"squared length below the smallest normal", {1e-20f, 0, 1e-20f}, {0, 0, 0}, 0.0f},
        {"huge: squared length beyond float",
         {3e38f, -3e38f, 0},
         {kHalfSqrt2, -kHalfSqrt2, 0},
         kTol},
        {"small but normalisable", {0, 3e-18f, 4e-18f}, {0, 0.6f, 0.8f}, kTol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 out;
        Rotation_NormalizeVec3(&out, &c.in);
        ExpectVecNear(c.expected, out, c.tol);
        // Output and input may be the same vector, and the result must then equal the separate one
        // exactly.
        Vec3 inPlace = c.in;
        Rotation_NormalizeVec3(&inPlace, &inPlace);
        ExpectVecNear(out, inPlace, 0.0f);
    }
}

TEST(RotationAxisAngleMatrix, QuarterTurnsAboutTheAxes)
{
    const float quarter = 1.5707964f;
    // The expected vectors fix the sense of rotation for row vectors, v M: a positive quarter turn
    // about y takes +x to -z and +z to +x. A transposed matrix would turn the other way.
    struct Case {
        const char* name;
        Vec3 axis;
        Vec3 v, expected;
    } cases[] = {
        {"+x about y", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"+z about y", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"+x about z", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"+y about x", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"axis is normalised first", {0, 0, 7}, {1, 0, 0}, {0, 1, 0}},
        {"along the axis: unchanged", {0, 0, 1}, {0, 0, 3}, {0, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 m;
        Rotation_AxisAngleMatrix(&m, &c.axis, quarter);
        Vec3 out;
        D3DXVec3TransformNormal(&out, &c.v, &m);
        ExpectVecNear(c.expected, out, kTol);
        EXPECT_EQ(m.m[3][3], 1.0f);
        EXPECT_EQ(m.m[0][3], 0.0f);
        EXPECT_EQ(m.m[3][0], 0.0f);
    }
}

// v M = cos a v + (1 - cos a)(n . v) n + sin a (n x v), for random axes,
// angles and vectors.
TEST(RotationAxisAngleMatrix, MatchesRodriguesForRandomInputs)
{
    std::mt19937 rng(7u);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int k = 0; k < 500; ++k) {
        Vec3 axis = {u(rng), u(rng), u(rng)};
        // Very short axes are skipped, which also keeps a zero axis, having no direction, out of
        // the comparison.
        if (axis.x * axis.x + axis.y * axis.y + axis.z * axis.z < 0.01f)
            continue;
        // Covers -4 to 4 radians, a little beyond a half turn each way.
        float angle = 4.0f * u(rng);
        Vec3 v = {u(rng), u(rng), u(rng)};
        Vec3 n;
        // The formula needs a unit axis, while the matrix routine is given the raw one and has to
        // normalise it itself.
        Rotation_NormalizeVec3(&n, &axis);
        double c = std::cos(angle), s = std::sin(angle);
        double dot = n.x * v.x + n.y * v.y + n.z * v.z;
        Vec3 expected = {
            static_cast<float>(c * v.x + (1 - c) * dot * n.x + s * (n.y * v.z - n.z * v.y)),
            static_cast<float>(c * v.y + (1 - c) * dot * n.y + s * (n.z * v.x - n.x * v.z)),
            static_cast<float>(c * v.z + (1 - c) * dot * n.z + s * (n.x * v.y - n.y * v.x))};
        Matrix4 m;
        Rotation_AxisAngleMatrix(&m, &axis, angle);
        Vec3 out;
        D3DXVec3TransformNormal(&out, &v, &m);
        SCOPED_TRACE(k);
        ExpectVecNear(expected, out, 1e-5f);
    }
}

// Every entry bit for bit against the formula evaluated one step at a time:
// the axis normalised in double and rounded to floats, each entry worked
// out in double from those floats and rounded once. Axes of every length,
// most of them far from unit length, so that the axis is rounded; and axes
// just inside and just outside the tolerance within which it is left as
// it is.
TEST(RotationAxisAngleMatrix, EveryEntryIsTheFormulaOnTheRoundedAxis)
{
    std::mt19937 rng(11u);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_real_distribution<float> scale(-30.0f, 30.0f);
    int differing = 0;
    std::string first;
    for (int k = 0; k < 20000; ++k) {
        Vec3 axis = {u(rng), u(rng), u(rng)};
        const float angle = 3.2f * u(rng);
        if (k % 4 == 0) {
            // Near unit length: a unit vector nudged by a few float steps.
            const double l = std::sqrt(static_cast<double>(axis.x) * axis.x +
                                       static_cast<double>(axis.y) * axis.y +
                                       static_cast<double>(axis.z) * axis.z);
            const double nudge = 1.0 + std::ldexp(static_cast<double>(k % 64) - 32.0, -26);
            axis = Vec3{Rounded(axis.x / l * nudge), Rounded(axis.y / l * nudge),
                        Rounded(axis.z / l * nudge)};
        } else {
            const float stretch = std::exp2(scale(rng) / 10.0f);
            axis = Vec3{axis.x * stretch, axis.y * stretch, axis.z * stretch};
        }

        double x = axis.x, y = axis.y, z = axis.z;
        const double l2 = x * x + y * y + z * z;
        if (std::fabs(l2 - 1.0) <= 1.1920929e-7) {
            // unchanged
        } else if (l2 <= 1.17549435e-38) {
            x = y = z = 0.0;
        } else {
            const double inv = 1.0 / std::sqrt(l2);
            x = Rounded(x * inv);
            y = Rounded(y * inv);
            z = Rounded(z * inv);
        }
        const double c = std::cos(static_cast<double>(angle));
        const double s = std::sin(static_cast<double>(angle));
        const double d = 1.0 - c;
        const float expected[3][3] = {
            {Rounded(d * x * x + c), Rounded(d * x * y + s * z), Rounded(d * x * z - s * y)},
            {Rounded(d * x * y - s * z), Rounded(d * y * y + c), Rounded(d * y * z + s * x)},
            {Rounded(d * x * z + s * y), Rounded(d * y * z - s * x), Rounded(d * z * z + c)},
        };

        Matrix4 m;
        Rotation_AxisAngleMatrix(&m, &axis, angle);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) {
                if (Bits(m.m[r][col]) == Bits(expected[r][col]))
                    continue;
                if (differing++ == 0) {
                    char text[160];
                    std::snprintf(text, sizeof text,
                                  "axis (%a, %a, %a), angle %a: m%d%d %a, not %a", axis.x, axis.y,
                                  axis.z, angle, r, col, m.m[r][col], expected[r][col]);
                    first = text;
                }
            }
    }
    EXPECT_EQ(differing, 0) << "first: " << first;
}

TEST(RotationTransformNormal, IgnoresTranslationAndMayWorkInPlace)
{
    Matrix4 m = {};
    float k = 1.0f;
    // Numbers the entries 1 to 16 row by row, so the translation row starts with 13. Adding it
    // would turn the expected x of -4.5 into 8.5.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = k++;
    Vec3 v = {1.0f, -2.0f, 0.5f};
    // (1*1 - 2*5 + 0.5*9, 1*2 - 2*6 + 0.5*10, 1*3 - 2*7 + 0.5*11)
    const Vec3 expected = {-4.5f, -5.0f, -5.5f};
    Vec3 out;
    D3DXVec3TransformNormal(&out, &v, &m);
    ExpectVecNear(expected, out, 0.0f);
    // All three inputs must be read before the first output is written. If y were computed from
    // the new x of -4.5, it would be -16 instead of -5.
    D3DXVec3TransformNormal(&v, &v, &m);
    ExpectVecNear(expected, v, 0.0f);
}

TEST(RotationSlerp, EdgeCases)
{
    const Quaternion id = {0, 0, 0, 1};
    const Quaternion z90 = {0, 0, kHalfSqrt2, kHalfSqrt2};
    const Quaternion z90neg = {0, 0, -kHalfSqrt2, -kHalfSqrt2};
    const Quaternion q = {0.1f, -0.2f, 0.3f, 0.9273618f};
    const Quaternion qneg = {-q.x, -q.y, -q.z, -q.w};
    const float s225 = 0.38268343f, c225 = 0.9238795f; // sin, cos of 22.5 degrees
    // Halfway to a quarter turn is 45 degrees, hence the sine and cosine of 22.5. The identity and
    // z90neg have a dot product of about -0.707, so the second key is negated first and t = 1
    // returns z90 rather than z90neg. For q and -q this flip leaves two equal keys, where dividing
    // by the sine of a zero angle would fail. At t = 2 the quarter turn becomes a half turn, (0,
    // 0, 1, 0).
    struct Case {
        const char* name;
        Quaternion a, b;
        float t;
        Quaternion expected;
    } cases[] = {
        {"t = 0 gives q1", id, z90, 0.0f, id},
        {"t = 1 gives q2", id, z90, 1.0f, z90},
        {"halfway: 45 degrees about z", id, z90, 0.5f, {0, 0, s225, c225}},
        {"negative dot: the shorter arc", id, z90neg, 0.5f, {0, 0, s225, c225}},
        {"negative dot, t = 1: q2 flipped", id, z90neg, 1.0f, z90},
        {"unclamped t = 2 extrapolates", id, z90, 2.0f, {0, 0, 1, 0}},
        {"q and -q, t = 0", q, qneg, 0.0f, q},
        {"q and -q, t = 0.3", q, qneg, 0.3f, q},
        {"q and -q, t = 1", q, qneg, 1.0f, q},
        {"equal keys, t = 0.7", q, q, 0.7f, q},
        {"equal keys, unclamped t = -0.5", q, q, -0.5f, q},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quaternion out;
        Rotation_Slerp(&out, &c.a, &c.b, c.t);
        ExpectQuatNear(c.expected, out, kTol);
    }
}

TEST(RotationSlerp, ResultIsNotNormalised)
{
    // Nearly equal inputs are blended linearly: two keys of length 2 give a
    // result of length 2.
    const Quaternion a = {0, 0, 0, 2};
    Quaternion out;
    // The dot product here is 4, outside the domain of an arc cosine, so the linear blend has to
    // cover values above 1 too. It gives 0.5 * 2 + 0.5 * 2 = 2 exactly.
    Rotation_Slerp(&out, &a, &a, 0.5f);
    ExpectQuatNear(Quaternion{0, 0, 0, 2}, out, 0.0f);
}
