// Playback: the seek, the advance, the end of a run and the view matrix.
#include "camera_fixture.h"

#include "math/rotation.h"
#include "math_expect.h"
#include "path_file_bytes.h"
#include "spline/spline.h"

#include <cfloat>
#include <climits>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr float kSeekTol = 1e-4f;
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST_F(CameraTest, SeekSelectsTheSegmentAlongTheChords)
{
    RecordTriangle(); // chords 10, 10, 14.142
    struct Case {
        float distance;
        int32_t segment;
        float into;
    };
    const Case cases[] = {
        {0.0f, 0, 0.0f},    {10.0f, 1, 0.0f},  {25.0f, 2, 5.0f},
        {40.0f, 0, 5.858f}, {-3.0f, 0, -3.0f}, {34.142136f * 3 + 12.0f, 1, 2.0f},
    };
    for (const Case& c : cases) {
        quorFlyCam_SetPosition(c.distance);
        EXPECT_EQ(cam->currentKnot, c.segment) << c.distance;
        EXPECT_EQ(cam->nextKnot, FlyCam_NextKnot(cam, c.segment)) << c.distance;
        EXPECT_NEAR(cam->segmentDistance, c.into, 2e-3f) << c.distance;
    }
    quorFlyCam_SetPosition(25.0f);
    EXPECT_NEAR(cam->segmentLength, 14.142136f, kSeekTol);
    // The seek moves neither the camera nor the run's counters.
    EXPECT_EQ(cam->position.x, 0.0f);
    EXPECT_EQ(cam->travelled, 0.0f);
    EXPECT_EQ(cam->loopsDone, 0);
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);
}

TEST_F(CameraTest, SeekBeyondTheLoopOfAPathChangedSinceItsBuild)
{
    // Knots appended after the build: the stored length no longer describes
    // the loop, and the seek walks the knots as they stand.
    Record({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    AddKnot(50, 50, 50);
    AddKnot(0, 0, 0); // a closing copy again, but the keys are stale
    // Segments 10, 10, 14.142, 86.603 (to the new knot), 86.603 (back to
    // knot 0): a loop of 207.347, not the 34.142 stored by the build.
    quorFlyCam_SetPosition(250.0f);
    EXPECT_EQ(cam->currentKnot, 3);
    EXPECT_NEAR(cam->segmentDistance, 8.5106f, 2e-3f);
}

TEST_F(CameraTest, SeekWhileStoppedIsFlownFromAtTheNextPlay)
{
    RecordTriangle();
    quorFlyCam_SetPosition(25.0f);
    qxMatrix4 view;
    ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK); // stopped: nothing moves
    EXPECT_EQ(cam->position.x, 0.0f);
    ASSERT_EQ(quorFlyCam_SetSpeed(10.0f), S_OK);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK); // 25 + 1 along the chords
    EXPECT_EQ(cam->currentKnot, 2);
    EXPECT_NEAR(cam->segmentDistance, 6.0f, kSeekTol);
}

TEST_F(CameraTest, EachUpdateAddsDtTimesSpeed)
{
    RecordSquare();
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    qxMatrix4 view;
    for (int frame = 1; frame <= 5; ++frame) {
        ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK);
        EXPECT_NEAR(cam->travelled, 7.5f * static_cast<float>(frame), kSeekTol);
    }
    EXPECT_NEAR(quorFlyCam_GetProgress(), 37.5f * 100.0f / 400.0f, kSeekTol);
}

TEST_F(CameraTest, StepLandingOnAKnotStaysAtTheEndOfItsSegment)
{
    RecordSquare();
    ASSERT_EQ(quorFlyCam_SetSpeed(100.0f), S_OK);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    qxMatrix4 view;
    ASSERT_EQ(quorFlyCam_Update(1.0f, &view), S_OK);
    EXPECT_EQ(cam->currentKnot, 0);
    EXPECT_EQ(cam->segmentDistance, 100.0f); // t = 1
    EXPECT_EQ(cam->position.z, 100.0f);      // knot 1, exactly
    ASSERT_EQ(quorFlyCam_Update(0.01f, &view), S_OK);
    EXPECT_EQ(cam->currentKnot, 1);
}

