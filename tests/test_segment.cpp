// Knot index arithmetic, the segment set-up and the rewind.
#include "camera_fixture.h"

TEST_F(CameraTest, IndexArithmeticOverTheLoop)
{
    Record({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}); // n = 5
    ASSERT_EQ(cam->knotCount, 5);
    // Knot 4 repeats knot 0, so the loop has four distinct knots and the successor is (i + 1) mod
    // 4: knot 3 leads to 0, skipping the copy, and knot 4 leads to 1 as knot 0 does.
    const int32_t next[] = {1, 2, 3, 0, 1};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(FlyCam_NextKnot(cam, i), next[i]) << i;
    // Going back from 0 also skips the copy at 4.
    EXPECT_EQ(FlyCam_PrevKnot(cam, 0), 3);
    EXPECT_EQ(FlyCam_PrevKnot(cam, 3), 2);
}

TEST_F(CameraTest, IndexArithmeticOnTinyPaths)
{
    // No knots, and one knot: every index maps to 0, so nothing reads past
    // the array.
    for (int32_t count : {0, 1}) {
        // These counts need their own case, since a wrap modulo count - 1 would divide by zero for
        // a single knot.
        cam->knotCount = count;
        EXPECT_EQ(FlyCam_NextKnot(cam, 0), 0) << count;
        EXPECT_EQ(FlyCam_PrevKnot(cam, 0), 0) << count;
    }
    cam->knotCount = 0;
}

TEST_F(CameraTest, RewindOnTheEmptyPath)
{
    // Stale values in every field checked below, so that a pass means the rewind wrote them. On an
    // empty path the segment length becomes 1, not 0.
    cam->position = Vec3{4, 5, 6};
    cam->segmentLength = 9.0f;
    cam->state = FC_PLAYING;
    FlyCam_Rewind(cam);
    EXPECT_EQ(cam->state, FC_STOPPED);
    EXPECT_EQ(cam->position.x, 0.0f);
    EXPECT_EQ(cam->position.z, 0.0f);
    EXPECT_EQ(cam->orientation.w, 1.0f);
    EXPECT_EQ(cam->segmentLength, 1.0f);
    EXPECT_EQ(cam->currentKnot, 0);
    EXPECT_EQ(cam->nextKnot, 0);
}

TEST_F(CameraTest, RewindStandsExactlyAtKnotZeroWithKeyZero)
{
    RecordSquare();
    cam->loopsDone = 3;
    cam->travelled = 55.0f;
    cam->segmentDistance = 12.0f;
    cam->state = FC_PLAYING;
    FlyCam_Rewind(cam);
    EXPECT_EQ(cam->state, FC_STOPPED);
    EXPECT_EQ(cam->loopsDone, 0);
    EXPECT_EQ(cam->travelled, 0.0f);
    EXPECT_EQ(cam->segmentDistance, 0.0f);
    // Exact comparison: position and orientation are the stored knot and key, with no
    // interpolation rounding.
    EXPECT_EQ(cam->position.x, cam->knots[0].position.x);
    EXPECT_EQ(cam->position.z, cam->knots[0].position.z);
    EXPECT_EQ(cam->orientation.z, cam->keys[0].z);
    EXPECT_EQ(cam->orientation.w, cam->keys[0].w);
    EXPECT_FLOAT_EQ(cam->segmentLength, 100.0f);
}

TEST_F(CameraTest, SetSegmentPastTheEndCountsALoopOnlyWhilePlaying)
{
    RecordSquare(); // n = 5
    for (int32_t state : {FC_PLAYING, FC_STOPPED, FC_RECORDING}) {
        cam->state = state;
        cam->loopsDone = 0;
        // Index 4 is the closing copy, so it wraps to knot 0 and the call returns true for passing
        // the end.
        EXPECT_TRUE(FlyCam_SetSegment(cam, 4));
        EXPECT_EQ(cam->currentKnot, 0);
        EXPECT_EQ(cam->nextKnot, 1);
        EXPECT_EQ(cam->loopsDone, state == FC_PLAYING ? 1 : 0) << state;
    }
    // Stepping back before the start wraps to knot 3, the last distinct one, and returns false
    // because the end wasn't passed.
    EXPECT_FALSE(FlyCam_SetSegment(cam, -1));
    EXPECT_EQ(cam->currentKnot, 3);
    EXPECT_EQ(cam->nextKnot, 0);
    EXPECT_EQ(cam->position.x, 100.0f);
    EXPECT_FLOAT_EQ(cam->segmentLength, 100.0f);
    EXPECT_EQ(cam->orientation.y, cam->keys[3].y);
}

TEST_F(CameraTest, SetSegmentWithoutKeysUsesTheIdentity)
{
    // Knots but no keys: a recording under way.
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    AddKnot(0, 0, 0, 1, 0, 0);
    AddKnot(0, 0, 10, 1, 0, 0);
    AddKnot(10, 0, 10, 1, 0, 0);
    ASSERT_EQ(cam->keyCount, 0);
    // Starts from another orientation, so the identity below must come from the call.
    cam->orientation = Quaternion{0.5f, 0.5f, 0.5f, 0.5f};
    FlyCam_SetSegment(cam, 1);
    EXPECT_EQ(cam->orientation.x, 0.0f);
    EXPECT_EQ(cam->orientation.w, 1.0f);
    EXPECT_EQ(cam->position.z, 10.0f);
}

TEST_F(CameraTest, OneKnotPathIsOneSegmentOfLengthZero)
{
    Record({{3, 4, 5}}, 0);
    ASSERT_EQ(cam->knotCount, 2);
    // Drop the closing copy: a file can hold a single knot.
    cam->knotCount = 1;
    cam->state = FC_PLAYING;
    // Index 1 is past the end of a single knot and wraps to 0. The next knot is 0 as well, so the
    // segment runs from the knot to itself.
    EXPECT_TRUE(FlyCam_SetSegment(cam, 1));
    EXPECT_EQ(cam->currentKnot, 0);
    EXPECT_EQ(cam->nextKnot, 0);
    EXPECT_EQ(cam->segmentLength, 0.0f);
    EXPECT_EQ(cam->position.y, 4.0f);
    // Restores the count that matches the recorded array.
    cam->knotCount = 2;
}

TEST_F(CameraTest, StaleSegmentIndexIsBroughtIntoRange)
{
    Record({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}});
    cam->currentKnot = 5;
    // A shorter path recorded without a rewind in between.
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    AddKnot(0, 0, 0);
    AddKnot(7, 0, 0);
    // Asks for index 6 on a path of two knots. Taking the loop length off once would leave 6 - 1 =
    // 5, still outside, so the index must be reduced fully before any knot is read.
    FlyCam_SetSegment(cam, cam->currentKnot + 1);
    EXPECT_GE(cam->currentKnot, 0);
    EXPECT_LT(cam->currentKnot, cam->knotCount);
}
