// The camera record, its lifecycle, the state table and the plain setters
// and getters.
#include "camera_fixture.h"

#include "host/tracked_memory.h"

// Checks the new camera twice, first through the public getters and then in the record, since some
// defaults have no getter.
TEST_F(CameraTest, DefaultsAfterInitialize)
{
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);
    EXPECT_EQ(quorFlyCam_GetLoop(), 0);
    EXPECT_EQ(quorFlyCam_GetProgress(), 0.0f);
    EXPECT_EQ(quorFlyCam_GetLength(), 0.0f);
    // Filled with 9 so that the zeros below prove GetPosition wrote all three components.
    qxVec3 p = {9, 9, 9};
    ASSERT_EQ(quorFlyCam_GetPosition(&p), S_OK);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);

    EXPECT_EQ(cam->speed, 75.0f);
    EXPECT_EQ(cam->bank, 5.0f);
    EXPECT_EQ(cam->numLoops, 1);
    // Both stored lengths start at 1, yet GetLength answered 0 above: with no knots it does not
    // simply hand out totalLength.
    EXPECT_EQ(cam->totalLength, 1.0f);
    EXPECT_EQ(cam->segmentLength, 1.0f);
    EXPECT_EQ(cam->knots, nullptr);
    EXPECT_EQ(cam->keys, nullptr);
    EXPECT_EQ(cam->orientation.w, 1.0f);
    EXPECT_EQ(cam->orientation.x, 0.0f);

    // The record is one zero-filled block from this module's site.
    ASSERT_EQ(fakeHost.allocSites.size(), 1u);
    EXPECT_EQ(fakeHost.allocSites[0].first, "quorFlyCam");
    EXPECT_GT(fakeHost.allocSites[0].second, 0);
}

// Pins the order of the fields, not their exact offsets, as those behind the two pointers depend
// on the pointer size.
TEST_F(CameraTest, RecordFieldOrder)
{
    // Hosts and tools read the record's layout; the order is fixed.
    EXPECT_EQ(offsetof(FlyCam, position), 0u);
    EXPECT_LT(offsetof(FlyCam, orientation), offsetof(FlyCam, state));
    EXPECT_LT(offsetof(FlyCam, state), offsetof(FlyCam, knots));
    EXPECT_LT(offsetof(FlyCam, knots), offsetof(FlyCam, keys));
    EXPECT_LT(offsetof(FlyCam, keys), offsetof(FlyCam, knotCount));
    EXPECT_LT(offsetof(FlyCam, knotCount), offsetof(FlyCam, keyCount));
    EXPECT_LT(offsetof(FlyCam, keyCount), offsetof(FlyCam, numLoops));
    EXPECT_LT(offsetof(FlyCam, numLoops), offsetof(FlyCam, bank));
    EXPECT_LT(offsetof(FlyCam, bank), offsetof(FlyCam, speed));
    EXPECT_LT(offsetof(FlyCam, speed), offsetof(FlyCam, segmentDistance));
    EXPECT_LT(offsetof(FlyCam, segmentDistance), offsetof(FlyCam, segmentLength));
    EXPECT_LT(offsetof(FlyCam, segmentLength), offsetof(FlyCam, currentKnot));
    EXPECT_LT(offsetof(FlyCam, currentKnot), offsetof(FlyCam, nextKnot));
    EXPECT_LT(offsetof(FlyCam, nextKnot), offsetof(FlyCam, loopsDone));
    EXPECT_LT(offsetof(FlyCam, loopsDone), offsetof(FlyCam, closed));
    EXPECT_LT(offsetof(FlyCam, closed), offsetof(FlyCam, totalLength));
    EXPECT_LT(offsetof(FlyCam, totalLength), offsetof(FlyCam, travelled));
    // Six floats per knot and four per key, without padding.
    EXPECT_EQ(sizeof(FlyCamKnot), 24u);
    EXPECT_EQ(sizeof(OrientationKey), 16u);
}

