// The process-wide Bezier spline: building, automatic handles, evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "math_expect.h"
#include "spline/spline.h"

namespace {

// Hand-worked values against float results.
constexpr float kTol = 2e-6f;

class SplineTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The spline is process-wide: start every test idle and empty.
        splineBuilding = 0;
        splinePointCount = 0;
        splineClosed = 0;
    }

    static void Build(const std::vector<Vec3>& points, int32_t closed)
    {
        ASSERT_EQ(Spline_Begin(), S_OK);
        for (const Vec3& p : points)
            ASSERT_EQ(Spline_AddPoint(p.x, p.y, p.z), S_OK);
        ASSERT_EQ(Spline_SetClosed(closed), S_OK);
        ASSERT_EQ(Spline_End(), S_OK);
    }

    static Vec3 Eval(int32_t segment, float t)
    {
        Vec3 out = {-99, -99, -99};
        EXPECT_EQ(Spline_EvaluateSegment(segment, t, &out), S_OK);
        return out;
    }
};

} // namespace

TEST_F(SplineTest, TwoPointsOpen)
{
    Build({{0, 0, 0}, {4, 0, 0}}, 0);
    const SplinePoint& p0 = splinePoints[0];
    const SplinePoint& p1 = splinePoints[1];
    ExpectVecNear({1, 0, 0}, p0.outTangent, kTol);
    EXPECT_FLOAT_EQ(p0.outLength, 1.0f);
    ExpectVecNear({-1, 0, 0}, p1.inTangent, kTol);
    EXPECT_FLOAT_EQ(p1.inLength, 1.0f);
    EXPECT_EQ(p0.outSet, 1);
    EXPECT_EQ(p1.inSet, 1);
    // The unused sides keep their stored values.
    EXPECT_EQ(p0.inSet, 0);
    ExpectVecNear({0, 0, 0}, p0.inTangent, 0.0f);
    EXPECT_EQ(p0.inLength, 1.0f);
    EXPECT_EQ(p1.outSet, 0);
    EXPECT_EQ(p1.outLength, 1.0f);

    // P1 = (1, 0, 0), P2 = (3, 0, 0).
    ExpectVecNear({2, 0, 0}, Eval(0, 0.5f), kTol);
    ExpectVecNear({0.90625f, 0, 0}, Eval(0, 0.25f), kTol);
}

TEST_F(SplineTest, ThreePointsOpen)
{
    Build({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, 0);
    const float r5 = std::sqrt(5.0f);
    const float r2 = std::sqrt(2.0f);
    const SplinePoint& p0 = splinePoints[0];
    const SplinePoint& p1 = splinePoints[1];
    const SplinePoint& p2 = splinePoints[2];
    ExpectVecNear({2 / r5, 1 / r5, 0}, p1.outTangent, kTol);
    ExpectVecNear({-2 / r5, -1 / r5, 0}, p1.inTangent, kTol);
    EXPECT_NEAR(p1.inLength, 0.4f, kTol);
    EXPECT_NEAR(p1.outLength, r2 / 2.5f, kTol);
    ExpectVecNear({2 / r5, -1 / r5, 0}, p0.outTangent, kTol);
    EXPECT_NEAR(p0.outLength, 0.25f, kTol);
    ExpectVecNear({-1 / r5, -2 / r5, 0}, p2.inTangent, kTol);
    EXPECT_NEAR(p2.inLength, r2 / 4.0f, kTol);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(splinePoints[i].inSet, i > 0 ? 1 : 0);
        EXPECT_EQ(splinePoints[i].outSet, i < 2 ? 1 : 0);
    }
}

