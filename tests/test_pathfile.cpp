// Path files: the name rule, the byte format, and loads that are all or
// nothing.
#include "camera_fixture.h"

#include <cstring>
#include <limits>
#include <string>

#include "camera_image.h"
#include "host/host_api.h"
#include "math_expect.h"
#include "path_file_bytes.h"
#include "spline/spline.h"

namespace {

// The folder a name without a colon is saved under in these tests. It ends in a backslash, so a
// test gets the whole path by appending the name and the extension.
const std::string kDir = "C:\\game\\base\\__worlds\\";

// Builds the bytes of a path file: 26 of header, 4 of count, then 24 for each knot of six floats.
// The count is written as given and not taken from the knots, so a test can make a file that
// promises more, fewer or a negative number of knots.
std::vector<uint8_t> File(int32_t count, const std::vector<std::vector<float>>& knots)
{
    std::vector<uint8_t> bytes;
    AppendPathFileHeader(bytes);
    AppendInt32LE(bytes, count);
    for (const std::vector<float>& k : knots)
        for (float f : k)
            AppendFloat32LE(bytes, f);
    return bytes;
}

} // namespace

TEST_F(CameraTest, SavedBytesAreTheHeaderTheCountAndTheKnots)
{
    RecordTriangle();
    ASSERT_EQ(quorFlyCam_SavePath("loop"), S_OK);
    // Three knots were recorded, but four are saved: the closing copy of knot 0 goes into the file
    // like the others.
    const std::vector<uint8_t> expected = File(
        4, {{0, 0, 0, 0, 0, 1}, {10, 0, 0, 0, 0, 1}, {10, 10, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}});
    // The lookup by count comes first because operator[] on the map would create an empty entry
    // for a missing file.
    ASSERT_EQ(fakeHost.files.count(kDir + "loop.quorFlyCam"), 1u);
    EXPECT_EQ(fakeHost.files[kDir + "loop.quorFlyCam"], expected);
    EXPECT_EQ(expected.size(), 30u + 24u * 4u);

    ASSERT_EQ(fakeHost.creates.size(), 1u);
    const FakeCreateCall& open = fakeHost.creates[0];
    EXPECT_EQ(open.access, GENERIC_WRITE);
    EXPECT_EQ(open.share, 0u);
    EXPECT_FALSE(open.security);
    EXPECT_EQ(open.disposition, CREATE_ALWAYS);
    EXPECT_EQ(open.flags, FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(open.templateFile);
    EXPECT_EQ(fakeHost.closes, 1);
}

TEST_F(CameraTest, EmptyCameraSavesThirtyBytesAndLoadsBack)
{
    ASSERT_EQ(quorFlyCam_SavePath("empty"), S_OK);
    EXPECT_EQ(fakeHost.files[kDir + "empty.quorFlyCam"], File(0, {}));
    // A recorded path that is playing gives the load something to clear: the knots, the keys and
    // the running state.
    RecordTriangle();
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    ASSERT_EQ(quorFlyCam_LoadPath("empty"), S_OK);
    EXPECT_EQ(cam->knotCount, 0);
    EXPECT_EQ(cam->keyCount, 0);
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);
}

