// Record mode's keys on the real camera library: knots, closing, naming and
// saving, the preview flight.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "path_file.h"
#include "qxCam.h"
#include "recorder.h"

namespace {

namespace fs = std::filesystem;

// Drives the recorder's key handling against the camera library and checks both sides, the
// Recorder's stage, counters and messages and the library's own state, length and saved files. The
// library's state sits behind free functions rather than in the Recorder, so the fixture
// initializes it before a test and finalizes it afterwards. Start builds a Recorder from a path
// argument, and Key feeds it one key with a camera pose, moving it between Recording, Closed,
// Naming and Previewing. A path has to be closed before it can be named, saved or previewed. The
// SaveTarget test needs no library and checks only how an argument becomes a folder, a default
// name and a file.
class RecorderTest : public testing::Test {
  protected:
    void SetUp() override
    {
        // Saved paths land in a folder of the test's own, taken as the
        // current folder.
        dir_ = testing::TempDir() + "viewer_recorder_" +
               testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        // A file left by an earlier run would break the check that a cancelled name writes
        // nothing, so the folder is emptied first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_EQ(quorFlyCam_Initialize(), S_OK);
    }
    // The folder is left on disk after the test; the next SetUp of the same test clears it.
    void TearDown() override
    {
        quorFlyCam_Finalize();
    }
    // Passing dir_ as the current folder makes a plain name like "tour" save inside it, while an
    // argument with a folder of its own keeps that folder.
    Recorder Start(const std::string& pathArgument)
    {
        return StartRecorder(SaveTargetFor(pathArgument, dir_));
    }
    void Key(Recorder& s, RecordKey key, qxVec3 position = {0, 0, 0}, qxVec3 direction = {0, 0, 1})
    {
        RecorderHandleKey(s, key, position, direction, &view_);
    }
    // Ends with "/", so file names are appended to it directly.
    std::string dir_;
    qxMatrix4 view_{};
};

} // namespace

TEST_F(RecorderTest, KnotsCloseIntoALoopAndSaveUnderATypedName)
{
    Recorder s = Start("sample");
    EXPECT_EQ(s.target.defaultName, "recorded") << "the sample flight is not the default";
    // The chords are 30 along x and 40 along z, which gives the open length of 70.0 expected
    // below.
    Key(s, RecordKey::Knot, {0, 10, 0}, {1, 0, 0});
    Key(s, RecordKey::Knot, {30, 10, 0}, {0, 0, 1});
    Key(s, RecordKey::Knot, {30, 10, 40}, {-0.6f, 0, -0.8f});
    EXPECT_EQ(s.knots, 3);
    EXPECT_NE(RecorderStatus(s).find("KNOTS 3  LENGTH 70.0"), std::string::npos)
        << RecorderStatus(s);
    // Closing adds the way back from (30,10,40) to (0,10,0), sqrt(30 * 30 + 40 * 40) = 50, so 70
    // becomes 120.
    Key(s, RecordKey::Enter);
    ASSERT_EQ(s.stage, RecordStage::Closed);
    EXPECT_NEAR(quorFlyCam_GetLength(), 30.0f + 40.0f + 50.0f, 1e-3f);
    // The status line shows the length taken when the path changed.
    EXPECT_EQ(s.length, quorFlyCam_GetLength());
    EXPECT_NE(RecorderStatus(s).find("LENGTH 120.0"), std::string::npos) << RecorderStatus(s);

    Key(s, RecordKey::Save);
    ASSERT_EQ(s.stage, RecordStage::Naming);
    EXPECT_EQ(s.name, "recorded");
    // The default name has 8 letters, so the last 12 presses fall on an empty name and must do no
    // harm.
    for (int i = 0; i < 20; ++i)
        Key(s, RecordKey::Backspace);
    // Separators, ':' and '.' would leave the path folder: they are dropped.
    RecorderTypeText(s, "../my\\tour:1 x");
    // The space is dropped as well, which joins the 1 and the x.
    EXPECT_EQ(s.name, "mytour1x");
    Key(s, RecordKey::Knot); // letters typed as the name do nothing else
    EXPECT_EQ(s.knots, 3);
    Key(s, RecordKey::Enter);
    EXPECT_EQ(s.stage, RecordStage::Closed);
    EXPECT_NE(s.message.find("SAVED AS mytour1x"), std::string::npos) << s.message;

    KnotList knots;
    std::string error;
    const std::string saved = dir_ + "mytour1x.quorFlyCam";
    ASSERT_TRUE(ReadPathFile(saved, saved, &knots, &error)) << error;
    ASSERT_EQ(knots.size(), 4u) << "three knots and the closing copy";
    // Exact comparison: -0.6f has no exact binary form, so the file must bring back the very same
    // float, not a rounded one.
    EXPECT_EQ(knots[2].position.z, 40.0f);
    EXPECT_EQ(knots[2].direction.x, -0.6f);
    EXPECT_EQ(knots[3].position.x, knots[0].position.x);
}