TEST_F(SplineTest, ClosedLoopABCA)
{
    const Vec3 A = {0, 0, 0}, B = {10, 0, 0}, C = {10, 0, 20};
    Build({A, B, C, A}, 1);
    auto norm = [](Vec3 v) {
        float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return Vec3{v.x / l, v.y / l, v.z / l};
    };
    const float lenAB = 10.0f, lenAC = std::sqrt(500.0f), lenBC = 20.0f;
    for (int i : {0, 3}) {
        SCOPED_TRACE(i);
        const SplinePoint& p = splinePoints[i];
        ExpectVecNear(norm({C.x - B.x, C.y - B.y, C.z - B.z}), p.inTangent, kTol);
        ExpectVecNear(norm({B.x - C.x, B.y - C.y, B.z - C.z}), p.outTangent, kTol);
        EXPECT_NEAR(p.inLength, lenAC / 2.5f, kTol);
        EXPECT_NEAR(p.outLength, lenAB / 2.5f, kTol);
        EXPECT_EQ(p.inSet, 1);
        EXPECT_EQ(p.outSet, 1);
    }
    // B between A and C; C between B and the repeated A.
    ExpectVecNear(norm({A.x - C.x, A.y - C.y, A.z - C.z}), splinePoints[1].inTangent, kTol);
    EXPECT_NEAR(splinePoints[1].inLength, lenAB / 2.5f, kTol);
    EXPECT_NEAR(splinePoints[1].outLength, lenBC / 2.5f, kTol);
    ExpectVecNear(norm({A.x - B.x, A.y - B.y, A.z - B.z}), splinePoints[2].outTangent, kTol);
    EXPECT_NEAR(splinePoints[2].inLength, lenBC / 2.5f, kTol);
    EXPECT_NEAR(splinePoints[2].outLength, lenAC / 2.5f, kTol);
    EXPECT_EQ(splineClosed, 1);
}

TEST_F(SplineTest, ClosedFlagIsStoredUnchangedAndTheLastValueCounts)
{
    ASSERT_EQ(Spline_Begin(), S_OK);
    EXPECT_EQ(splineClosed, 0);
    EXPECT_EQ(Spline_SetClosed(7), S_OK);
    EXPECT_EQ(Spline_SetClosed(-3), S_OK);
    EXPECT_EQ(splineClosed, -3);
    ASSERT_EQ(Spline_End(), S_OK);
    EXPECT_EQ(splineClosed, -3);
}

TEST_F(SplineTest, EvaluationAtTheEndsIsExact)
{
    const std::vector<Vec3> pts = {
        {0.1f, -3.3f, 1e3f}, {7.77f, 0.3f, -2.5f}, {1.0f / 3.0f, 12.5f, 4e-3f}, {-8, 9, 10}};
    for (int closed : {0, 1}) {
        SCOPED_TRACE(closed);
        Build(pts, closed);
        for (int32_t s = 0; s + 1 < static_cast<int32_t>(pts.size()); ++s) {
            Vec3 a = Eval(s, 0.0f);
            Vec3 b = Eval(s, 1.0f);
            EXPECT_EQ(a.x, pts[s].x);
            EXPECT_EQ(a.y, pts[s].y);
            EXPECT_EQ(a.z, pts[s].z);
            EXPECT_EQ(b.x, pts[s + 1].x);
            EXPECT_EQ(b.y, pts[s + 1].y);
            EXPECT_EQ(b.z, pts[s + 1].z);
        }
    }
}

TEST_F(SplineTest, EvaluationExtrapolatesOutsideZeroToOne)
{
    // A straight two-point curve with P0..P3 at x = 0, 1, 3, 4. At t = 2,
    // u = -1: u^3 P0 + 3 t u^2 P1 + 3 t^2 u P2 + t^3 P3 = 0 + 6 - 36 + 32.
    Build({{0, 0, 0}, {4, 0, 0}}, 0);
    ExpectVecNear({2, 0, 0}, Eval(0, 2.0f), kTol);
}