TEST_F(CameraTest, RunEndsAfterNumLoopsWithTheReport)
{
    struct Case {
        int32_t loops;
        float dt;   // per frame, speed 75, square of 400
        int frames; // frames until the run ends
        float peak; // highest progress seen before the end
    };
    const Case cases[] = {
        {1, 0.1f, 54, 99.4f},     // 53 * 7.5 = 397.5 < 400 < 405
        {0, 0.1f, 14, 97.5f / 4}, // ends at the first knot passed
        {-4, 0.1f, 14, 97.5f / 4},
        {3, 0.1f, 161, 300.0f}, // 160 * 7.5 = 1200 lands on the end: t = 1
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Restart());
        RecordSquare();
        ASSERT_EQ(quorFlyCam_SetNumLoops(c.loops), S_OK);
        ASSERT_EQ(quorFlyCam_Play(), S_OK);
        qxMatrix4 view;
        float peak = 0.0f;
        int frames = 0;
        while (quorFlyCam_GetState() == FC_PLAYING && frames < 1000) {
            ASSERT_EQ(quorFlyCam_Update(c.dt, &view), S_OK);
            ++frames;
            if (quorFlyCam_GetState() == FC_PLAYING) {
                peak = std::max(peak, quorFlyCam_GetProgress());
                EXPECT_LT(quorFlyCam_GetLoop(), std::max(c.loops, 1));
            }
        }
        EXPECT_EQ(frames, c.frames) << c.loops;
        EXPECT_NEAR(peak, c.peak, 0.2f) << c.loops;
        EXPECT_EQ(fakeHost.Count("zekKernel_StopFPSMonitor"), 1) << c.loops;
        EXPECT_EQ(quorFlyCam_GetLoop(), 0);
        EXPECT_EQ(quorFlyCam_GetProgress(), 0.0f);
        // The last frame's matrix shows knot 0 with key 0: identity rotation
        // rolled by key 0, translation 0 because knot 0 is the origin.
        EXPECT_EQ(view.m[3][0], 0.0f);
        EXPECT_EQ(view.m[3][2], 0.0f);
        EXPECT_EQ(cam->orientation.z, cam->keys[0].z);
    }
}

TEST_F(CameraTest, OneCallCanEndSeveralLoops)
{
    RecordSquare();
    ASSERT_EQ(quorFlyCam_SetNumLoops(3), S_OK);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    qxMatrix4 view;
    ASSERT_EQ(quorFlyCam_Update(2.0f, &view), S_OK); // 150: not yet a loop
    EXPECT_EQ(quorFlyCam_GetLoop(), 0);
    ASSERT_EQ(quorFlyCam_Update(10.0f, &view), S_OK); // 900: two loops and 100
    EXPECT_EQ(quorFlyCam_GetLoop(), 2);
    EXPECT_EQ(cam->currentKnot, 0); // at the very end of segment 0: t = 1
    EXPECT_EQ(cam->segmentDistance, 100.0f);
    ASSERT_EQ(quorFlyCam_Update(100.0f, &view), S_OK);
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);
    EXPECT_EQ(fakeHost.Count("zekConsole_Print"), 7);
}

TEST_F(CameraTest, ReportTextByteForByte)
{
    RecordSquare();
    const float stats[6] = {59.5f, 30.0f, 75.25f, 812.4f, 400.6f, 250.0f};
    std::copy(stats, stats + 6, fakeHost.stats);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    fakeHost.calls.clear();
    qxMatrix4 view;
    ASSERT_EQ(quorFlyCam_Update(10.0f, &view), S_OK);
    ASSERT_EQ(fakeHost.console.size(), 7u);
    std::string report;
    for (const std::string& line : fakeHost.console)
        report += line;
    EXPECT_EQ(report, "\nMonitor deactivated ok:"
                      "\nAverage FPS     : 59.50"
                      "\nMinimal FPS     : 30.00"
                      "\nMaximal FPS     : 75.25"
                      "\nAverage Vertices: 812"
                      "\nAverage Faces   : 401"
                      "\nAverage DP Calls: 250");
    // Monitors first, then the seven prints, then the rewind.
    EXPECT_EQ(fakeHost.calls[0], "zekKernel_StopFPSMonitor");
    EXPECT_EQ(fakeHost.calls[1], "zekTune_StopMonitor");
    EXPECT_EQ(fakeHost.Count("zekConsole_Print"), 7);
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);
}

