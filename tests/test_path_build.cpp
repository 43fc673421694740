// The path build: curve, one banked key per distinct knot, total length;
// and the bank setter that triggers it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "camera_fixture.h"
#include "fake_host.h"
#include "math_expect.h"
#include "quorFlyCam/flycam.h"
#include "qxCam.h"
#include "spline/spline.h"

namespace {

// Against values printed to six significant digits (0.706077 comes out as
// 0.7060765, for example).
constexpr float kSixDigits = 1e-6f;
constexpr double kRel = 5e-6;
const float kHalfSqrt2 = 0.70710677f;

class PathBuildTest : public CameraTest {
  protected:
    void SetUp() override
    {
        splineBuilding = 0;
        CameraTest::SetUp();
    }

    void Knot(Vec3 p, Vec3 d = {0, 0, 1})
    {
        FlyCamKnot k = {p, d};
        ASSERT_TRUE(FlyCam_AppendKnot(cam, &k, "test", __LINE__));
    }

    // The square loop of side 100, each knot looking along its leaving
    // chord, with the closing copy of knot 0.
    void Square()
    {
        Knot({0, 0, 0}, {0, 0, 1});
        Knot({0, 0, 100}, {1, 0, 0});
        Knot({100, 0, 100}, {0, 0, -1});
        Knot({100, 0, 0}, {-1, 0, 0});
        Knot({0, 0, 0}, {0, 0, 1});
        cam->closed = 1;
    }

    std::vector<Quaternion> Keys() const
    {
        return std::vector<Quaternion>(cam->keys, cam->keys + cam->keyCount);
    }
};

} // namespace

TEST_F(PathBuildTest, SquareLoop)
{
    Square();
    ASSERT_TRUE(FlyCam_RebuildPath(cam));
    ASSERT_EQ(cam->keyCount, 4);
    EXPECT_FLOAT_EQ(cam->totalLength, 400.0f);

    // Every knot is a right-hand quarter turn on a chord of 100: k =
    // 0.0141421, w = 0.0687388, phi = -0.1079746 = -w pi / 2. Knot 0 looks
    // along +z, so its key is the roll about z alone: z = -sin(phi / 2).
    const double phi = -2.0 * std::atan2(static_cast<double>(cam->keys[0].z), cam->keys[0].w);
    EXPECT_NEAR(phi, -0.1079746, 0.1079746 * kRel);
    EXPECT_NEAR(-phi / 1.5707964, 0.0687388, 0.0687388 * kRel);

    const Quaternion expected[4] = {
        {0, 0, 0.0539611f, 0.998543f},
        {0.0381562f, -0.706077f, 0.0381562f, 0.706077f},
        {-0.0539611f, 0.998543f, 0, 0},
        {-0.0381562f, 0.706077f, 0.0381562f, 0.706077f},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ExpectQuatNear(expected[i], cam->keys[i], kSixDigits);
    }

    // The spline holds every knot, the closing copy included.
    EXPECT_EQ(splinePointCount, 5);
    EXPECT_EQ(splineClosed, 1);
    EXPECT_EQ(splinePoints[2].position.x, 100.0f);
    EXPECT_EQ(splinePoints[4].outSet, 1);
}

// Knot 0's turn comes from the last recorded knot (through the loop) and
// knot 1: a loop turning left at knot 0 only banks key 0 the other way.
TEST_F(PathBuildTest, KnotZeroTurnsFromTheLastRecordedKnot)
{
    Square();
    ASSERT_TRUE(FlyCam_RebuildPath(cam));
    const Quaternion right = cam->keys[0];
    // Move knot 3 (and so knot 0's arriving chord) to the other side.
    cam->knots[3].position = Vec3{-100, 0, 0};
    ASSERT_TRUE(FlyCam_RebuildPath(cam));
    EXPECT_NEAR(cam->keys[0].z, -right.z, kSixDigits);
}

TEST_F(PathBuildTest, NoKnotsChangesNothing)
{
    // A curve from an earlier build stays.
    ASSERT_EQ(Spline_Begin(), S_OK);
    ASSERT_EQ(Spline_AddPoint(1, 2, 3), S_OK);
    ASSERT_EQ(Spline_AddPoint(4, 5, 6), S_OK);
    ASSERT_EQ(Spline_End(), S_OK);
    cam->totalLength = 7.5f;
    const int allocs = fakeHost.allocCalls;
    EXPECT_TRUE(FlyCam_RebuildPath(cam));
    EXPECT_EQ(cam->totalLength, 7.5f);
    EXPECT_EQ(cam->keyCount, 0);
    EXPECT_EQ(cam->keys, nullptr);
    EXPECT_EQ(splinePointCount, 2);
    EXPECT_EQ(splinePoints[1].position.y, 5.0f);
    EXPECT_EQ(fakeHost.allocCalls, allocs);
}