TEST_F(SplineTest, SegmentsOutsideTheCurveAreRefused)
{
    const Vec3 untouched = {5, 6, 7};
    auto refused = [&](int32_t segment) {
        Vec3 out = untouched;
        EXPECT_EQ(Spline_EvaluateSegment(segment, 0.5f, &out), E_FAIL) << segment;
        EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0) << segment;
    };
    // No points, then one point.
    for (int32_t s : {-1, 0, 1})
        refused(s);
    Build({{1, 1, 1}}, 0);
    for (int32_t s : {-1, 0, 1})
        refused(s);
    Build({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0);
    for (int32_t s : {-1, 2, 3, INT32_MIN, INT32_MAX})
        refused(s);
    Vec3 out;
    EXPECT_EQ(Spline_EvaluateSegment(1, 0.5f, &out), S_OK);
    // A new build refuses everything until two points are stored again,
    // even while it is still open.
    ASSERT_EQ(Spline_Begin(), S_OK);
    refused(0);
    ASSERT_EQ(Spline_AddPoint(0, 0, 0), S_OK);
    refused(0);
    ASSERT_EQ(Spline_AddPoint(1, 0, 0), S_OK);
    EXPECT_EQ(Spline_EvaluateSegment(0, 0.0f, &out), S_OK);
    ASSERT_EQ(Spline_End(), S_OK);
}

TEST_F(SplineTest, MisuseOfTheBuildSequenceIsRefused)
{
    EXPECT_EQ(Spline_AddPoint(1, 2, 3), E_FAIL);
    EXPECT_EQ(Spline_SetClosed(1), E_FAIL);
    EXPECT_EQ(Spline_End(), E_FAIL);
    EXPECT_EQ(splinePointCount, 0);
    EXPECT_EQ(splineClosed, 0);
    EXPECT_EQ(splineBuilding, 0);

    ASSERT_EQ(Spline_Begin(), S_OK);
    ASSERT_EQ(Spline_AddPoint(1, 2, 3), S_OK);
    EXPECT_EQ(Spline_Begin(), E_FAIL); // the open build stays open
    EXPECT_EQ(splineBuilding, 1);
    EXPECT_EQ(splinePointCount, 1);
    ASSERT_EQ(Spline_End(), S_OK);
    EXPECT_EQ(Spline_End(), E_FAIL);
    EXPECT_EQ(splineBuilding, 0);
}

TEST_F(SplineTest, TableHoldsExactly1024Points)
{
    ASSERT_EQ(Spline_Begin(), S_OK);
    for (int i = 0; i < SPLINE_MAX_POINTS; ++i)
        ASSERT_EQ(Spline_AddPoint(static_cast<float>(i), 0, 0), S_OK) << i;
    EXPECT_EQ(splinePointCount, 1024);
    EXPECT_EQ(Spline_AddPoint(-1, -1, -1), E_FAIL);
    EXPECT_EQ(Spline_AddPoint(-1, -1, -1), E_FAIL);
    EXPECT_EQ(splinePointCount, 1024);
    EXPECT_EQ(splineBuilding, 1);
    EXPECT_EQ(splinePoints[1023].position.x, 1023.0f);
    ASSERT_EQ(Spline_End(), S_OK);
    // The curve is built from the first 1024 points.
    EXPECT_EQ(splinePoints[1023].inSet, 1);
    ExpectVecNear({1023, 0, 0}, Eval(1022, 1.0f), 0.0f);
    Vec3 out;
    EXPECT_EQ(Spline_EvaluateSegment(1023, 0.0f, &out), E_FAIL);
}