TEST_F(CameraTest, ViewMatrixOfIdentityOrientation)
{
    cam->orientation = Quaternion{0, 0, 0, 1};
    cam->position = Vec3{1, 2, 3};
    Matrix4 view;
    FlyCam_BuildViewMatrix(cam, &view);
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(view.m[r][c], expected[r][c]) << r << "," << c;
}

TEST_F(CameraTest, ViewMatrixMapsTheCameraToTheOriginAndForwardToZ)
{
    // A quarter turn about y: the camera looks along +x.
    const float h = 0.70710677f;
    cam->orientation = Quaternion{0, -h, 0, h};
    cam->position = Vec3{5, 1, -2};
    Matrix4 view;
    FlyCam_BuildViewMatrix(cam, &view);
    auto transform = [&](float x, float y, float z, float w, int c) {
        return x * view.m[0][c] + y * view.m[1][c] + z * view.m[2][c] + w * view.m[3][c];
    };
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(transform(5, 1, -2, 1, c), 0.0f, kFloatTol);
    // A point ahead along +x lands on the camera's +z axis.
    EXPECT_NEAR(transform(15, 1, -2, 1, 2), 10.0f, kFloatTol);
    EXPECT_NEAR(transform(15, 1, -2, 1, 0), 0.0f, kFloatTol);
}

TEST_F(CameraTest, UpdateWritesNothingUnlessPlaying)
{
    RecordSquare();
    qxMatrix4 view;
    for (int i = 0; i < 16; ++i)
        view.m[i / 4][i % 4] = 42.0f;
    ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK);
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(view.m[i / 4][i % 4], 42.0f);
}

TEST_F(CameraTest, PlayingWithoutKnotsStopsWithoutAReport)
{
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    qxMatrix4 view;
    ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK);
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);
    EXPECT_EQ(view.m[0][0], 1.0f); // written from the origin and the identity
    EXPECT_EQ(view.m[3][0], 0.0f);
    EXPECT_EQ(fakeHost.Count("zekKernel_StopFPSMonitor"), 0);
    EXPECT_TRUE(fakeHost.console.empty());
}

TEST_F(CameraTest, NegativeStepsStayInTheSegment)
{
    RecordSquare();
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    qxMatrix4 view;
    ASSERT_EQ(quorFlyCam_Update(0.2f, &view), S_OK); // 15 into segment 0
    ASSERT_EQ(quorFlyCam_SetSpeed(-75.0f), S_OK);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(quorFlyCam_Update(0.2f, &view), S_OK);
    EXPECT_EQ(cam->currentKnot, 0);
    EXPECT_NEAR(cam->segmentDistance, -45.0f, kSeekTol);
    EXPECT_EQ(quorFlyCam_GetLoop(), 0);
    EXPECT_TRUE(Finite(view));
    EXPECT_EQ(quorFlyCam_GetState(), FC_PLAYING);
}

TEST_F(CameraTest, ZeroLengthSegmentGivesAFinitePlace)
{
    RecordTriangle();
    ASSERT_EQ(quorFlyCam_StopRecording(1), S_OK); // a last segment of length 0
    ASSERT_EQ(quorFlyCam_SetNumLoops(2), S_OK);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    quorFlyCam_SetPosition(34.142136f);
    qxMatrix4 view;
    for (float dt : {0.0f, -0.01f, 0.0f}) {
        ASSERT_EQ(quorFlyCam_Update(dt, &view), S_OK);
        EXPECT_TRUE(Finite(view)) << dt;
    }
}