TEST_F(PathBuildTest, OneKnotEmptiesTheKeys)
{
    Square();
    ASSERT_TRUE(FlyCam_RebuildPath(cam));
    ASSERT_EQ(cam->keyCount, 4);
    cam->knotCount = 1; // only knot 0 left
    EXPECT_TRUE(FlyCam_RebuildPath(cam));
    EXPECT_EQ(cam->keyCount, 0);
    EXPECT_EQ(cam->keys, nullptr);
    EXPECT_EQ(cam->totalLength, 0.0f);
    EXPECT_EQ(splinePointCount, 1);
    EXPECT_EQ(fakeHost.live.size(), 2u); // the record and the knots
}

TEST_F(PathBuildTest, TwoKnotsGiveOneUnrolledKey)
{
    struct Case {
        const char* name;
        Vec3 copy;
        float length;
    } cases[] = {{"exact copy", {2, 0, 1}, 0.0f}, {"copy elsewhere", {5, 4, 1}, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlyCam_ClearPath(cam);
        Knot({2, 0, 1}, {1, 0, 0});
        Knot(c.copy, {0, 0, 1});
        ASSERT_TRUE(FlyCam_RebuildPath(cam));
        ASSERT_EQ(cam->keyCount, 1);
        ExpectQuatNear(Quaternion{0, -kHalfSqrt2, 0, kHalfSqrt2}, cam->keys[0], kSixDigits);
        EXPECT_FLOAT_EQ(cam->totalLength, c.length);
        EXPECT_EQ(splinePointCount, 2);
    }
}

TEST_F(PathBuildTest, ThreeKnotsGoAndComeBackUnrolled)
{
    // a, b and the copy of a: the arriving and leaving chords are opposite.
    Knot({0, 0, 0}, {1, 0, 0});
    Knot({30, 0, 40}, {-1, 0, 0});
    Knot({0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(FlyCam_RebuildPath(cam));
    ASSERT_EQ(cam->keyCount, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Quaternion unrolled = FlyCam_KnotOrientation(cam, i);
        ExpectQuatNear(unrolled, cam->keys[i], 0.0f);
    }
    EXPECT_FLOAT_EQ(cam->totalLength, 100.0f);
}

TEST_F(PathBuildTest, RebuildGivesTheSameKeysAndNeverAppendsTwice)
{
    Square();
    ASSERT_TRUE(FlyCam_RebuildPath(cam));
    const std::vector<Quaternion> first = Keys();
    const size_t blocks = fakeHost.live.size();
    const int allocs = fakeHost.allocCalls;
    ASSERT_TRUE(FlyCam_RebuildPath(cam));
    ASSERT_EQ(cam->keyCount, 4);
    for (int i = 0; i < 4; ++i)
        ExpectQuatNear(first[i], cam->keys[i], 0.0f);
    EXPECT_EQ(fakeHost.live.size(), blocks); // the old key block was released
    EXPECT_EQ(fakeHost.allocCalls, allocs + 1);
    EXPECT_FLOAT_EQ(cam->totalLength, 400.0f);
}

TEST_F(PathBuildTest, DoesNotMoveTheCamera)
{
    Square();
    cam->state = FC_RECORDING;
    cam->position = Vec3{1, 2, 3};
    cam->orientation = Quaternion{0, 1, 0, 0};
    cam->currentKnot = 2;
    cam->segmentDistance = 4.0f;
    ASSERT_TRUE(FlyCam_RebuildPath(cam));
    EXPECT_EQ(cam->state, FC_RECORDING);
    EXPECT_EQ(cam->position.y, 2.0f);
    EXPECT_EQ(cam->orientation.y, 1.0f);
    EXPECT_EQ(cam->currentKnot, 2);
    EXPECT_EQ(cam->segmentDistance, 4.0f);
}

// Repeated knots, knots all at one point, looking straight up: every key is
// a finite unit quaternion.
TEST_F(PathBuildTest, DegenerateKnotsGiveFiniteKeys)
{
    const std::vector<std::vector<FlyCamKnot>> paths = {
        {{{0, 0, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 0}}},
        {{{0, 0, 0}, {1, 0, 0}},
         {{5, 0, 0}, {1, 0, 0}},
         {{5, 0, 0}, {0, 0, 1}},
         {{5, 0, 5}, {0, -1, 0}},
         {{0, 0, 0}, {1, 0, 0}}},
    };
    for (size_t k = 0; k < paths.size(); ++k) {
        SCOPED_TRACE(k);
        FlyCam_ClearPath(cam);
        for (const FlyCamKnot& knot : paths[k])
            Knot(knot.position, knot.direction);
        ASSERT_TRUE(FlyCam_RebuildPath(cam));
        ASSERT_EQ(cam->keyCount, cam->knotCount - 1);
        for (int i = 0; i < cam->keyCount; ++i) {
            EXPECT_TRUE(FiniteUnit(cam->keys[i])) << i;
        }
    }
    // Knot 1 of the second path has a zero-length leaving chord: no roll.
    ExpectQuatNear(FlyCam_KnotOrientation(cam, 1), cam->keys[1], 0.0f);
    ExpectQuatNear(FlyCam_KnotOrientation(cam, 2), cam->keys[2], 0.0f);
}

TEST_F(PathBuildTest, FailedKeyAllocationLeavesNoKeys)
{
    // Twelve distinct knots: the keys take two blocks. Fail the first, then
    // the second.
    for (int failing = 1; failing <= 2; ++failing) {
        SCOPED_TRACE(failing);
        FlyCam_ClearPath(cam);
        for (int i = 0; i < 12; ++i)
            Knot({float(i * 10), 0, float((i % 2) * 5)}, {1, 0, 0});
        Knot({0, 0, 0}, {1, 0, 0});
        fakeHost.failAt = fakeHost.allocCalls + failing;
        EXPECT_FALSE(FlyCam_RebuildPath(cam));
        EXPECT_EQ(cam->keyCount, 0);
        EXPECT_EQ(cam->keys, nullptr);
        EXPECT_EQ(fakeHost.live.size(), 2u); // the record and the knots
        EXPECT_EQ(fakeHost.failures.size(), static_cast<size_t>(failing));
        EXPECT_GT(cam->totalLength, 0.0f);
        fakeHost.failAt = 0;
    }
    // With memory back, the same path builds in full.
    EXPECT_TRUE(FlyCam_RebuildPath(cam));
    EXPECT_EQ(cam->keyCount, 12);
}

TEST_F(PathBuildTest, SetBankRebuildsWithTheNewBank)
{
    Square();
    ASSERT_TRUE(FlyCam_RebuildPath(cam));
    cam->state = FC_STOPPED;
    const Quaternion before = cam->orientation;
    EXPECT_EQ(quorFlyCam_SetBank(0.0f), S_OK);
    EXPECT_EQ(cam->bank, 0.0f);
    // Bank 0: every key is the unrolled orientation of its knot.
    for (int i = 0; i < 4; ++i)
        ExpectQuatNear(FlyCam_KnotOrientation(cam, i), cam->keys[i], kSixDigits);
    // No rewind: the orientation keeps its value.
    ExpectQuatNear(before, cam->orientation, 0.0f);

    cam->state = FC_RECORDING;
    EXPECT_EQ(quorFlyCam_SetBank(5.0f), S_OK);
    ExpectQuatNear(Quaternion{0, 0, 0.0539611f, 0.998543f}, cam->keys[0], kSixDigits);
}

TEST_F(PathBuildTest, SetBankIsRefusedWhilePlaying)
{
    Square();
    ASSERT_TRUE(FlyCam_RebuildPath(cam));
    const std::vector<Quaternion> keys = Keys();
    OrientationKey* block = cam->keys;
    const int allocs = fakeHost.allocCalls;
    cam->state = FC_PLAYING;
    EXPECT_EQ(quorFlyCam_SetBank(0.0f), E_FAIL);
    EXPECT_EQ(cam->bank, 5.0f);
    EXPECT_EQ(cam->keys, block);
    for (int i = 0; i < 4; ++i)
        ExpectQuatNear(keys[i], cam->keys[i], 0.0f);
    EXPECT_EQ(fakeHost.allocCalls, allocs);
    EXPECT_EQ(cam->state, FC_PLAYING);
}

TEST_F(PathBuildTest, SetBankWithoutCameraOrMemory)
{
    Square();
    fakeHost.failFrom = fakeHost.allocCalls + 1;
    EXPECT_EQ(quorFlyCam_SetBank(2.0f), E_FAIL);
    EXPECT_EQ(cam->bank, 2.0f);
    EXPECT_EQ(cam->keyCount, 0);
    fakeHost.failFrom = 0;

    ASSERT_EQ(quorFlyCam_Finalize(), S_OK);
    EXPECT_EQ(quorFlyCam_SetBank(1.0f), E_FAIL);
    ASSERT_EQ(quorFlyCam_Initialize(), S_OK); // for the fixture's teardown
    cam = flyCam;
}

// A bank set during a recording treats the last recorded knot as the
// closing one: keys for all knots but the last, wrapping over them.
TEST_F(PathBuildTest, SetBankDuringARecording)
{
    cam->state = FC_RECORDING;
    Knot({0, 0, 0}, {0, 0, 1});
    Knot({0, 0, 100}, {1, 0, 0});
    Knot({100, 0, 100}, {0, 0, -1});
    EXPECT_EQ(quorFlyCam_SetBank(5.0f), S_OK);
    EXPECT_EQ(cam->keyCount, 2);
    EXPECT_EQ(cam->state, FC_RECORDING);
    // Knot 0 arrives from knot 1 and leaves toward it: no turn.
    ExpectQuatNear(FlyCam_KnotOrientation(cam, 0), cam->keys[0], 0.0f);
}

namespace {

// The spline table as a fresh build from the camera's knots and flag makes
// it: every stored point, byte for byte.
std::vector<SplinePoint> FreshCurve(const FlyCam* cam)
{
    EXPECT_EQ(Spline_Begin(), S_OK);
    for (int32_t i = 0; i < cam->knotCount; ++i)
        Spline_AddPoint(cam->knots[i].position.x, cam->knots[i].position.y,
                        cam->knots[i].position.z);
    Spline_SetClosed(cam->closed);
    EXPECT_EQ(Spline_End(), S_OK);
    return std::vector<SplinePoint>(splinePoints, splinePoints + splinePointCount);
}

} // namespace

// SetBank rebuilds the keys, and the curve unless it is known to hold
// exactly the camera's current knots and closed flag: the spline is one for
// the process, a second Initialize makes a new camera, AddKnot appends
// without a build, StartRecording clears. Whatever came before, the curve
// after SetBank is the one a fresh build of the knots gives.
TEST_F(PathBuildTest, SetBankKeepsTheCurveOnlyWhenItIsKnownToBeCurrent)
{
    struct Case {
        const char* name;
        void (*before)(); // after a closed square was recorded
        bool kept;        // SetBank builds no curve
    };
    static const Case cases[] = {
        {"nothing else", [] {}, true},
        {"a refused load", [] { EXPECT_EQ(quorFlyCam_LoadPath("C:\\missing"), E_FAIL); }, true},
        {"a knot appended after the build",
         [] {
             const qxVec3 p = {50, 0, 50}, d = {0, 0, 1};
             EXPECT_EQ(quorFlyCam_AddKnot(&p, &d), S_OK);
         },
         false},
        {"the knots cleared and recorded again, unbuilt",
         [] {
             EXPECT_EQ(quorFlyCam_StartRecording(), S_OK);
             const qxVec3 p[3] = {{0, 0, 0}, {0, 0, 100}, {100, 0, 100}}, d = {0, 0, 1};
             for (const qxVec3& k : p)
                 EXPECT_EQ(quorFlyCam_AddKnot(&k, &d), S_OK);
         },
         false},
        {"a new camera with the same knot count, unbuilt",
         [] {
             EXPECT_EQ(quorFlyCam_Initialize(), S_OK);
             EXPECT_EQ(quorFlyCam_StartRecording(), S_OK);
             for (int i = 0; i < 5; ++i) {
                 const qxVec3 p = {float(i), float(i * i), 0}, d = {0, 0, 1};
                 EXPECT_EQ(quorFlyCam_AddKnot(&p, &d), S_OK);
             }
         },
         false},
        {"another curve built in the process-wide spline",
         [] {
             Spline_Begin();
             Spline_AddPoint(1, 2, 3);
             Spline_AddPoint(4, 5, 6);
             Spline_End();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Restart());
        RecordSquare();
        c.before();
        FlyCam* camera = flyCam;
        const uint64_t builds = splineBuildCount;
        ASSERT_EQ(quorFlyCam_SetBank(7.0f), S_OK);
        EXPECT_EQ(splineBuildCount == builds, c.kept);
        EXPECT_EQ(camera->keyCount, camera->knotCount - 1);
        const std::vector<SplinePoint> after(splinePoints, splinePoints + splinePointCount);
        const std::vector<SplinePoint> fresh = FreshCurve(camera);
        ASSERT_EQ(after.size(), fresh.size());
        EXPECT_EQ(std::memcmp(after.data(), fresh.data(), after.size() * sizeof(SplinePoint)), 0);
        EXPECT_EQ(camera->totalLength, FlyCam_PathLength(camera));
    }
    cam = flyCam;
}