TEST_F(SplineTest, SecondBuildOverALongerOneComputesEveryHandleAfresh)
{
    Build({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 5, 10}, {0, 0, 0}}, 1);
    const SplinePoint leftOver = splinePoints[3];
    Build({{0, 0, 0}, {0, 0, 8}, {3, 0, 8}}, 0);
    EXPECT_EQ(splinePointCount, 3);
    // The last point of the open curve has no out handle, whatever the
    // first build left in that record.
    EXPECT_EQ(splinePoints[2].outSet, 0);
    ExpectVecNear({0, 0, 0}, splinePoints[2].outTangent, 0.0f);
    EXPECT_EQ(splinePoints[2].outLength, 1.0f);
    // Point 0 of the open curve has no in handle either.
    EXPECT_EQ(splinePoints[0].inSet, 0);
    EXPECT_EQ(splinePoints[0].inLength, 1.0f);
    // Records beyond the new count are not part of the curve and not touched.
    EXPECT_EQ(std::memcmp(&splinePoints[3], &leftOver, sizeof leftOver), 0);
    // Handles of the new build: point 1 between (0,0,0) and (3,0,8).
    const float l = std::sqrt(73.0f);
    ExpectVecNear({3 / l, 0, 8 / l}, splinePoints[1].outTangent, kTol);
    EXPECT_NEAR(splinePoints[1].inLength, 8.0f / 2.5f, kTol);
    EXPECT_NEAR(splinePoints[1].outLength, 3.0f / 2.5f, kTol);
}

// With fewer than two points there is nothing to compute: the stored points
// keep their initial handles and the records after them are not touched.
TEST_F(SplineTest, EndWithFewerThanTwoPointsTouchesNothing)
{
    for (int closed : {0, 1}) {
        SCOPED_TRACE(closed);
        Build({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 1);
        SplinePoint before[3];
        std::memcpy(before, splinePoints, sizeof before);
        Build({}, closed);
        EXPECT_EQ(std::memcmp(splinePoints, before, sizeof before), 0);

        Build({{-1, -1, -1}}, closed);
        const SplinePoint& p = splinePoints[0];
        ExpectVecNear({-1, -1, -1}, p.position, 0.0f);
        EXPECT_EQ(p.inSet, 0);
        EXPECT_EQ(p.outSet, 0);
        EXPECT_EQ(p.inLength, 1.0f);
        EXPECT_EQ(p.outLength, 1.0f);
        ExpectVecNear({0, 0, 0}, p.inTangent, 0.0f);
        ExpectVecNear({0, 0, 0}, p.outTangent, 0.0f);
        EXPECT_EQ(std::memcmp(&splinePoints[1], &before[1], 2 * sizeof(SplinePoint)), 0);
    }
}

TEST_F(SplineTest, TwoPointsClosed)
{
    // Point 0's neighbours are point 0 itself and point 1.
    Build({{0, 0, 0}, {0, 0, 5}}, 1);
    ExpectVecNear({0, 0, 1}, splinePoints[0].outTangent, kTol);
    ExpectVecNear({0, 0, -1}, splinePoints[0].inTangent, kTol);
    EXPECT_NEAR(splinePoints[0].outLength, 2.0f, kTol);
    EXPECT_EQ(splinePoints[0].inLength, 0.0f);
    // The closing copy carries the same four handle fields.
    const SplinePoint& first = splinePoints[0];
    const SplinePoint& last = splinePoints[1];
    ExpectVecNear(first.inTangent, last.inTangent, 0.0f);
    ExpectVecNear(first.outTangent, last.outTangent, 0.0f);
    EXPECT_EQ(first.inLength, last.inLength);
    EXPECT_EQ(first.outLength, last.outLength);
    EXPECT_EQ(last.inSet, 1);
    EXPECT_EQ(last.outSet, 1);
}

// Coinciding points give zero-length normalisations: every handle and every
// evaluated point stays finite.
TEST_F(SplineTest, DegenerateGeometryGivesFiniteHandles)
{
    const std::vector<std::vector<Vec3>> shapes = {
        {{0, 0, 0}, {0, 0, 0}},                       // end on its neighbour
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, // everything at one point
        {{0, 0, 0}, {5, 0, 0}, {0, 0, 0}},            // neighbours of point 1 coincide
        {{1, 1, 1}, {1, 1, 1}, {4, 0, 0}, {4, 0, 0}}, // doubled knots
    };
    for (size_t k = 0; k < shapes.size(); ++k) {
        for (int closed : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "shape " << k << " closed " << closed);
            Build(shapes[k], closed);
            for (size_t i = 0; i < shapes[k].size(); ++i) {
                const SplinePoint& p = splinePoints[i];
                EXPECT_TRUE(Finite(p.inTangent) && Finite(p.outTangent));
                EXPECT_TRUE(std::isfinite(p.inLength) && std::isfinite(p.outLength));
            }
            for (size_t s = 0; s + 1 < shapes[k].size(); ++s)
                for (float t : {0.0f, 0.3f, 1.0f})
                    EXPECT_TRUE(Finite(Eval(static_cast<int32_t>(s), t)));
        }
    }
    // The neighbours of point 1 coincide: no direction, lengths still 5/2.5.
    Build(shapes[2], 0);
    ExpectVecNear({0, 0, 0}, splinePoints[1].outTangent, 0.0f);
    EXPECT_NEAR(splinePoints[1].outLength, 2.0f, kTol);
}

