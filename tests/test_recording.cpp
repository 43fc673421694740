// Knot recording: appending and closing.
#include "camera_fixture.h"

#include <cstring>

namespace {

// Compares raw bytes, so a match means that the fields are copied bit for bit; unlike a float
// comparison, it tells 0.0 from -0.0 and accepts identical NaNs.
bool SameKnot(const FlyCamKnot& a, const FlyCamKnot& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST_F(CameraTest, AddKnotCopiesItsArgumentsEvenWhenTheyAlias)
{
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    qxVec3 shared = {1, 2, 3};
    // Both parameters point at the same vector, so position and direction must each receive a copy
    // of (1, 2, 3).
    ASSERT_EQ(quorFlyCam_AddKnot(&shared, &shared), S_OK);
    shared.x = 50.0f; // the host reuses its buffer
    ASSERT_EQ(cam->knotCount, 1);
    EXPECT_EQ(cam->knots[0].position.x, 1.0f);
    EXPECT_EQ(cam->knots[0].direction.x, 1.0f);
    EXPECT_EQ(cam->knots[0].direction.z, 3.0f);
}

TEST_F(CameraTest, AddKnotStoresTheDirectionAsGivenInAnyState)
{
    RecordTriangle();
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    const int32_t keysBefore = cam->keyCount;
    // The triangle already holds four knots, three points and the closing copy, so this one lands
    // at index 4.
    AddKnot(1, 1, 1, 0, 0, 0); // zero direction, while playing
    EXPECT_EQ(quorFlyCam_GetState(), FC_PLAYING);
    EXPECT_EQ(cam->knotCount, 5);
    EXPECT_EQ(cam->knots[4].direction.z, 0.0f);
    AddKnot(1, 1, 1, 0, 0, 7); // not normalised
    EXPECT_EQ(cam->knots[5].direction.z, 7.0f);
    EXPECT_EQ(cam->keyCount, keysBefore); // no rebuild
}

TEST_F(CameraTest, StopRecordingAppendsACopyOfTheFirstKnotWhateverTheFlag)
{
    // The second pass also shows that starting a recording drops the old path: otherwise it would
    // end with 4 + 3 + 1 = 8 knots, not 4.
    for (int32_t closed : {0, 1}) {
        ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
        AddKnot(1, 2, 3, 4, 5, 6);
        AddKnot(7, 8, 9);
        AddKnot(-1, 0, 2);
        ASSERT_EQ(quorFlyCam_StopRecording(closed), S_OK);
        EXPECT_EQ(cam->closed, closed);
        ASSERT_EQ(cam->knotCount, 4);
        EXPECT_TRUE(SameKnot(cam->knots[3], cam->knots[0]));
        // The closing copy gets no key of its own, so the keys number one less than the knots.
        EXPECT_EQ(cam->keyCount, 3);
        EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);
        EXPECT_EQ(cam->position.x, 1.0f);
    }
}

TEST_F(CameraTest, StopRecordingAfterTenKnotsGrowsForTheCopy)
{
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    for (int i = 0; i < 10; ++i)
        AddKnot(static_cast<float>(i * i), static_cast<float>(i), 0, 1, 0, 0);
    // Taken before the stop, this count is also the index of the first allocation that the stop
    // makes.
    const size_t allocations = fakeHost.allocSites.size();
    ASSERT_EQ(quorFlyCam_StopRecording(1), S_OK);
    ASSERT_EQ(cam->knotCount, 11);
    EXPECT_TRUE(SameKnot(cam->knots[10], cam->knots[0]));
    // The copy's growth and the key array: two new blocks, two sites.
    ASSERT_EQ(fakeHost.allocSites.size(), allocations + 2);
    EXPECT_NE(fakeHost.allocSites[allocations].second, fakeHost.allocSites[0].second);
}

TEST_F(CameraTest, StopRecordingWithoutKnots)
{
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    // The flag is stored as given, not reduced to 0 or 1. With no first knot there is nothing to
    // copy, and the camera ends at the origin with the identity orientation.
    ASSERT_EQ(quorFlyCam_StopRecording(9), S_OK);
    EXPECT_EQ(cam->closed, 9);
    EXPECT_EQ(cam->knotCount, 0);
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);
    EXPECT_EQ(cam->position.x, 0.0f);
    EXPECT_EQ(cam->orientation.w, 1.0f);
}

TEST_F(CameraTest, OneKnotRecordingIsAPathOfLengthZero)
{
    Record({{2, 3, 4}});
    ASSERT_EQ(cam->knotCount, 2);
    EXPECT_TRUE(SameKnot(cam->knots[0], cam->knots[1]));
    EXPECT_EQ(quorFlyCam_GetLength(), 0.0f);
    EXPECT_EQ(cam->keyCount, 1);
}

TEST_F(CameraTest, SecondStopRecordingAppendsASecondCopy)
{
    RecordTriangle();
    // RecordTriangle has already stopped once, so knots 3 and 4 are both copies of knot 0 and the
    // chord between them is exactly zero.
    ASSERT_EQ(quorFlyCam_StopRecording(1), S_OK);
    ASSERT_EQ(cam->knotCount, 5);
    EXPECT_TRUE(SameKnot(cam->knots[4], cam->knots[0]));
    EXPECT_EQ(FlyCam_ChordLength(cam, 3, 4), 0.0);
}

TEST_F(CameraTest, StopRecordingWhoseCopyCannotGrowChangesNothing)
{
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    for (int i = 0; i < 10; ++i)
        AddKnot(static_cast<float>(i), 0, 0);
    // Makes the very next allocation fail, which is the growth needed for the eleventh knot.
    fakeHost.failAt = fakeHost.allocCalls + 1;
    EXPECT_EQ(quorFlyCam_StopRecording(1), E_FAIL);
    // The growth has to succeed before anything else changes. Because count, keys and state are
    // still those of a running recording, the retry below can append the copy as if for the first
    // time.
    EXPECT_EQ(cam->knotCount, 10);
    EXPECT_EQ(cam->keyCount, 0);
    EXPECT_EQ(quorFlyCam_GetState(), FC_RECORDING);
    ASSERT_EQ(fakeHost.failures.size(), 1u);
    // Trying again with memory back closes the path.
    EXPECT_EQ(quorFlyCam_StopRecording(1), S_OK);
    EXPECT_EQ(cam->knotCount, 11);
}