TEST_F(CameraTest, RoundTripOfAClosedPath)
{
    RecordSquare();
    // Copies, since the recording and the load below both change the camera's own arrays.
    const std::vector<FlyCamKnot> knots(cam->knots, cam->knots + cam->knotCount);
    const std::vector<OrientationKey> keys(cam->keys, cam->keys + cam->keyCount);
    ASSERT_EQ(quorFlyCam_SavePath("square"), S_OK);
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    // From here the call list covers the load alone. The closes counter is not part of it, so it
    // still holds the close made by the save.
    fakeHost.calls.clear();

    ASSERT_EQ(quorFlyCam_LoadPath("square"), S_OK);
    ASSERT_EQ(cam->knotCount, 5); // no second closing knot
    EXPECT_EQ(std::memcmp(knots.data(), cam->knots, 5 * sizeof(FlyCamKnot)), 0);
    ASSERT_EQ(cam->keyCount, 4);
    // The file holds knots only, so the keys are rebuilt by the load. Comparing bytes shows that
    // the rebuild gives exactly the keys the recording gave, with no rounding difference.
    EXPECT_EQ(std::memcmp(keys.data(), cam->keys, 4 * sizeof(OrientationKey)), 0);
    EXPECT_FLOAT_EQ(cam->totalLength, 400.0f);
    EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED);
    EXPECT_EQ(cam->loopsDone, 0);
    EXPECT_EQ(cam->travelled, 0.0f);
    EXPECT_EQ(fakeHost.closes, 1 + 1);
    // Neither the monitors nor the console are touched.
    EXPECT_EQ(fakeHost.Count("zekKernel_"), fakeHost.Count("zekKernel_GetLaunchDirectory"));
    EXPECT_EQ(fakeHost.Count("zekConsole"), 0);

    const FakeCreateCall& open = fakeHost.creates.back();
    EXPECT_EQ(open.access, GENERIC_READ);
    EXPECT_EQ(open.share, 0u);
    EXPECT_EQ(open.disposition, OPEN_EXISTING);
    EXPECT_EQ(open.flags, FILE_ATTRIBUTE_NORMAL);
}

TEST_F(CameraTest, CountsAndTrailingBytes)
{
    // A load that must succeed, with the number of knots the camera then holds.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t knots;
    };
    std::vector<uint8_t> trailing = File(2, {{1, 2, 3, 0, 0, 1}, {4, 5, 6, 0, 0, 1}});
    // Five bytes are too few for another knot. The load stops after the two knots it was promised
    // and ignores what follows.
    trailing.insert(trailing.end(), {9, 9, 9, 9, 9});
    // The one-knot case has to stay last, as the checks after the loop look at the camera it
    // leaves. In the zero count case a whole knot follows the count and is not read.
    const Case cases[] = {
        {"negative count", File(-5, {}), 0},
        {"zero count", File(0, {{1, 2, 3, 4, 5, 6}}), 0},
        {"trailing bytes", trailing, 2},
        {"one knot", File(1, {{7, 8, 9, 1, 0, 0}}), 1},
    };
    for (const Case& c : cases) {
        fakeHost.files["C:\\p"] = c.bytes;
        ASSERT_EQ(quorFlyCam_LoadPath("C:\\p"), S_OK) << c.what;
        EXPECT_EQ(cam->knotCount, c.knots) << c.what;
        // Each key belongs to the stretch between two neighbouring knots, so n knots give n - 1
        // keys, and a path of none or one gives none.
        EXPECT_EQ(cam->keyCount, c.knots > 1 ? c.knots - 1 : 0) << c.what;
        EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED) << c.what;
    }
    // The one-knot path stands at its knot with the identity orientation.
    EXPECT_EQ(cam->position.x, 7.0f);
    EXPECT_EQ(cam->orientation.w, 1.0f);
}

TEST_F(CameraTest, RefusedFilesLeaveTheCameraExactlyAsItWas)
{
    std::vector<uint8_t> badZero = File(0, {});
    // Index 25 is the last of the 26 header bytes, just before the count.
    badZero[25] = '!';
    std::vector<uint8_t> badText = File(0, {});
    badText[3] = 'X';
    std::vector<uint8_t> shortKnot = File(3, {{1, 1, 1, 0, 0, 1}, {2, 2, 2, 0, 0, 1}});
    // The count says three knots. Two are whole and the third has 10 of its 24 bytes, so the load
    // fails only after it has read good knots.
    shortKnot.resize(shortKnot.size() + 10);
    std::vector<uint8_t> header;
    AppendPathFileHeader(header);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"26th byte not zero", badZero},
        {"header text differs", badText},
        {"short header", std::vector<uint8_t>(header.begin(), header.begin() + 20)},
        {"short count", header},
        {"more knots promised than held", shortKnot},
        {"empty file", {}},
    };
    RecordSquare();
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    qxMatrix4 view;
    // At the default speed of 75 this is 52.5 along the first side of 100, so the image taken
    // below holds a run in mid-flight and not a camera at rest.
    ASSERT_EQ(quorFlyCam_Update(0.7f, &view), S_OK);
    for (const auto& c : cases) {
        fakeHost.files["C:\\bad"] = c.bytes;
        const CameraImage before = TakeImage(cam);
        const int closes = fakeHost.closes;
        EXPECT_EQ(quorFlyCam_LoadPath("C:\\bad"), E_FAIL) << c.what;
        EXPECT_EQ(fakeHost.closes, closes + 1) << c.what;
        EXPECT_TRUE(TakeImage(cam) == before) << c.what;
    }
    // The curve is the old one too: playback goes on along the square.
    ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK);
    // 7.5 more makes 60 of 100, still on segment 0.
    EXPECT_EQ(cam->currentKnot, 0);
    EXPECT_GT(cam->position.z, 52.0f);
}