// A plain TEST, because the fixture would create a camera.
TEST(NoCamera, EveryExportGivesTheNoCameraAnswer)
{
    fakeHost.Reset();
    // Finalize succeeds without a camera. The last check also covers this call, so no earlier test
    // may leave a camera behind: releasing it would be logged as a host call.
    ASSERT_EQ(quorFlyCam_Finalize(), S_OK);
    qxVec3 v = {1, 2, 3};
    qxMatrix4 view;
    for (int i = 0; i < 16; ++i)
        view.m[i / 4][i % 4] = 7.0f;

    EXPECT_EQ(quorFlyCam_StartRecording(), E_FAIL);
    EXPECT_EQ(quorFlyCam_AddKnot(&v, &v), E_FAIL);
    EXPECT_EQ(quorFlyCam_StopRecording(1), E_FAIL);
    EXPECT_EQ(quorFlyCam_SavePath("x"), E_FAIL);
    EXPECT_EQ(quorFlyCam_LoadPath("x"), E_FAIL);
    EXPECT_EQ(quorFlyCam_Play(), E_FAIL);
    EXPECT_EQ(quorFlyCam_Stop(), E_FAIL);
    EXPECT_EQ(quorFlyCam_Pause(), E_FAIL);
    EXPECT_EQ(quorFlyCam_GetLength(), 0.0f);
    // Returns nothing, so all that can be checked is that the call is harmless without a camera.
    quorFlyCam_SetPosition(10.0f);
    EXPECT_EQ(quorFlyCam_Update(0.1f, &view), E_FAIL);
    // The 7 here and the 1 in v.x further down show that refused calls leave the caller's output
    // as it was.
    EXPECT_EQ(view.m[0][0], 7.0f);
    EXPECT_EQ(quorFlyCam_SetSpeed(1.0f), E_FAIL);
    EXPECT_EQ(quorFlyCam_SetBank(1.0f), E_FAIL);
    EXPECT_EQ(quorFlyCam_SetNumLoops(2), E_FAIL);
    EXPECT_EQ(quorFlyCam_GetPosition(&v), E_FAIL);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(quorFlyCam_GetState(), FC_UNINITIALIZED);
    EXPECT_EQ(quorFlyCam_GetProgress(), 0.0f);
    EXPECT_EQ(quorFlyCam_GetLoop(), 0);
    EXPECT_EQ(quorFlyCam_Finalize(), S_OK);

    // Nothing reached the host: no file, no monitor, no allocation.
    EXPECT_TRUE(fakeHost.calls.empty());
}

TEST(Lifecycle, FailedInitializeReportsTheSiteAndLeavesNoCamera)
{
    fakeHost.Reset();
    ASSERT_EQ(quorFlyCam_Initialize(), S_OK);
    // Makes the next allocation and all later ones fail. The second Initialize must then end with
    // no camera rather than go back to the first.
    fakeHost.failFrom = fakeHost.allocCalls + 1;
    EXPECT_EQ(quorFlyCam_Initialize(), E_FAIL);
    EXPECT_EQ(flyCam, nullptr);
    EXPECT_EQ(quorFlyCam_GetState(), FC_UNINITIALIZED);
    ASSERT_EQ(fakeHost.failures.size(), 1u);
    EXPECT_EQ(fakeHost.failures[0].bytes, sizeof(FlyCam));
    EXPECT_EQ(fakeHost.failures[0].file, "quorFlyCam");
    EXPECT_GT(fakeHost.failures[0].line, 0);
    // The earlier camera was released, not leaked.
    EXPECT_TRUE(fakeHost.live.empty());
    EXPECT_EQ(quorFlyCam_Finalize(), S_OK);
}

TEST(Lifecycle, SecondInitializeReleasesTheEarlierCamera)
{
    fakeHost.Reset();
    ASSERT_EQ(quorFlyCam_Initialize(), S_OK);
    qxVec3 p = {1, 2, 3};
    // Twelve knots outgrow the first block of ten, so the second Initialize has a regrown array to
    // release besides the record. AddKnot is accepted here without StartRecording.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(quorFlyCam_AddKnot(&p, &p), S_OK);
    ASSERT_EQ(quorFlyCam_Initialize(), S_OK);
    EXPECT_EQ(flyCam->knotCount, 0);
    EXPECT_EQ(fakeHost.live.size(), 1u); // only the new record
    EXPECT_EQ(quorFlyCam_Finalize(), S_OK);
    EXPECT_TRUE(fakeHost.live.empty());
    EXPECT_EQ(fakeHost.unknownFrees, 0);
}

// The steps run in order on one camera, each starting in the state the one before left, so moving
// a row changes what the next rows test. No knot is ever added: Play is accepted on an empty path.
TEST_F(CameraTest, StateTable)
{
    struct Step {
        const char* what;
        qxResult (*call)();
        FC_STATE after;
    };
    const Step steps[] = {
        {"StartRecording", quorFlyCam_StartRecording, FC_RECORDING},
        {"Play while recording", quorFlyCam_Play, FC_PLAYING},
        {"Pause", quorFlyCam_Pause, FC_STOPPED},
        {"Play", quorFlyCam_Play, FC_PLAYING},
        {"Stop", quorFlyCam_Stop, FC_STOPPED},
        {"Stop again", quorFlyCam_Stop, FC_STOPPED},
        {"Play", quorFlyCam_Play, FC_PLAYING},
        {"StartRecording while playing", quorFlyCam_StartRecording, FC_RECORDING},
        {"Pause while recording", quorFlyCam_Pause, FC_STOPPED},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.call(), S_OK) << step.what;
        EXPECT_EQ(quorFlyCam_GetState(), step.after) << step.what;
    }
    // StopRecording takes an argument and does not fit the table's function pointer. It also ends
    // playback, not only recording.
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    ASSERT_EQ(quorFlyCam_StopRecording(0), S_OK);
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);
}

