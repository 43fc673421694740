// The shared camera library with the real default host libraries, through
// the public headers only: real files, the real tracker, the real console.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "qxCam.h"
#include "qxKernel.h"
#include "qxMemLeak.h"

namespace fs = std::filesystem;

namespace {

unsigned long LiveBlocks()
{
    zekMemLeakStats stats;
    zekMemLeak_GetStats(&stats);
    return stats.liveBlocks;
}

fs::path LaunchDirectory()
{
    // Room for the longest launch directory the kernel hands out, 255 characters, and its
    // terminator.
    char buffer[256] = {0};
    zekKernel_GetLaunchDirectory(buffer);
    return fs::path(buffer);
}

class Integration : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Taken before Initialize so that TearDown, which compares after Finalize, also catches
        // blocks the camera allocates while initializing. A difference is checked, not zero,
        // because other blocks may already be live.
        liveBefore = LiveBlocks();
        ASSERT_EQ(quorFlyCam_Initialize(), S_OK);
    }

    void TearDown() override
    {
        EXPECT_EQ(quorFlyCam_Finalize(), S_OK);
        EXPECT_EQ(LiveBlocks(), liveBefore);
    }

    // Records a closed square with sides of 100. Each knot is a position and a direction. A failed
    // ASSERT here leaves only this helper; the calling test goes on.
    static void RecordSquare()
    {
        const qxVec3 knots[4][2] = {{{0, 0, 0}, {0, 0, 1}},
                                    {{0, 0, 100}, {1, 0, 0}},
                                    {{100, 0, 100}, {0, 0, -1}},
                                    {{100, 0, 0}, {-1, 0, 0}}};
        ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
        for (const auto& k : knots)
            ASSERT_EQ(quorFlyCam_AddKnot(&k[0], &k[1]), S_OK);
        ASSERT_EQ(quorFlyCam_StopRecording(1), S_OK);
    }

    unsigned long liveBefore = 0;
};

} // namespace

TEST_F(Integration, SampleFlightFliesOneLoopAndPrintsTheReport)
{
    // The bundled flight lies in base/__worlds/ beside the executable.
    ASSERT_TRUE(fs::exists(LaunchDirectory() / "base" / "__worlds" / "sample.quorFlyCam"));
    ASSERT_EQ(quorFlyCam_LoadPath("sample"), S_OK);
    const float length = quorFlyCam_GetLength();
    ASSERT_GT(length, 1000.0f);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    EXPECT_EQ(zekConsole_IsHidden(), 1);

    const float dt = 1.0f / 60.0f;
    // The flight covers 75 units per second, so 1.25 per frame at 60 Hz; a length of 1001 gives
    // 800.8, rounded up to 801 frames. The check below allows one frame either way for float
    // rounding.
    const int expectedFrames = static_cast<int>(std::ceil(length / (75.0f * dt)));
    qxMatrix4 view;
    int frames = 0;
    // Capture starts after Play and spans the loop, because the report is printed by the Update
    // that ends the flight.
    testing::internal::CaptureStdout();
    // The frame cap turns a flight that never ends into a failed check instead of a hang.
    while (quorFlyCam_GetState() == FC_PLAYING && frames < 100000) {
        // Must come before Update: the last Update stops the monitor, which would then refuse that
        // frame and leave the count below one short. The fixed duration makes the reported rates
        // exactly 60.00 on any machine.
        zekKernel_FrameDoneTimed(dt, 1200, 400, 3);
        ASSERT_EQ(quorFlyCam_Update(dt, &view), S_OK);
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(std::isfinite(view.m[i / 4][i % 4])) << "frame " << frames;
        ++frames;
    }
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_NEAR(frames, expectedFrames, 1);
    EXPECT_EQ(report, "\nMonitor deactivated ok:"
                      "\nAverage FPS     : 60.00"
                      "\nMinimal FPS     : 60.00"
                      "\nMaximal FPS     : 60.00"
                      "\nAverage Vertices: 1200"
                      "\nAverage Faces   : 400"
                      "\nAverage DP Calls: 3");
    EXPECT_EQ(zekKernel_GetFrameCount(), static_cast<unsigned long>(frames));
    EXPECT_EQ(quorFlyCam_GetLoop(), 0);
    EXPECT_EQ(quorFlyCam_GetProgress(), 0.0f);
}

TEST_F(Integration, PathFilesRoundTripOnDisk)
{
    const fs::path worlds = LaunchDirectory() / "base" / "__worlds";
    fs::create_directories(worlds / "itest");
    RecordSquare();

    // By name, in a subfolder named with a backslash, and by complete path.
    ASSERT_EQ(quorFlyCam_SavePath("itest\\square"), S_OK);
    const fs::path byName = worlds / "itest" / "square.quorFlyCam";
    ASSERT_TRUE(fs::exists(byName));
    // Four knots give five keys, since closing the loop adds one more: 30 + 24 * 5 = 150 bytes.
    EXPECT_EQ(fs::file_size(byName), 30u + 24u * 5u);

    const fs::path complete = LaunchDirectory() / "qxcam_itest_square.bin";
    ASSERT_EQ(quorFlyCam_SavePath(complete.string().c_str()), S_OK);
    EXPECT_EQ(fs::file_size(complete), 30u + 24u * 5u);

    // Saving over a longer file replaces it.
    {
        // The inner scope closes the stream, so all 1000 bytes are on disk before the save.
        // Without truncation the size would stay 1000.
        std::ofstream longer(complete, std::ios::binary | std::ios::trunc);
        longer << std::string(1000, 'x');
    }
    ASSERT_EQ(quorFlyCam_SavePath(complete.string().c_str()), S_OK);
    EXPECT_EQ(fs::file_size(complete), 30u + 24u * 5u);

    // Starting a recording drops the square from memory, so the length of 400 must come from the
    // file.
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    ASSERT_EQ(quorFlyCam_LoadPath(complete.string().c_str()), S_OK);
    EXPECT_FLOAT_EQ(quorFlyCam_GetLength(), 400.0f);
    ASSERT_EQ(quorFlyCam_LoadPath("itest\\square"), S_OK);
    EXPECT_FLOAT_EQ(quorFlyCam_GetLength(), 400.0f);
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);

    // A failed load keeps the path already loaded, hence the unchanged length.
    EXPECT_EQ(quorFlyCam_LoadPath("itest\\missing"), E_FAIL);
    EXPECT_FLOAT_EQ(quorFlyCam_GetLength(), 400.0f);
    fs::remove(complete);
    fs::remove_all(worlds / "itest");
}

TEST_F(Integration, TrackerSeesEveryBlockOfTheCamera)
{
    zekMemLeakStats before;
    zekMemLeak_GetStats(&before);
    RecordSquare(); // knots: one block; keys: one block
    zekMemLeakStats after;
    zekMemLeak_GetStats(&after);
    EXPECT_EQ(after.liveBlocks, before.liveBlocks + 2);
    EXPECT_EQ(after.unknownFrees, before.unknownFrees);
    // A new recording frees both blocks and allocates none before its first knot, so the count
    // returns to the baseline.
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    zekMemLeak_GetStats(&after);
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
}