TEST_F(CameraTest, EveryTruncationOfAValidFileIsRefusedAndChangesNothing)
{
    // The closing copy makes four knots, hence 126 bytes. The cuts below run from 0 to 125 and so
    // end in the header, in the count and in every knot.
    Record({{0, 0, 0}, {5, 1, 0}, {5, 2, 5}});
    ASSERT_EQ(quorFlyCam_SavePath("C:\\full"), S_OK);
    const std::vector<uint8_t> full = fakeHost.files["C:\\full"];
    ASSERT_EQ(full.size(), 30u + 24u * 4u);
    // The camera now holds a path other than the one in the file, so even a few knots taken over
    // from a cut file would show in the image.
    RecordSquare();
    for (size_t length = 0; length < full.size(); ++length) {
        fakeHost.files["C:\\cut"] = std::vector<uint8_t>(full.begin(), full.begin() + length);
        const CameraImage before = TakeImage(cam);
        EXPECT_EQ(quorFlyCam_LoadPath("C:\\cut"), E_FAIL) << length;
        EXPECT_TRUE(TakeImage(cam) == before) << "length " + std::to_string(length);
    }
    EXPECT_EQ(fakeHost.opens, fakeHost.closes);
    // The uncut file loads under the same name, so the refusals above came from the missing bytes
    // alone.
    fakeHost.files["C:\\cut"] = full;
    EXPECT_EQ(quorFlyCam_LoadPath("C:\\cut"), S_OK);
    EXPECT_EQ(cam->knotCount, 4);
}

TEST_F(CameraTest, MissingFileIsRefused)
{
    RecordSquare();
    const CameraImage before = TakeImage(cam);
    EXPECT_EQ(quorFlyCam_LoadPath("nowhere"), E_FAIL);
    EXPECT_TRUE(TakeImage(cam) == before) << "missing";
    EXPECT_EQ(fakeHost.closes, 0); // nothing was opened
    fakeHost.failCreate = true;
    EXPECT_EQ(quorFlyCam_SavePath("denied"), E_FAIL);
}

TEST_F(CameraTest, NameRule)
{
    struct Case {
        const char* name;
        std::string path;
    };
    // A colon anywhere in the name makes it a full path, used as it stands with no folder or
    // extension added; "odd:name" shows that it need not follow a drive letter. A backslash alone
    // does not, so "city\night" still goes below the folder.
    const Case cases[] = {
        {"flight", kDir + "flight.quorFlyCam"},
        {"city\\night", kDir + "city\\night.quorFlyCam"},
        {"D:\\paths\\a.bin", "D:\\paths\\a.bin"},
        {"odd:name", "odd:name"},
#if !defined(_WIN32)
        {"/tmp/abs.path", "/tmp/abs.path"},
#endif
    };
    for (const Case& c : cases) {
        // Cleared for each name, so that entry 0 is the save's open and entry 1 the load's.
        fakeHost.creates.clear();
        ASSERT_EQ(quorFlyCam_SavePath(c.name), S_OK) << c.name;
        ASSERT_EQ(fakeHost.creates.size(), 1u);
        EXPECT_EQ(fakeHost.creates[0].path, c.path);
        EXPECT_EQ(quorFlyCam_LoadPath(c.name), S_OK) << c.name;
        EXPECT_EQ(fakeHost.creates[1].path, c.path);
    }
}