TEST_F(CameraTest, PlayStartsTheMonitorsInOrderAndNothingElseTouchesThem)
{
    RecordTriangle();
    // Drops the calls logged while recording, so that the count of 3 is Play's alone.
    fakeHost.calls.clear();
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    ASSERT_EQ(fakeHost.calls.size(), 3u);
    EXPECT_EQ(fakeHost.calls[0], "zekKernel_StartFPSMonitor");
    EXPECT_EQ(fakeHost.calls[1], "zekTune_StartMonitor");
    EXPECT_EQ(fakeHost.calls[2], "zekConsole_Hide");

    fakeHost.calls.clear();
    ASSERT_EQ(quorFlyCam_Pause(), S_OK);
    ASSERT_EQ(quorFlyCam_Stop(), S_OK);
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    // Every host function's name starts with "zek", so equal counts mean that only the leak
    // tracker was called: neither monitor nor console was touched.
    EXPECT_EQ(fakeHost.Count("zek"), fakeHost.Count("zekMemLeak"));
}

TEST_F(CameraTest, PlayDoesNotRewindAndStopDoes)
{
    RecordTriangle();
    // With the default of one loop, the step below would finish the run before it could be paused.
    ASSERT_EQ(quorFlyCam_SetNumLoops(5), S_OK);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    qxMatrix4 view;
    // The triangle measures 10 + 10 + 14.142 = 34.142, and the default speed of 75 covers 37.5 in
    // half a second, which leaves the camera on the first segment of its second loop.
    ASSERT_EQ(quorFlyCam_Update(0.5f, &view), S_OK); // 37.5: one loop and 3.358 more
    ASSERT_EQ(quorFlyCam_Pause(), S_OK);
    // Kept for an exact comparison: Play must leave the place untouched, not work it out again.
    const int32_t knot = cam->currentKnot;
    const float distance = cam->segmentDistance;
    ASSERT_EQ(quorFlyCam_GetLoop(), 1);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    EXPECT_EQ(cam->currentKnot, knot);
    EXPECT_EQ(cam->segmentDistance, distance);
    EXPECT_EQ(quorFlyCam_GetLoop(), 1);

    // The rewind is checked only after the next Play, so it shows that Play resumes from where
    // Stop left the camera, at the start with no loops done.
    ASSERT_EQ(quorFlyCam_Stop(), S_OK);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    EXPECT_EQ(cam->currentKnot, 0);
    EXPECT_EQ(cam->segmentDistance, 0.0f);
    EXPECT_EQ(quorFlyCam_GetLoop(), 0);
    EXPECT_EQ(quorFlyCam_GetProgress(), 0.0f);
}

// Negative values come back with S_OK and are stored as given, neither refused nor clamped, so
// code that uses these fields has to cope with them.
TEST_F(CameraTest, SettersStoreUncheckedValues)
{
    EXPECT_EQ(quorFlyCam_SetSpeed(-3.5f), S_OK);
    EXPECT_EQ(cam->speed, -3.5f);
    EXPECT_EQ(quorFlyCam_SetNumLoops(-2), S_OK);
    EXPECT_EQ(cam->numLoops, -2);
    EXPECT_EQ(quorFlyCam_SetBank(0.25f), S_OK);
    EXPECT_EQ(cam->bank, 0.25f);
}

TEST_F(CameraTest, SetBankIsRefusedWhilePlaying)
{
    RecordSquare();
    // A copy, because a SetBank that succeeds rewrites the keys; it serves as the reference for
    // both the refusal and the rebuild.
    const std::vector<OrientationKey> keys(cam->keys, cam->keys + cam->keyCount);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    EXPECT_EQ(quorFlyCam_SetBank(0.0f), E_FAIL);
    EXPECT_EQ(cam->bank, 5.0f);
    ASSERT_EQ(cam->keyCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cam->keys[i].z, keys[i].z);

    // Stopped or recording, it rebuilds the keys with the new bank.
    ASSERT_EQ(quorFlyCam_Pause(), S_OK);
    EXPECT_EQ(quorFlyCam_SetBank(0.0f), S_OK);
    EXPECT_NEAR(cam->keys[0].z, 0.0f, kFloatTol);
    // Shows that bank 5 had given this key a different z, so the check for 0 cannot pass on keys
    // that were never banked.
    EXPECT_NE(cam->keys[0].z, keys[0].z);
}