// Enter is tried with no knot and then with one. A refused close must leave the library recording
// too, or later knots would have nowhere to go.
TEST_F(RecorderTest, ClosingNeedsTwoKnots)
{
    Recorder s = Start("tour");
    EXPECT_EQ(s.target.defaultName, "tour");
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

// What Escape does depends on the stage: in Naming it drops the name and returns to Closed without
// writing a file, and in Closed it asks to quit.
TEST_F(RecorderTest, EscapeCancelsTheNameThenQuits)
{
    Recorder s = Start("tour");
    Key(s, RecordKey::Knot, {0, 0, 0});
    Key(s, RecordKey::Knot, {10, 0, 0});
    Key(s, RecordKey::Enter);
    Key(s, RecordKey::Save);
    Key(s, RecordKey::Escape);
    EXPECT_EQ(s.stage, RecordStage::Closed);
    EXPECT_FALSE(s.quit);
    EXPECT_FALSE(fs::exists(dir_ + "tour.quorFlyCam"));
    Key(s, RecordKey::Escape);
    EXPECT_TRUE(s.quit);
}

TEST_F(RecorderTest, PreviewFliesTheClosedPathAndComesBack)
{
    Recorder s = Start("tour");
    Key(s, RecordKey::Knot, {0, 0, 0});
    Key(s, RecordKey::Knot, {100, 0, 0}, {0, 0, 1});
    Key(s, RecordKey::Enter);
    // A marker: the corner of a view matrix is 1, so a 0 still there after Play would mean that
    // the key never wrote a view.
    view_.m[3][3] = 0.0f;
    Key(s, RecordKey::Play);
    EXPECT_EQ(s.stage, RecordStage::Previewing);
    EXPECT_EQ(quorFlyCam_GetState(), FC_PLAYING);
    EXPECT_EQ(view_.m[3][3], 1.0f) << "the first view was written";
    RecorderPreviewStep(s, 0.5f, &view_);
    EXPECT_EQ(s.stage, RecordStage::Previewing);
    EXPECT_GT(quorFlyCam_GetProgress(), 0.0f);
    // The loop is 200 long, 100 out and 100 back. Its end must bring both the recorder to Closed
    // and the library to FC_STOPPED, with no key pressed.
    RecorderPreviewStep(s, 100.0f, &view_); // far past the end of the one loop
    EXPECT_EQ(s.stage, RecordStage::Closed);
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);

    Key(s, RecordKey::Play);
    Key(s, RecordKey::Play); // and back again by hand
    EXPECT_EQ(s.stage, RecordStage::Closed);
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);

    // New must clear the library's path as well as the recorder's count, hence the length check.
    Key(s, RecordKey::New);
    EXPECT_EQ(s.stage, RecordStage::Recording);
    EXPECT_EQ(s.knots, 0);
    EXPECT_EQ(quorFlyCam_GetLength(), 0.0f);
}

TEST(SaveTarget, AFileIsSavedToAsGivenAndANameInTheCurrentFolder)
{
    struct Case {
        const char* argument;
        // Where files go under a typed name; with a file argument it is that file's own folder, as
        // "out/" shows.
        const char* folder;
        // Only the .quorFlyCam ending is cut off. Other dots go but their letters stay, so
        // "a.path" gives "apath".
        const char* defaultName;
        // Empty when the argument is a name and not a file. It keeps the spelling that defaultName
        // loses: "mytour" still saves to "my.tour.quorFlyCam".
        const char* file;
    } cases[] = {
        {"sample", "/here/", "recorded", ""}, // never over the bundled flight
        {"tour", "/here/", "tour", ""},
        {"my\\tour:1", "/here/", "mytour1", ""}, // only what a typed name may hold
        {"sample.quorFlyCam", "/here/", "sample", "sample.quorFlyCam"}, // a file of the user's
        {"out/my.tour.quorFlyCam", "out/", "mytour", "out/my.tour.quorFlyCam"},
        {"/data/a.path", "/data/", "apath", "/data/a.path"},
    };
    for (const Case& c : cases) {
        const SaveTarget t = SaveTargetFor(c.argument, "/here/");
        EXPECT_EQ(t.folder, c.folder) << c.argument;
        EXPECT_EQ(t.defaultName, c.defaultName) << c.argument;
        EXPECT_EQ(t.file, c.file) << c.argument;
        // The default name saves to the file given; any other name beside it.
        EXPECT_EQ(SaveFileFor(t, t.defaultName),
                  *c.file ? std::string(c.file)
                          : c.folder + std::string(c.defaultName) + ".quorFlyCam")
            << c.argument;
        EXPECT_EQ(SaveFileFor(t, "other"), c.folder + std::string("other.quorFlyCam"))
            << c.argument;
    }
}

TEST_F(RecorderTest, SavesToTheFilePathNamesOrSaysWhyNot)
{
    // Only "given" is created. The second case's folder "no/such" stays absent, which is what
    // makes its save fail.
    fs::create_directories(dir_ + "given");
    const struct {
        std::string argument;
        std::string file;
        const char* says;
    } cases[] = {
        {dir_ + "given/my.path", dir_ + "given/my.path", "SAVED AS my.path"},
        {dir_ + "no/such/tour.quorFlyCam", dir_ + "no/such/tour.quorFlyCam",
         "COULD NOT SAVE tour.quorFlyCam"},
    };
    for (const auto& c : cases) {
        // The second case starts on a library still holding the first case's closed path, so
        // StartRecorder must begin a new recording.
        Recorder s = Start(c.argument);
        Key(s, RecordKey::Knot, {0, 0, 0});
        Key(s, RecordKey::Knot, {10, 0, 0});
        Key(s, RecordKey::Enter);
        Key(s, RecordKey::Save);
        Key(s, RecordKey::Enter); // the default name, as it is
        // A failed save also ends in Closed and not in Naming, with the reason in the message.
        EXPECT_EQ(s.stage, RecordStage::Closed);
        EXPECT_NE(s.message.find(c.says), std::string::npos) << s.message;
        KnotList knots;
        std::string error;
        // The first letter of the expected message tells the cases apart: "SAVED" must leave a
        // readable file, "COULD NOT SAVE" must not.
        EXPECT_EQ(ReadPathFile(c.file, c.file, &knots, &error), c.says[0] == 'S') << error;
    }
}