TEST_F(CameraTest, SavingOverAnExistingFileReplacesIt)
{
    // Longer than the 126 bytes to be saved, so a tail left over from the old file would show in
    // the size.
    fakeHost.files[kDir + "x.quorFlyCam"] = std::vector<uint8_t>(500, 0xAB);
    RecordTriangle();
    ASSERT_EQ(quorFlyCam_SavePath("x"), S_OK);
    EXPECT_EQ(fakeHost.files[kDir + "x.quorFlyCam"].size(), 30u + 24u * 4u);
}

TEST_F(CameraTest, PathsAreLimitedTo255Characters)
{
    // The launch directory and the name together: 255 fits, 256 does not.
    const size_t fixed = kDir.size() + std::strlen(".quorFlyCam");
    // The folder takes 22 characters and the extension 11, which leaves 222 for the longest name
    // that fits.
    const std::string fits(255 - fixed, 'n');
    const std::string over(256 - fixed, 'n');
    EXPECT_EQ(quorFlyCam_SavePath(fits.c_str()), S_OK);
    EXPECT_EQ(fakeHost.creates.back().path.size(), 255u);
    const size_t opened = fakeHost.creates.size();
    EXPECT_EQ(quorFlyCam_SavePath(over.c_str()), E_FAIL);
    EXPECT_EQ(quorFlyCam_LoadPath(over.c_str()), E_FAIL);
    // Names that are too long are refused before the host is asked to open anything.
    EXPECT_EQ(fakeHost.creates.size(), opened);

    // A full path gets nothing added, so all 255 characters are the caller's: 2 + 253 fits, and
    // one more does not.
    const std::string full = "C:" + std::string(253, 'f');
    EXPECT_EQ(quorFlyCam_SavePath(full.c_str()), S_OK);
    EXPECT_EQ(quorFlyCam_SavePath((full + "g").c_str()), E_FAIL);

    // A launch directory too long for any path is refused.
    fakeHost.launchDirectory = std::string(300, 'L');
    EXPECT_EQ(quorFlyCam_SavePath("a"), E_FAIL);
    // This directory would fit by itself. What is added to it takes the path over the limit, so
    // the check has to cover the whole path.
    fakeHost.launchDirectory = std::string(250, 'L');
    EXPECT_EQ(quorFlyCam_SavePath("a"), E_FAIL); // 250 + 24 > 255
}

TEST_F(CameraTest, ShortWritesFailAndCloseTheFile)
{
    RecordTriangle();
    const CameraImage before = TakeImage(cam);
    // The limits fall at or just before the borders of the format: nothing written, one byte short
    // of the header (25), the header alone (26), one short of the count (29), no knot (30), one
    // short of the first knot (53) and one short of the whole file (125).
    for (long limit : {0L, 25L, 26L, 29L, 30L, 53L, 125L}) {
        fakeHost.writeLimit = limit;
        const int closes = fakeHost.closes;
        EXPECT_EQ(quorFlyCam_SavePath("short"), E_FAIL) << limit;
        EXPECT_EQ(fakeHost.closes, closes + 1) << limit;
        // A failed save leaves behind the bytes it had written; the file is closed but not
        // removed.
        EXPECT_EQ(fakeHost.files[kDir + "short.quorFlyCam"].size(), static_cast<size_t>(limit));
        EXPECT_TRUE(TakeImage(cam) == before) << "write limit " + std::to_string(limit);
    }
}

TEST_F(CameraTest, LoadWhoseKnotArrayCannotGrowChangesNothing)
{
    Record({{0, 0, 0},
            {1, 0, 0},
            {2, 0, 0},
            {3, 0, 0},
            {4, 0, 0},
            {5, 0, 0},
            {6, 0, 0},
            {7, 0, 0},
            {8, 0, 0},
            {9, 0, 0},
            {10, 0, 0}});
    ASSERT_EQ(quorFlyCam_SavePath("eleven"), S_OK); // 12 knots: two growths
    RecordSquare();
    // The first two failures hit the growths of the knot array, and the third hits the keys, which
    // are allocated once all knots are read.
    for (int failing = 1; failing <= 3; ++failing) {
        const CameraImage before = TakeImage(cam);
        // failAt is the number of an allocation counted from the start of the host, so it is set
        // relative to the calls made so far.
        fakeHost.failAt = fakeHost.allocCalls + failing;
        EXPECT_EQ(quorFlyCam_LoadPath("eleven"), E_FAIL) << failing;
        EXPECT_TRUE(TakeImage(cam) == before) << "allocation " + std::to_string(failing);
        // Switches the failure off again, which the successful load after the loop depends on.
        fakeHost.failAt = 0;
    }
    EXPECT_EQ(quorFlyCam_LoadPath("eleven"), S_OK);
    EXPECT_EQ(cam->knotCount, 12);
    EXPECT_EQ(cam->keyCount, 11);
}

