// Record mode's keys on the real camera library: knots, closing, naming and
// saving, the preview flight.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "path_file.h"
#include "path_knots.h"
#include "qxCam.h"
#include "qxKernel.h"
#include "recorder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a launch folder of its own and a freshly initialized camera library. Keys go
// through Key into RecorderHandleKey, and the checks read both the Recorder and the library's
// state, which is reached through free functions without a handle and so is shared by whatever
// runs between SetUp and TearDown.
class RecorderTest : public testing::Test {
  protected:
    void SetUp() override
    {
        // Saved paths land under a folder of the test's own.
        dir_ = testing::TempDir() + "viewer_recorder_" +
               testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        // Files left by an earlier run would spoil the check that a cancelled name saves nothing.
        fs::remove_all(dir_);
        fs::create_directories(dir_ + "base/__worlds");
        // dir_ is a member, so the pointer handed over here stays valid until TearDown passes null
        // in its place.
        ASSERT_EQ(zekKernel_SetLaunchDirectory(dir_.c_str()), 1);
        ASSERT_EQ(quorFlyCam_Initialize(), S_OK);
    }
    void TearDown() override
    {
        quorFlyCam_Finalize();
        zekKernel_SetLaunchDirectory(nullptr);
    }
    void Key(Recorder& s, RecordKey key, qxVec3 position = {0, 0, 0}, qxVec3 direction = {0, 0, 1})
    {
        RecorderHandleKey(s, key, position, direction, &view_);
    }
    std::string dir_;
    qxMatrix4 view_{};
};

} // namespace

TEST_F(RecorderTest, KnotsCloseIntoALoopAndSaveUnderATypedName)
{
    Recorder s = StartRecorder("sample");
    EXPECT_EQ(s.defaultName, "recorded") << "the sample flight is not the default";
    Key(s, RecordKey::Knot, {0, 10, 0}, {1, 0, 0});
    Key(s, RecordKey::Knot, {30, 10, 0}, {0, 0, 1});
    Key(s, RecordKey::Knot, {30, 10, 40}, {-0.6f, 0, -0.8f});
    EXPECT_EQ(s.knots, 3);
    EXPECT_NE(RecorderStatus(s).find("KNOTS 3"), std::string::npos);
    Key(s, RecordKey::Enter);
    ASSERT_EQ(s.stage, RecordStage::Closed);
    // The chords are 30 along x, 40 along z and the closing one back to the first knot, sqrt(30*30
    // + 40*40) = 50.
    EXPECT_NEAR(quorFlyCam_GetLength(), 30.0f + 40.0f + 50.0f, 1e-3f);

    Key(s, RecordKey::Save);
    ASSERT_EQ(s.stage, RecordStage::Naming);
    EXPECT_EQ(s.name, "recorded");
    // Twenty presses are more than the eight letters of "recorded", so Backspace on an empty name
    // is covered too.
    for (int i = 0; i < 20; ++i)
        Key(s, RecordKey::Backspace);
    // Separators, ':' and '.' would leave the path folder: they are dropped.
    RecorderTypeText(s, "../my\\tour:1 x");
    // The dots, both slashes, the colon and the space are gone; letters and the digit stay in
    // order.
    EXPECT_EQ(s.name, "mytour1x");
    Key(s, RecordKey::Knot); // letters typed as the name do nothing else
    EXPECT_EQ(s.knots, 3);
    Key(s, RecordKey::Enter);
    EXPECT_EQ(s.stage, RecordStage::Closed);
    EXPECT_NE(s.message.find("SAVED AS mytour1x"), std::string::npos) << s.message;

    KnotList knots;
    std::string error;
    const std::string saved = dir_ + "base/__worlds/mytour1x.quorFlyCam";
    ASSERT_TRUE(ReadPathFile(saved, saved, &knots, &error)) << error;
    ASSERT_EQ(knots.size(), 4u) << "three knots and the closing copy";
    // Exact comparison is meant: the floats have to survive the file without any rounding.
    EXPECT_EQ(knots[2].position.z, 40.0f);
    EXPECT_EQ(knots[2].direction.x, -0.6f);
    EXPECT_EQ(knots[3].position.x, knots[0].position.x);
}

TEST_F(RecorderTest, ClosingNeedsTwoKnots)
{
    Recorder s = StartRecorder("tour");
    EXPECT_EQ(s.defaultName, "tour");
    // Enter is tried with no knots and again with one; neither may leave the recording stage.
    Key(s, RecordKey::Enter);
    EXPECT_EQ(s.stage, RecordStage::Recording);
    Key(s, RecordKey::Knot, {1, 2, 3});
    Key(s, RecordKey::Enter);
    EXPECT_EQ(s.stage, RecordStage::Recording);
    EXPECT_NE(s.message.find("AT LEAST 2"), std::string::npos);
    EXPECT_EQ(quorFlyCam_GetState(), FC_RECORDING);
    // Save and play mean nothing before the path is closed.
    Key(s, RecordKey::Save);
    Key(s, RecordKey::Play);
    EXPECT_EQ(s.stage, RecordStage::Recording);
}

TEST_F(RecorderTest, EscapeCancelsTheNameThenQuits)
{
    Recorder s = StartRecorder("tour");
    Key(s, RecordKey::Knot, {0, 0, 0});
    Key(s, RecordKey::Knot, {10, 0, 0});
    Key(s, RecordKey::Enter);
    Key(s, RecordKey::Save);
    // Escape depends on the stage: while naming it only returns to Closed, and from Closed it sets
    // quit.
    Key(s, RecordKey::Escape);
    EXPECT_EQ(s.stage, RecordStage::Closed);
    EXPECT_FALSE(s.quit);
    EXPECT_FALSE(fs::exists(dir_ + "base/__worlds/tour.quorFlyCam"));
    Key(s, RecordKey::Escape);
    EXPECT_TRUE(s.quit);
}

TEST_F(RecorderTest, PreviewFliesTheClosedPathAndComesBack)
{
    Recorder s = StartRecorder("tour");
    Key(s, RecordKey::Knot, {0, 0, 0});
    Key(s, RecordKey::Knot, {100, 0, 0}, {0, 0, 1});
    Key(s, RecordKey::Enter);
    // The corner element of a view matrix is 1, so clearing it first proves that the Play key
    // itself writes a view, before any preview step.
    view_.m[3][3] = 0.0f;
    Key(s, RecordKey::Play);
    EXPECT_EQ(s.stage, RecordStage::Previewing);
    EXPECT_EQ(quorFlyCam_GetState(), FC_PLAYING);
    EXPECT_EQ(view_.m[3][3], 1.0f) << "the first view was written";
    RecorderPreviewStep(s, 0.5f, &view_);
    EXPECT_EQ(s.stage, RecordStage::Previewing);
    EXPECT_GT(quorFlyCam_GetProgress(), 0.0f);
    // The loop is 200 long, 100 out and 100 back. The step that passes its end must also stop the
    // library's playback, not just change the stage.
    RecorderPreviewStep(s, 100.0f, &view_); // far past the end of the one loop
    EXPECT_EQ(s.stage, RecordStage::Closed);
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);

    Key(s, RecordKey::Play);
    Key(s, RecordKey::Play); // and back again by hand
    EXPECT_EQ(s.stage, RecordStage::Closed);
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);

    // New has to empty the library's path as well as the Recorder's own count, or the old length
    // would remain.
    Key(s, RecordKey::New);
    EXPECT_EQ(s.stage, RecordStage::Recording);
    EXPECT_EQ(s.knots, 0);
    EXPECT_EQ(quorFlyCam_GetLength(), 0.0f);
}
