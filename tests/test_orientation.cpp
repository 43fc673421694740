// Orientation keys: the unrolled orientation of a knot, banking into turns,
// the growth of the key array, and the interpolation between keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "fake_host.h"
#include "math/rotation.h"
#include "math_expect.h"
#include "quorFlyCam/flycam.h"

namespace {

// Float results against hand-worked values.
constexpr float kTol = 2e-6f;
// Against a value printed to six significant digits.
constexpr double kSixDigits = 5e-6;
const float kHalfSqrt2 = 0.70710677f;
const float kQuarterTurn = 1.5707964f;
const double kPi = 3.14159265358979323846;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

void ExpectRelNear(double expected, double actual, double rel)
{
    EXPECT_NEAR(expected, actual, std::fabs(expected) * rel);
}

// The roll of a key banked from the identity (looking along +z): a rotation
// by phi about z has z = -sin(phi / 2) in the key's convention.
double RollOf(const Quaternion& key)
{
    return -2.0 * std::atan2(static_cast<double>(key.z), static_cast<double>(key.w));
}

Vec3 Column(const Quaternion& q, int c)
{
    Matrix4 m;
    Rotation_MatrixFromQuat(&m, &q);
    return Vec3{m.m[0][c], m.m[1][c], m.m[2][c]};
}

class OrientationTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fakeHost.Reset();
        cam = FlyCam{};
        FlyCam_Construct(&cam);
    }

    void TearDown() override
    {
        FlyCam_ClearPath(&cam);
        EXPECT_TRUE(fakeHost.live.empty());
    }

    void AddKnot(Vec3 position, Vec3 direction)
    {
        FlyCamKnot k = {position, direction};
        ASSERT_TRUE(FlyCam_AppendKnot(&cam, &k, "test", __LINE__));
    }

    // The orientation of a single knot looking along d (a one-knot path).
    Quaternion Look(Vec3 d)
    {
        FlyCam_ClearPath(&cam);
        AddKnot({0, 0, 0}, d);
        return FlyCam_KnotOrientation(&cam, 0);
    }

    // Appends a key and returns it.
    Quaternion Bank(const Quaternion& q, Vec3 axis, float chord)
    {
        EXPECT_TRUE(FlyCam_AddOrientationKey(&cam, &q, &axis, chord));
        return cam.keys[cam.keyCount - 1];
    }

    FlyCam cam;
};

} // namespace