#include "spline/spline.h"

// Found by the export-sequence fuzzer: a load refused because its keys could
// not be allocated rebuilt the spline from the camera's knots, which gave a
// different curve when knots had been added since the last build.
TEST_F(CameraTest, LoadRefusedForItsKeysLeavesTheCurveAsItWas)
{
    RecordSquare();
    ASSERT_EQ(quorFlyCam_SavePath("square"), S_OK);
    AddKnot(50, 50, 50); // after the build: not on the curve
    const int32_t points = splinePointCount;
    // A copy, because a rebuild would overwrite the global table in place and leave nothing to
    // compare with.
    const std::vector<SplinePoint> curve(splinePoints, splinePoints + points);
    const CameraImage before = TakeImage(cam);
    fakeHost.failAt = fakeHost.allocCalls + 2; // the knots grow, the keys do not
    EXPECT_EQ(quorFlyCam_LoadPath("square"), E_FAIL);
    ASSERT_EQ(fakeHost.failures.size(), 1u);
    // The five knots need only four keys, but room is asked for ten at a time. The size shows that
    // the allocation refused was the one for the keys.
    EXPECT_EQ(fakeHost.failures[0].bytes, 10 * sizeof(OrientationKey));
    EXPECT_TRUE(TakeImage(cam) == before) << "keys not allocated";
    ASSERT_EQ(splinePointCount, points);
    EXPECT_EQ(std::memcmp(splinePoints, curve.data(), curve.size() * sizeof(SplinePoint)), 0);
}

// The file holds no closed flag: a loaded path is built with the flag of
// the camera's last StopRecording (0 on a new camera), and the curve shows
// it: a closed curve's knot 0 has two neighbours (its out handle reaches
// 1/2.5 of its chord), an open one's is an end (1/4).
TEST_F(CameraTest, LoadedPathTakesTheClosedFlagOfTheLastStopRecording)
{
    RecordSquare(); // closed
    ASSERT_EQ(quorFlyCam_SavePath("square"), S_OK);
    struct Case {
        const char* name;
        int32_t lastStop; // -1: none since Initialize
        int32_t closed;
    };
    const Case cases[] = {{"new camera", -1, 0},
                          {"after StopRecording(1)", 1, 1},
                          {"after StopRecording(0)", 0, 0},
                          {"after StopRecording(-3)", -3, -3}};
    // Kept outside the fake host, since every case begins with Restart and then puts the file
    // back.
    const std::vector<uint8_t> file = fakeHost.files[kDir + "square.quorFlyCam"];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Restart());
        fakeHost.files[kDir + "square.quorFlyCam"] = file;
        if (c.lastStop != -1)
            Record({{5, 5, 5}, {6, 6, 6}}, c.lastStop);
        ASSERT_EQ(quorFlyCam_LoadPath("square"), S_OK);
        // The flag is kept as it was passed: -3 stays -3 and is not turned into 1. The curve only
        // asks whether it is nonzero.
        EXPECT_EQ(cam->closed, c.closed);
        EXPECT_EQ(splineClosed, c.closed);
        // The first chord is 100 long, so the handle is 40 on a closed curve and 25 on an open
        // one.
        EXPECT_NEAR(splinePoints[0].outLength, c.closed != 0 ? 100.0f / 2.5f : 100.0f / 4.0f,
                    1e-4f);
    }
}