// The end rule, through an open build: point 0's out handle mirrors point
// 1's in handle t, which the two-neighbour rule makes normalise(p - q) for
// the third point q = p - t (no third point: t was never computed, 0).
TEST_F(SplineTest, EndTangentCases)
{
    const float r2 = std::sqrt(0.5f);
    struct Case {
        const char* name;
        Vec3 p, n, t, expected;
    } cases[] = {
        {"neighbour handle never set", {0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}},
        {"mirror of an oblique handle", {0, 0, 0}, {1, 0, 0}, {r2, r2, 0}, {-r2, r2, 0}},
        {"handle along the segment", {0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {1, 0, 0}},
        {"handle across the segment (A.T = 0)", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}},
        {"A.T = 0 on a longer segment", {0, 0, 0}, {0, 0, 4}, {0, 3, 0}, {0, 1, 0}},
        {"end on its neighbour", {2, 2, 2}, {2, 2, 2}, {0, 0, -1}, {0, 0, -1}},
        {"end on its neighbour, no handle", {2, 2, 2}, {2, 2, 2}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.t.x == 0 && c.t.y == 0 && c.t.z == 0)
            Build({c.p, c.n}, 0);
        else
            Build({c.p, c.n, {c.p.x - c.t.x, c.p.y - c.t.y, c.p.z - c.t.z}}, 0);
        ExpectVecNear(c.expected, splinePoints[0].outTangent, kTol);
        const float dx = c.n.x - c.p.x, dy = c.n.y - c.p.y, dz = c.n.z - c.p.z;
        EXPECT_NEAR(splinePoints[0].outLength, std::sqrt(dx * dx + dy * dy + dz * dz) / 4.0f, kTol);
    }
}

// The end rule's intersection construction is the mirror image of T in the
// plane bisecting P-N: normalise(T - 2 (T . a) a) with a = normalise(N - P).
TEST_F(SplineTest, EndTangentIsTheMirrorImageForRandomInputs)
{
    std::mt19937 rng(12345u);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    for (int k = 0; k < 1000; ++k) {
        const Vec3 p = {u(rng), u(rng), u(rng)}, n = {u(rng), u(rng), u(rng)};
        const Vec3 q = {u(rng), u(rng), u(rng)};
        Build({p, n, q}, 0);
        // Point 1's in handle, as the build made it.
        const Vec3 t = splinePoints[1].inTangent;
        double ax = n.x - p.x, ay = n.y - p.y, az = n.z - p.z;
        const double al = std::sqrt(ax * ax + ay * ay + az * az);
        ax /= al, ay /= al, az /= al;
        const double ta = t.x * ax + t.y * ay + t.z * az;
        if (std::fabs(ta) < 0.05)
            continue; // near the division-free case; covered above
        const double mx = t.x - 2 * ta * ax, my = t.y - 2 * ta * ay, mz = t.z - 2 * ta * az;
        const double ml = std::sqrt(mx * mx + my * my + mz * mz);
        SCOPED_TRACE(k);
        ExpectVecNear(Vec3{float(mx / ml), float(my / ml), float(mz / ml)},
                      splinePoints[0].outTangent, 1e-5f);
    }
}