TEST_F(CameraTest, LengthDuringAndAfterRecording)
{
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    AddKnot(0, 0, 0);
    AddKnot(3, 0, 0);
    AddKnot(3, 4, 0);
    // The path is still open: 3 + 4 = 7. Closing it adds the way back from (3,4,0) to the start,
    // 5, which makes 12.
    EXPECT_FLOAT_EQ(quorFlyCam_GetLength(), 7.0f);
    ASSERT_EQ(quorFlyCam_StopRecording(1), S_OK);
    EXPECT_FLOAT_EQ(quorFlyCam_GetLength(), 12.0f);
    EXPECT_FLOAT_EQ(cam->totalLength, 12.0f);
}

TEST_F(CameraTest, ProgressIsZeroOnAPathWithoutLength)
{
    // Two knots in one place: even closed, the path has length 0, which would be the divisor of
    // the progress.
    Record({{5, 5, 5}, {5, 5, 5}});
    ASSERT_EQ(cam->totalLength, 0.0f);
    // Set by hand to reach the case 3 / 0, which would be infinite; 0 / 0 below would be NaN. Both
    // must come out as 0.
    cam->travelled = 3.0f; // as after a frame's step
    EXPECT_EQ(quorFlyCam_GetProgress(), 0.0f);
    cam->travelled = 0.0f; // 0 / 0
    EXPECT_EQ(quorFlyCam_GetProgress(), 0.0f);
}

TEST_F(CameraTest, ArraysGrowByTenAtTenTwentyAndThirty)
{
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    size_t allocations = fakeHost.allocSites.size();
    FlyCamKnot* block = nullptr;
    for (int i = 0; i < 31; ++i) {
        AddKnot(static_cast<float>(i), 0, 0);
        // Room is added ten knots at a time, so knots 0, 10, 20 and 30, counted from 0, allocate
        // once each and the others not at all.
        const bool grew = i % 10 == 0;
        EXPECT_EQ(fakeHost.allocSites.size(), allocations + (grew ? 1 : 0)) << "knot " << i;
        allocations = fakeHost.allocSites.size();
        if (grew) {
            // The old block has to stay alive until its knots are copied, so the new one cannot
            // have the same address.
            EXPECT_NE(cam->knots, block);
            block = cam->knots;
        }
        EXPECT_EQ(cam->knots, block);
    }
    // Every earlier knot was moved along, in order.
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(cam->knots[i].position.x, static_cast<float>(i));
    // The old blocks were released; only the record and the knots are live.
    EXPECT_EQ(fakeHost.live.size(), 2u);
}

TEST_F(CameraTest, FailedAppendLeavesTheArrayAsItWas)
{
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    // Ten knots fill the first block exactly, so the eleventh has to allocate.
    for (int i = 0; i < 10; ++i)
        AddKnot(static_cast<float>(i), 0, 0);
    FlyCamKnot* before = cam->knots;
    // Fails that one allocation only, so the retry below succeeds without resetting anything.
    fakeHost.failAt = fakeHost.allocCalls + 1;
    qxVec3 p = {99, 0, 0};
    EXPECT_EQ(quorFlyCam_AddKnot(&p, &p), E_FAIL);
    EXPECT_EQ(cam->knotCount, 10);
    EXPECT_EQ(cam->knots, before);
    ASSERT_EQ(fakeHost.failures.size(), 1u);
    // The request is for the whole larger block, 20 * 24 = 480 bytes, not just for the ten knots
    // added.
    EXPECT_EQ(fakeHost.failures[0].bytes, 20 * sizeof(FlyCamKnot));
    EXPECT_EQ(fakeHost.failures[0].file, "quorFlyCam");
    // The next append, with memory back, grows normally.
    EXPECT_EQ(quorFlyCam_AddKnot(&p, &p), S_OK);
    EXPECT_EQ(cam->knotCount, 11);
    EXPECT_EQ(cam->knots[10].position.x, 99.0f);
}

TEST_F(CameraTest, ClearPathKeepsEverythingButTheArrays)
{
    RecordTriangle();
    // A value that is neither 0 nor 1, so that both a reset and a normalised flag would show.
    cam->closed = 7;
    cam->position = Vec3{1, 2, 3};
    const float length = cam->totalLength;
    FlyCam_ClearPath(cam);
    EXPECT_EQ(cam->knots, nullptr);
    EXPECT_EQ(cam->keys, nullptr);
    EXPECT_EQ(cam->knotCount, 0);
    EXPECT_EQ(cam->keyCount, 0);
    EXPECT_EQ(cam->closed, 7);
    // The length still describes the path just released, so after ClearPath it does not tell
    // whether there are knots.
    EXPECT_EQ(cam->totalLength, length);
    EXPECT_EQ(cam->position.y, 2.0f);
}