// A count above QXCAM_MAX_FILE_KNOTS is refused before any knot is read,
// so no file makes a load take long; the largest count loads.
TEST_F(CameraTest, KnotCountsAboveTheLimitAreRefusedBeforeAnyKnot)
{
    RecordTriangle();
    const CameraImage before = TakeImage(cam);
    for (int32_t count : {QXCAM_MAX_FILE_KNOTS + 1, INT32_MAX}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> bytes = File(count, {{1, 2, 3, 0, 0, 1}});
        fakeHost.files["C:\\big"] = bytes;
        fakeHost.calls.clear();
        EXPECT_EQ(quorFlyCam_LoadPath("C:\\big"), E_FAIL);
        // The whole list is compared: the open, the 26 header bytes, the 4 count bytes and the
        // close. A single knot read would add an entry, although the file does hold one knot.
        EXPECT_EQ(fakeHost.calls,
                  (std::vector<std::string>{"zekCreateFile(C:\\big)", "zekReadFile(26)",
                                            "zekReadFile(4)", "zekCloseHandle"}));
        EXPECT_TRUE(TakeImage(cam) == before);
    }
    std::vector<uint8_t> largest;
    AppendPathFileHeader(largest);
    AppendInt32LE(largest, QXCAM_MAX_FILE_KNOTS);
    // The knots lie on a grid 100 wide, so neighbours never coincide: knot 250, for example, is at
    // x = 50, y = 2.
    for (int32_t i = 0; i < QXCAM_MAX_FILE_KNOTS; ++i)
        AppendKnot(largest, static_cast<float>(i % 100), static_cast<float>(i / 100), 0, 0, 0, 1);
    fakeHost.files["C:\\largest"] = largest;
    ASSERT_EQ(quorFlyCam_LoadPath("C:\\largest"), S_OK);
    // First and last knot differ here, yet the count stays that of the file: a load adds no
    // closing copy.
    EXPECT_EQ(cam->knotCount, QXCAM_MAX_FILE_KNOTS);
    EXPECT_EQ(cam->keyCount, QXCAM_MAX_FILE_KNOTS - 1);
}

// Knots that are not finite, or a path whose length is not: every written
// view matrix is finite (a point that is not finite keeps the previous
// one) and the run ends.
TEST_F(CameraTest, PathsThatAreNotFinitePlayFiniteMatricesAndEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<std::vector<float>> knots;
    };
    // In the last case every coordinate is finite, but the chord from -3e38 to 3e38 is 6e38, above
    // the largest float of about 3.4e38, so the length becomes infinite.
    const Case cases[] = {
        {"knot 0 NaN",
         {{nan, 0, 0, 0, 0, 1},
          {0, 0, 100, 1, 0, 0},
          {100, 0, 100, 0, 0, -1},
          {nan, 0, 0, 0, 0, 1}}},
        {"knot 2 infinite",
         {{0, 0, 0, 0, 0, 1}, {0, 0, 100, 1, 0, 0}, {inf, 0, 100, 0, 0, -1}, {0, 0, 0, 0, 0, 1}}},
        {"every knot NaN", {{nan, nan, nan, nan, nan, nan}, {nan, nan, nan, nan, nan, nan}}},
        {"finite knots, length beyond the float range",
         {{-3e38f, 0, 0, 1, 0, 0}, {3e38f, 0, 0, -1, 0, 0}, {-3e38f, 0, 0, 1, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Restart());
        fakeHost.files["C:\\odd"] = File(static_cast<int32_t>(c.knots.size()), c.knots);
        // The load does not refuse such knots; it is playback that has to cope with them.
        ASSERT_EQ(quorFlyCam_LoadPath("C:\\odd"), S_OK);
        ASSERT_EQ(quorFlyCam_SetNumLoops(2), S_OK);
        ASSERT_EQ(quorFlyCam_Play(), S_OK);
        int frames = 0;
        // The frame limit turns a run that would never end into a failed state check below instead
        // of a test that hangs.
        while (quorFlyCam_GetState() == FC_PLAYING && frames < 10000) {
            qxMatrix4 view;
            ASSERT_EQ(quorFlyCam_Update(0.1f, &view), S_OK);
            ASSERT_TRUE(Finite(view)) << "frame " << frames;
            ++frames;
        }
        EXPECT_EQ(quorFlyCam_GetState(), FC_STOPPED) << frames << " frames";
        // Restart gives each case a fresh count. One stop of the monitor means the run ended once
        // and in the regular way, since a path without knots stops without touching it.
        EXPECT_EQ(fakeHost.Count("zekKernel_StopFPSMonitor"), 1);
    }
}