TEST_F(CameraTest, OneKnotPlaybackNeverReadsPastTheArrays)
{
    // A one-knot path: no keys, one segment of length 0.
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    AddKnot(1, 2, 3);
    ASSERT_EQ(quorFlyCam_SetNumLoops(3), S_OK);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    qxMatrix4 view;
    ASSERT_EQ(quorFlyCam_Update(0.0f, &view), S_OK);
    EXPECT_TRUE(Finite(view));
    ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK);
    EXPECT_TRUE(Finite(view));
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED); // every knot passed at once
}

// Inputs that would make the stepwise rules spin for ever or for billions of
// passes: each returns at once with the outcome the rules reach, if any.
TEST_F(CameraTest, HangCasesReturnAtOnce)
{
    struct Case {
        const char* what;
        bool zeroChords;
        float dt;
        int32_t loops;
        FC_STATE after;
    };
    const Case cases[] = {
        {"all chords 0", true, 0.1f, 1, FC_STOPPED},
        {"all chords 0, INT_MAX loops", true, 0.1f, INT_MAX, FC_STOPPED},
        {"step 1e30", false, 1e30f / 75.0f, 1, FC_STOPPED},
        {"step 1e30, INT_MAX loops", false, 1e30f / 75.0f, INT_MAX, FC_STOPPED},
        {"step FLT_MAX", false, FLT_MAX / 75.0f, 1, FC_STOPPED},
        {"NaN", false, kNaN, 1, FC_PLAYING},
        {"+inf", false, kInf, 1, FC_PLAYING},
        {"-inf", false, -kInf, 1, FC_PLAYING},
        {"overflowing product", false, 1e37f, 1, FC_PLAYING},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Restart());
        if (c.zeroChords)
            Record({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
        else
            RecordSquare();
        ASSERT_EQ(quorFlyCam_SetNumLoops(c.loops), S_OK);
        ASSERT_EQ(quorFlyCam_Play(), S_OK);
        qxMatrix4 view;
        ASSERT_EQ(quorFlyCam_Update(c.dt, &view), S_OK) << c.what;
        EXPECT_EQ(quorFlyCam_GetState(), c.after) << c.what;
        EXPECT_TRUE(Finite(view)) << c.what;
        if (c.after == FC_PLAYING) {
            // A step that is not finite leaves the camera where it was.
            EXPECT_EQ(cam->travelled, 0.0f) << c.what;
            EXPECT_EQ(cam->segmentDistance, 0.0f) << c.what;
        }
        // The seek ends too, and a non-finite distance changes nothing.
        for (float d : {1e30f, FLT_MAX, kNaN, kInf, -kInf, 0.0f})
            quorFlyCam_SetPosition(d);
        EXPECT_GE(cam->currentKnot, 0) << c.what;
        EXPECT_LT(cam->currentKnot, cam->knotCount) << c.what;
    }
}

TEST_F(CameraTest, HugeStepCountsWholeLoopsArithmetically)
{
    RecordSquare();
    ASSERT_EQ(quorFlyCam_SetNumLoops(INT_MAX), S_OK);
    ASSERT_EQ(quorFlyCam_SetSpeed(1.0f), S_OK);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    qxMatrix4 view;
    // 1000 loops and 150: segment 1, 50 into it.
    ASSERT_EQ(quorFlyCam_Update(400150.0f, &view), S_OK);
    EXPECT_EQ(quorFlyCam_GetLoop(), 1000);
    EXPECT_EQ(cam->currentKnot, 1);
    EXPECT_NEAR(cam->segmentDistance, 50.0f, 0.05f);
    EXPECT_EQ(quorFlyCam_GetState(), FC_PLAYING);

    // The same outcome as many small steps would reach.
    ASSERT_EQ(quorFlyCam_Stop(), S_OK);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(quorFlyCam_Update(400.0f, &view), S_OK);
    ASSERT_EQ(quorFlyCam_Update(150.0f, &view), S_OK);
    EXPECT_EQ(quorFlyCam_GetLoop(), 1000);
    EXPECT_EQ(cam->currentKnot, 1);
}

TEST_F(CameraTest, NonFiniteOrientationOrPointKeepsThePreviousOne)
{
    const float poison[] = {kNaN, kInf, -kInf};
    for (float bad : poison) {
        RecordSquare();
        ASSERT_EQ(quorFlyCam_Play(), S_OK);
        qxMatrix4 view;
        ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK);
        const Quaternion orientation = cam->orientation;
        const Vec3 position = cam->position;
        // A key, and a handle of the curve, that are not finite.
        cam->keys[1].y = bad;
        splinePoints[0].outLength = bad;
        ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK);
        EXPECT_TRUE(Finite(view)) << bad;
        EXPECT_EQ(cam->orientation.z, orientation.z) << bad;
        EXPECT_EQ(cam->position.z, position.z) << bad;
        EXPECT_NEAR(cam->segmentDistance, 15.0f, kSeekTol) << bad; // the run goes on
    }
}

