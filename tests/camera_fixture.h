// A camera on the recording fake host, released and checked for leaks after
// each test.
#ifndef QXCAM_TESTS_CAMERA_FIXTURE_H
#define QXCAM_TESTS_CAMERA_FIXTURE_H

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fake_host.h"
#include "quorFlyCam/flycam.h"
#include "qxCam.h"

class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fakeHost.Reset();
        ASSERT_EQ(quorFlyCam_Initialize(), S_OK);
        cam = flyCam;
    }

    void TearDown() override
    {
        EXPECT_EQ(quorFlyCam_Finalize(), S_OK);
        EXPECT_TRUE(fakeHost.live.empty()) << fakeHost.live.size() << " blocks leaked";
        EXPECT_EQ(fakeHost.unknownFrees, 0);
    }

    // Releases the camera and starts a new one on a reset host, as a new
    // test would begin; for tables whose cases each need a fresh camera.
    // Call it through ASSERT_NO_FATAL_FAILURE.
    void Restart()
    {
        ASSERT_EQ(quorFlyCam_Finalize(), S_OK);
        fakeHost.Reset();
        ASSERT_EQ(quorFlyCam_Initialize(), S_OK);
        cam = flyCam;
    }

    static void AddKnot(float px, float py, float pz, float dx = 0.0f, float dy = 0.0f,
                        float dz = 1.0f)
    {
        qxVec3 p = {px, py, pz};
        qxVec3 d = {dx, dy, dz};
        ASSERT_EQ(quorFlyCam_AddKnot(&p, &d), S_OK);
    }

    // Records the positions (looking along +z) and closes the path.
    static void Record(const std::vector<qxVec3>& positions, int32_t closed = 1)
    {
        ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
        for (const qxVec3& p : positions)
            AddKnot(p.x, p.y, p.z);
        ASSERT_EQ(quorFlyCam_StopRecording(closed), S_OK);
    }

    // The three-knot path (0,0,0), (10,0,0), (10,10,0), closed.
    static void RecordTriangle()
    {
        Record({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    }

    // The square loop of side 100, each knot looking along its leaving chord.
    static void RecordSquare()
    {
        ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
        AddKnot(0, 0, 0, 0, 0, 1);
        AddKnot(0, 0, 100, 1, 0, 0);
        AddKnot(100, 0, 100, 0, 0, -1);
        AddKnot(100, 0, 0, -1, 0, 0);
        ASSERT_EQ(quorFlyCam_StopRecording(1), S_OK);
    }

    FlyCam* cam = nullptr;
};

constexpr float kFloatTol = 1e-5f;

#endif