TEST_F(OrientationTest, MainLookDirections)
{
    struct Case {
        const char* name;
        Vec3 direction;
        Quaternion key;
    } cases[] = {
        {"+z", {0, 0, 1}, {0, 0, 0, 1}},
        {"+x", {1, 0, 0}, {0, -kHalfSqrt2, 0, kHalfSqrt2}},
        {"-z", {0, 0, -1}, {0, 1, 0, 0}},
        {"-x", {-1, 0, 0}, {0, kHalfSqrt2, 0, kHalfSqrt2}},
        {"+z, not of unit length", {0, 0, 250}, {0, 0, 0, 1}},
        {"+x, tiny", {1e-30f, 0, 0}, {0, -kHalfSqrt2, 0, kHalfSqrt2}},
        {"-z, huge", {0, 0, -3e38f}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectQuatNear(c.key, Look(c.direction), kTol);
    }
}

// Looking straight up or down leaves no heading: the right vector is world
// +x. A direction with no length (or not finite) gives the identity.
TEST_F(OrientationTest, DegenerateLookDirections)
{
    struct Case {
        const char* name;
        Vec3 direction;
        Vec3 right, up, forward;
    } cases[] = {
        {"straight up", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"straight up, long", {0, 40, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"straight down", {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"zero", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"NaN", {kNaN, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"infinite", {kInf, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        // Nearly vertical but with a heading: the heading still counts.
        {"up, heading -x", {-1e-30f, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quaternion q = Look(c.direction);
        EXPECT_TRUE(FiniteUnit(q));
        for (int col = 0; col < 3; ++col) {
            const Vec3 expected = col == 0 ? c.right : col == 1 ? c.up : c.forward;
            SCOPED_TRACE(testing::Message() << "column " << col);
            ExpectVecNear(expected, Column(q, col), kTol);
        }
    }
}

// For any look direction the unrolled key looks along it, keeps its right
// vector level, and is a unit quaternion.
TEST_F(OrientationTest, RandomLookDirections)
{
    std::mt19937 rng(424242u);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_real_distribution<float> scale(-8.0f, 8.0f);
    for (int k = 0; k < 2000; ++k) {
        Vec3 d = {u(rng), u(rng), u(rng)};
        double l = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
        if (l < 1e-3)
            continue;
        const float s = std::pow(10.0f, scale(rng));
        const Vec3 scaled = {d.x * s, d.y * s, d.z * s};
        Quaternion q = Look(scaled);
        SCOPED_TRACE(testing::Message()
                     << k << ": " << scaled.x << " " << scaled.y << " " << scaled.z);
        EXPECT_TRUE(FiniteUnit(q));
        Vec3 forward = Column(q, 2);
        EXPECT_NEAR(forward.x, d.x / l, 1e-5);
        EXPECT_NEAR(forward.y, d.y / l, 1e-5);
        EXPECT_NEAR(forward.z, d.z / l, 1e-5);
        EXPECT_NEAR(Column(q, 0).y, 0.0f, 1e-5f);
        // Up is never upside down for a level right vector.
        EXPECT_GE(Column(q, 1).y, -1e-6f);
    }
}

TEST_F(OrientationTest, KnotIndexWrapsByTheLoopPeriod)
{
    AddKnot({0, 0, 0}, {0, 0, 1});
    AddKnot({0, 0, 1}, {1, 0, 0});
    AddKnot({1, 0, 1}, {0, 0, -1});
    AddKnot({0, 0, 0}, {-1, 0, 0}); // closing knot: never its own orientation
    const Quaternion k0 = FlyCam_KnotOrientation(&cam, 0);
    const Quaternion k2 = FlyCam_KnotOrientation(&cam, 2);
    ExpectQuatNear(k0, FlyCam_KnotOrientation(&cam, 3), 0.0f);
    ExpectQuatNear(k2, FlyCam_KnotOrientation(&cam, -1), 0.0f);
    ExpectQuatNear(Quaternion{0, 1, 0, 0}, k2, kTol);
    // No knots: nothing to read, the identity.
    FlyCam empty = {};
    FlyCam_Construct(&empty);
    ExpectQuatNear(Quaternion{0, 0, 0, 1}, FlyCam_KnotOrientation(&empty, 0), 0.0f);
}

// The worked 30 degree turn, bank 5, and its mirror image.
TEST_F(OrientationTest, ThirtyDegreeTurnAndMirror)
{
    struct Case {
        const char* name;
        float axisY;
        double phi;
        Quaternion key;
    } cases[] = {
        {"right turn (toward +x)", -0.5f, -0.0402365, {0, 0, 0.0201169f, 0.9997976f}},
        {"left turn (toward -x)", 0.5f, 0.0402365, {0, 0, -0.0201169f, 0.9997976f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 axis = {0, c.axisY, 0};
        const Quaternion key = Bank(Quaternion{0, 0, 0, 1}, axis, 100.0f);
        ExpectQuatNear(c.key, key, kTol);
        // phi = w x pi / 2, w = 1 - (1 - k)^5, k = 2 h / 100, h = sin(15 deg).
        ExpectRelNear(c.phi, RollOf(key), kSixDigits);
        ExpectRelNear(0.0256153, std::fabs(RollOf(key)) / kQuarterTurn, kSixDigits);
    }
}

TEST_F(OrientationTest, TightTurnRollsAQuarterTurn)
{
    // A right-hand 90 degree turn on a chord of 1: 2h = 1.414 >= L.
    // k = 1, w = 1: phi = -pi / 2.
    const Vec3 axis = {0, -1, 0};
    const Quaternion key = Bank(Quaternion{0, 0, 0, 1}, axis, 1.0f);
    ExpectQuatNear(Quaternion{0, 0, kHalfSqrt2, kHalfSqrt2}, key, kTol);
    EXPECT_NEAR(RollOf(key), -kQuarterTurn, 1e-6);
    // The camera's up vector leans into the turn, toward +x.
    Vec3 up = Column(cam.keys[0], 1);
    EXPECT_NEAR(up.x, 1.0f, kTol);
}

// A turn by more than 90 degrees banks like its supplement: the angle comes
// from the length of the cross product.
TEST_F(OrientationTest, TurnOf135DegreesBanksLike45)
{
    Quaternion keys[2];
    const double angles[2] = {45.0, 135.0};
    for (int k = 0; k < 2; ++k) {
        FlyCam_ClearPath(&cam);
        const double a = angles[k] * kPi / 180.0;
        AddKnot({0, 0, -100}, {0, 0, 1});
        AddKnot({0, 0, 0}, {0, 0, 1});
        AddKnot({static_cast<float>(100 * std::sin(a)), 0, static_cast<float>(100 * std::cos(a))},
                {0, 0, 1});
        AddKnot({0, 0, -100}, {0, 0, 1});
        ASSERT_TRUE(FlyCam_RebuildPath(&cam));
        ASSERT_EQ(cam.keyCount, 3);
        keys[k] = cam.keys[1];
    }
    ExpectQuatNear(keys[0], keys[1], kTol);
    // And it is a right-hand bank: the up vector leans toward +x.
    EXPECT_GT(Column(keys[0], 1).x, 0.01f);
}

// Cases where the key is the unrolled one, exactly or within float precision.
TEST_F(OrientationTest, NoRoll)
{
    const Quaternion q = {0.1f, -0.2f, 0.3f, 0.9273618f};
    struct Case {
        const char* name;
        Vec3 axis;
        float chord;
        float bank;
        bool passesRoll; // goes through the roll steps with phi = 0
    } cases[] = {
        {"straight on (A = 0)", {0, 0, 0}, 100, 5, false},
        {"zero chord", {0, -0.5f, 0}, 0, 5, false},
        {"negative chord", {0, -0.5f, 0}, -3, 5, false},
        {"NaN chord", {0, -0.5f, 0}, kNaN, 5, false},
        {"NaN axis", {kNaN, 0, 0}, 100, 5, false},
        {"bank 0", {0, -0.5f, 0}, 100, 0, true},
        {"turn only up or down (A.y = 0)", {0.5f, 0, 0}, 100, 5, true},
        {"negative bank at k = 1: no finite power", {0, -1, 0}, 1, -2, false},
        {"negative bank at k = 1, A.y = 0", {1, 0, 0}, 1, -2, false},
        {"NaN bank", {0, -0.5f, 0}, 100, kNaN, false},
        {"infinite chord", {0, -0.5f, 0}, kInf, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam.bank = c.bank;
        Quaternion key = Bank(q, c.axis, c.chord);
        ExpectQuatNear(q, key, c.passesRoll ? kTol : 0.0f);
    }
}

TEST_F(OrientationTest, NegativeBankReversesTheRoll)
{
    // A right turn, which bank 5 rolls by phi < 0 (the 30 degree case).
    const Vec3 axis = {0, -0.5f, 0};
    cam.bank = -5.0f;
    const Quaternion key = Bank(Quaternion{0, 0, 0, 1}, axis, 100.0f);
    EXPECT_TRUE(FiniteUnit(key));
    EXPECT_GT(RollOf(key), 0.01);
}

// Rolling turns right and up about the forward vector and leaves it alone:
// random look directions banked by random quarter turns (axis.y = -1 or +1
// is a 90 degree turn, h = sin 45 deg, so phi = +-(1 - (1 - 2h/L)^bank) pi/2).
TEST_F(OrientationTest, RollKeepsTheForwardVector)
{
    std::mt19937 rng(99u);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_real_distribution<float> chord(1.5f, 50.0f);
    std::uniform_real_distribution<float> bank(0.2f, 10.0f);
    for (int k = 0; k < 200; ++k) {
        Vec3 d = {u(rng), u(rng), u(rng)};
        if (d.x * d.x + d.y * d.y + d.z * d.z < 0.01f)
            continue;
        const Quaternion q = Look(d);
        const Vec3 axis = {0, u(rng) < 0 ? -1.0f : 1.0f, 0};
        const float length = chord(rng);
        cam.bank = bank(rng);
        const double h = std::sin(kPi / 4);
        const float phi = static_cast<float>(
            axis.y * (1.0 - std::pow(1.0 - 2.0 / length * h, static_cast<double>(cam.bank))) *
            kQuarterTurn);
        const Quaternion rolled = Bank(q, axis, length);
        SCOPED_TRACE(k);
        EXPECT_TRUE(FiniteUnit(rolled));
        const Vec3 s = Column(q, 0), v = Column(q, 1), f = Column(q, 2);
        const Vec3 s2 = Column(rolled, 0), v2 = Column(rolled, 1), f2 = Column(rolled, 2);
        const float c = std::cos(phi), sn = std::sin(phi);
        EXPECT_GT(std::fabs(phi), 0.01f);
        ExpectVecNear(f, f2, 1e-5f);
        EXPECT_NEAR(s2.x, c * s.x + sn * v.x, 1e-5f);
        EXPECT_NEAR(s2.y, c * s.y + sn * v.y, 1e-5f);
        EXPECT_NEAR(v2.z, c * v.z - sn * s.z, 1e-5f);
    }
}

TEST_F(OrientationTest, KeyArrayGrowsByTen)
{
    auto keyOf = [](int n) { return Quaternion{float(n), 0, 0, 1}; };
    const Vec3 none = {0, 0, 0};
    for (int n = 0; n < 21; ++n) {
        const Quaternion q = keyOf(n);
        ASSERT_TRUE(FlyCam_AddOrientationKey(&cam, &q, &none, 1.0f));
        // A block for 10 at the first key, for 20 at the 11th, 30 at the 21st.
        EXPECT_EQ(fakeHost.allocCalls, n / 10 + 1) << n;
        EXPECT_EQ(fakeHost.live.size(), 1u);
    }
    ASSERT_EQ(cam.keyCount, 21);
    for (int n = 0; n < 21; ++n)
        EXPECT_EQ(cam.keys[n].x, float(n));
    for (const auto& site : fakeHost.allocSites) {
        EXPECT_EQ(site.first, "quorFlyCam");
        EXPECT_EQ(site.second, fakeHost.allocSites[0].second);
    }
}

TEST_F(OrientationTest, KeyGrowthIsAnAllocationSiteOfItsOwn)
{
    AddKnot({0, 0, 0}, {0, 0, 1}); // the knot site of this test
    const int knotSite = fakeHost.allocSites.back().second;
    const Quaternion q = {0, 0, 0, 1};
    const Vec3 none = {0, 0, 0};
    ASSERT_TRUE(FlyCam_AddOrientationKey(&cam, &q, &none, 1.0f));
    EXPECT_EQ(fakeHost.allocSites.back().first, "quorFlyCam");
    EXPECT_NE(fakeHost.allocSites.back().second, knotSite);
    EXPECT_GT(fakeHost.allocSites.back().second, 0);
}

TEST_F(OrientationTest, FailedGrowthLeavesTheKeysAsTheyWere)
{
    const Vec3 none = {0, 0, 0};
    for (int n = 0; n < 10; ++n) {
        const Quaternion q = {float(n), 0, 0, 1};
        ASSERT_TRUE(FlyCam_AddOrientationKey(&cam, &q, &none, 1.0f));
    }
    OrientationKey* before = cam.keys;
    fakeHost.failAt = fakeHost.allocCalls + 1;
    const Quaternion q = {99, 0, 0, 1};
    EXPECT_FALSE(FlyCam_AddOrientationKey(&cam, &q, &none, 1.0f));
    EXPECT_EQ(cam.keyCount, 10);
    EXPECT_EQ(cam.keys, before);
    EXPECT_EQ(cam.keys[9].x, 9.0f);
    ASSERT_EQ(fakeHost.failures.size(), 1u);
    EXPECT_EQ(fakeHost.failures[0].bytes, 20 * sizeof(OrientationKey));
    EXPECT_EQ(fakeHost.failures[0].file, "quorFlyCam");
}

TEST_F(OrientationTest, InterpolationWrapsAroundTheKeys)
{
    const Vec3 none = {0, 0, 0};
    const Quaternion k[3] = {
        {0, 0, 0, 1}, {0, 0, kHalfSqrt2, kHalfSqrt2}, {0, 0, kHalfSqrt2, -kHalfSqrt2}};
    for (const Quaternion& q : k)
        ASSERT_TRUE(FlyCam_AddOrientationKey(&cam, &q, &none, 1.0f));
    struct Case {
        int32_t i;
        float t;
        Quaternion expected;
    } cases[] = {
        {0, 0.0f, k[0]},
        {0, 1.0f, k[1]},
        {1, 0.5f, {0, 0, 1, 0}},
        {2, 0.0f, k[2]},
        {2, 1.0f, {0, 0, 0, -1}}, // the last key interpolates toward key 0 (here -key 0)
        {-1, 0.0f, k[2]},         // one step back from 0
        {3, 0.0f, k[0]},          // one step forward from the last
        {7, 0.0f, k[1]},          // further out: still in range
        {-5, 0.0f, k[1]},         // -5 = 1 - 2 * 3
        {2, 0.5f, {0, 0, 0.38268343f, -0.9238795f}}, // k[2] . k[0] < 0: the shorter arc
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "i " << c.i << " t " << c.t);
        cam.orientation = Quaternion{9, 9, 9, 9};
        FlyCam_InterpolateOrientation(&cam, c.i, c.t);
        ExpectQuatNear(c.expected, cam.orientation, kTol);
    }
}

TEST_F(OrientationTest, InterpolationWithOneKeyOrNone)
{
    // No keys: the identity, and nothing is read.
    cam.orientation = Quaternion{9, 9, 9, 9};
    FlyCam_InterpolateOrientation(&cam, 3, 0.5f);
    ExpectQuatNear(Quaternion{0, 0, 0, 1}, cam.orientation, 0.0f);

    const Quaternion q = {0.1f, -0.2f, 0.3f, 0.9273618f};
    const Vec3 none = {0, 0, 0};
    ASSERT_TRUE(FlyCam_AddOrientationKey(&cam, &q, &none, 1.0f));
    for (float t : {0.0f, 0.25f, 1.0f, 3.0f}) {
        for (int32_t i : {0, 1, -1}) {
            SCOPED_TRACE(testing::Message() << "i " << i << " t " << t);
            FlyCam_InterpolateOrientation(&cam, i, t);
            ExpectQuatNear(q, cam.orientation, kTol);
        }
    }
}