// Every entry of the view of an orientation with all four components
// nonzero, worked by hand from (0.1, -0.2, 0.3, 0.9273618) at (5, 1, -2):
// the rotation block is the quaternion's matrix and row 3 is
// -(position x rotation).
TEST_F(CameraTest, ViewMatrixOfAGeneralOrientation)
{
    cam->orientation = Quaternion{0.1f, -0.2f, 0.3f, 0.9273618f};
    cam->position = Vec3{5, 1, -2};
    const float expected[4][4] = {{0.7400000f, 0.5164171f, 0.4309447f, 0},
                                  {-0.5964171f, 0.8000000f, 0.0654724f, 0},
                                  {-0.3109447f, -0.3054724f, 0.9000000f, 0},
                                  {-3.725472f, -3.993030f, -0.420196f, 1}};
    Matrix4 view;
    FlyCam_BuildViewMatrix(cam, &view);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(view.m[r][c], expected[r][c], 2e-6f) << r << "," << c;
}

namespace {

// A closed loop of six knots unlike the square: chords of two lengths, a
// climb, and each knot looking along its leaving chord.
void RecordHexagon()
{
    auto point = [](int k) {
        const double a = 1.0471975511965976 * k;
        const double r = k % 2 == 0 ? 80.0 : 110.0;
        return qxVec3{static_cast<float>(r * std::cos(a)), 10.0f * static_cast<float>(k % 6),
                      static_cast<float>(r * std::sin(a))};
    };
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    for (int k = 0; k < 6; ++k) {
        const qxVec3 p = point(k), n = point(k + 1);
        const qxVec3 d = {n.x - p.x, n.y - p.y, n.z - p.z};
        ASSERT_EQ(quorFlyCam_AddKnot(&p, &d), S_OK);
    }
    ASSERT_EQ(quorFlyCam_StopRecording(1), S_OK);
}

// The hexagon in a file, and the square recorded again over it.
void SaveHexagonAndRecordTheSquareAgain(void (*recordSquare)())
{
    RecordHexagon();
    EXPECT_EQ(quorFlyCam_SavePath("C:\\hexagon"), S_OK);
    recordSquare();
    quorFlyCam_SetPosition(130.0f);
}

// The frame as computed afresh from the camera's knots and keys as they now
// stand, bit for bit: the slerp of the current segment's two keys at the
// distance into it (the identity without keys), and, once the segment was
// set up on these knots, its chord as playback charges it.
void ExpectTheFrameOfThePathAsItStands(const FlyCam* cam, bool setUp)
{
    const int32_t next = FlyCam_NextKnot(cam, cam->currentKnot);
    float chord = static_cast<float>(FlyCam_ChordLength(cam, cam->currentKnot, next));
    if (!std::isfinite(chord))
        chord = 0.0f;
    if (setUp) {
        EXPECT_EQ(std::memcmp(&cam->segmentLength, &chord, sizeof chord), 0)
            << "segment " << cam->currentKnot << ": " << cam->segmentLength << ", not " << chord;
    }
    Quaternion expected = {0.0f, 0.0f, 0.0f, 1.0f};
    if (cam->keyCount > 0) {
        const float t =
            cam->segmentLength > 0.0f ? cam->segmentDistance / cam->segmentLength : 0.0f;
        const int32_t i = FlyCam_WrapIndex(cam->currentKnot, cam->keyCount);
        expected =
            Rotation_Slerp(cam->keys[i], cam->keys[FlyCam_WrapIndex(i + 1, cam->keyCount)], t);
    }
    EXPECT_EQ(std::memcmp(&cam->orientation, &expected, sizeof expected), 0)
        << "segment " << cam->currentKnot;
}

} // namespace

// What is kept for the segments beside the camera (their chord lengths and
// slerp terms) always describes the path as it now stands: after every
// change of the knots, the keys or the camera, every frame that follows,
// across every knot it passes, is what a computation from the knots and
// keys gives, bit for bit.
TEST_F(CameraTest, EveryFrameFollowsEveryChangeOfThePath)
{
    struct Case {
        const char* name;
        void (*change)(); // while paused part-way along segment 1 of the square
        int32_t knot;     // the segment of the first frame after it; -1: any
        // Whether the segment being flown is set up on the knots as they
        // stand (knots unchanged, a rewind or a seek): a recording under way
        // flies the segment it was on as it was set up, up to the next knot.
        bool setUp = true;
    };
    static const Case cases[] = {
        {"the bank", [] { EXPECT_EQ(quorFlyCam_SetBank(0.0f), S_OK); }, 1},
        {"the keys of a stopped recording",
         [] {
             const qxVec3 d = {1, 0, 0};
             const qxVec3 p[4] = {{0, 0, 0}, {0, 0, 100}, {100, 40, 100}, {100, 0, 0}};
             EXPECT_EQ(quorFlyCam_StartRecording(), S_OK);
             for (const qxVec3& k : p)
                 EXPECT_EQ(quorFlyCam_AddKnot(&k, &d), S_OK);
             EXPECT_EQ(quorFlyCam_StopRecording(1), S_OK);
             quorFlyCam_SetPosition(130.0f);
         },
         1},
        {"a new camera on the same path",
         [] {
             EXPECT_EQ(quorFlyCam_Initialize(), S_OK);
             RecordSquare();
             EXPECT_EQ(quorFlyCam_SetBank(20.0f), S_OK);
             quorFlyCam_SetPosition(130.0f);
         },
         1},
        {"a new camera in the place of the last",
         [] {
             EXPECT_EQ(quorFlyCam_Finalize(), S_OK);
             EXPECT_EQ(quorFlyCam_Initialize(), S_OK);
             RecordHexagon();
         },
         -1},
        {"a loaded path",
         [] {
             SaveHexagonAndRecordTheSquareAgain(RecordSquare);
             EXPECT_EQ(quorFlyCam_LoadPath("C:\\hexagon"), S_OK);
         },
         -1},
        {"a load refused part-way",
         [] {
             SaveHexagonAndRecordTheSquareAgain(RecordSquare);
             fakeHost.readLimit = 30 + 24 * 3;
             EXPECT_EQ(quorFlyCam_LoadPath("C:\\hexagon"), E_FAIL);
             fakeHost.readLimit = -1;
         },
         1},
        {"a load refused for want of memory for its keys",
         [] {
             SaveHexagonAndRecordTheSquareAgain(RecordSquare);
             fakeHost.failAt = fakeHost.allocCalls + 2; // the knots' block, then the keys'
             EXPECT_EQ(quorFlyCam_LoadPath("C:\\hexagon"), E_FAIL);
             fakeHost.failAt = 0;
         },
         1},
        {"keys that could not be allocated",
         [] {
             fakeHost.failAt = fakeHost.allocCalls + 1;
             EXPECT_EQ(quorFlyCam_SetBank(0.0f), E_FAIL);
             fakeHost.failAt = 0;
         },
         1},
        {"a knot added behind a loaded path that does not end where it began",
         [] {
             // The square without its closing copy: its last segment runs
             // back to knot 0 until a knot is added behind it.
             std::vector<uint8_t> bytes;
             AppendPathFileHeader(bytes);
             AppendInt32LE(bytes, 4);
             AppendKnot(bytes, 0, 0, 0, 0, 0, 1);
             AppendKnot(bytes, 0, 0, 100, 1, 0, 0);
             AppendKnot(bytes, 100, 0, 100, 0, 0, -1);
             AppendKnot(bytes, 100, 0, 0, -1, 0, 0);
             fakeHost.files["C:\\open"] = bytes;
             EXPECT_EQ(quorFlyCam_LoadPath("C:\\open"), S_OK);
             AddKnot(50, 0, -50);
         },
         -1},
        {"a recording under way",
         [] {
             EXPECT_EQ(quorFlyCam_StartRecording(), S_OK);
             AddKnot(0, 0, 0);
             AddKnot(0, 0, 30);
             AddKnot(45, 0, 30);
         },
         -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Restart());
        RecordSquare();
        ASSERT_EQ(quorFlyCam_Play(), S_OK);
        qxMatrix4 view;
        ASSERT_EQ(quorFlyCam_Update(1.6f, &view), S_OK); // 120: segment 1
        ASSERT_EQ(quorFlyCam_Pause(), S_OK);
        c.change();
        cam = flyCam;
        ASSERT_NE(cam, nullptr);
        ASSERT_EQ(quorFlyCam_SetNumLoops(1000), S_OK);
        ASSERT_EQ(quorFlyCam_Play(), S_OK);
        ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK);
        if (c.knot >= 0) {
            ASSERT_EQ(cam->currentKnot, c.knot);
        }
        ExpectTheFrameOfThePathAsItStands(cam, c.setUp);
        // Then on across every knot, a few times round.
        const int32_t knot = cam->currentKnot;
        bool setUp = c.setUp;
        for (int frame = 0; frame < 60; ++frame) {
            ASSERT_EQ(quorFlyCam_Update(0.37f, &view), S_OK);
            setUp = setUp || cam->currentKnot != knot;
            ASSERT_NO_FATAL_FAILURE(ExpectTheFrameOfThePathAsItStands(cam, setUp));
        }
        EXPECT_TRUE(setUp);
    }
}

// The curve holds the first 1024 knots. Beyond them the camera is flown
// knot to knot: each segment starts at its knot, and the spline refuses to
// place it on a segment it does not hold, so it stays there.
TEST_F(CameraTest, SegmentsPastTheCurveTableAreFlownKnotToKnot)
{
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    // A zigzag on the ground, whose turns bank the keys.
    for (int i = 0; i < 1100; ++i)
        AddKnot(static_cast<float>(i), 0, static_cast<float>(i % 7), 1, 0, 0);
    ASSERT_EQ(quorFlyCam_StopRecording(1), S_OK);
    ASSERT_EQ(splinePointCount, SPLINE_MAX_POINTS);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    qxMatrix4 view;
    ASSERT_EQ(quorFlyCam_SetSpeed(1.0f), S_OK);
    struct Case {
        int32_t segment; // a step of 0.1 from just before its knot enters it
        bool onTheCurve; // placed by the spline, else at its knot
    };
    const Case cases[] = {{1022, true}, {1023, false}, {1024, false}, {1050, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        FlyCam_SetSegment(cam, c.segment - 1);
        cam->segmentDistance = cam->segmentLength - 0.05f;
        ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK);
        ASSERT_EQ(cam->currentKnot, c.segment);
        const Vec3 knot = cam->knots[c.segment].position;
        const bool atKnot = std::memcmp(&cam->position, &knot, sizeof knot) == 0;
        EXPECT_NE(atKnot, c.onTheCurve);
        EXPECT_TRUE(Finite(view));
        // Past the segments whose terms are kept beside the camera, they are
        // computed, with the same bits.
        ExpectTheFrameOfThePathAsItStands(cam, true);
    }
    // A bank change on a segment past the table: the next frame, on the
    // same segment, slerps the new keys.
    FlyCam_SetSegment(cam, 1050);
    ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK);
    ASSERT_EQ(quorFlyCam_Pause(), S_OK);
    ASSERT_EQ(quorFlyCam_SetBank(0.7f), S_OK);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK);
    ASSERT_EQ(cam->currentKnot, 1050);
    ExpectTheFrameOfThePathAsItStands(cam, true);
}
