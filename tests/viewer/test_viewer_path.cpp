// What a --path argument stands for, where the camera stands, the segment
// under a distance, and the time step that spreads a run over a number of
// frames.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "flight.h"
#include "path_knots.h"
#include "qxCam.h"

namespace {

// Knots (0,0,0), (10,0,0), (10,10,0) closed with a copy of the first.
PathSegments Triangle()
{
    KnotList knots;
    const qxVec3 positions[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}};
    for (const qxVec3& p : positions)
        knots.push_back(KnotRecord{p, qxVec3{0, 0, 1}});
    return MakePathSegments(knots);
}

} // namespace

TEST(PathArgument, AFileIsGivenToTheLibraryWholeAndANameAsItIs)
{
    const std::string here = std::filesystem::current_path().string() + "/";
    struct Case {
        const char* argument;
        std::string file;
        std::string libraryName;
    } cases[] = {
        {"sample", "/opt/app/base/__worlds/sample.quorFlyCam", "sample"},
        {"tours\\city", "/opt/app/base/__worlds/tours/city.quorFlyCam", "tours\\city"},
        {"mine.quorFlyCam", here + "mine.quorFlyCam", here + "mine.quorFlyCam"},
        {"./sub/../mine.quorFlyCam", here + "mine.quorFlyCam", here + "mine.quorFlyCam"},
        {"tours/city", here + "tours/city", here + "tours/city"},
        {"/data/a.path", "/data/a.path", "/data/a.path"},
    };
    for (const Case& c : cases) {
        PathSource source;
        std::string error;
        ASSERT_TRUE(ResolvePathArgument(c.argument, "/opt/app/", source, error)) << error;
        EXPECT_EQ(source.file, c.file) << c.argument;
        EXPECT_EQ(source.libraryName, c.libraryName) << c.argument;
    }
    // A file the library cannot be given is refused, naming the argument.
    const std::string tooLong = "/" + std::string(300, 'x') + ".quorFlyCam";
    PathSource source;
    std::string error;
    EXPECT_FALSE(ResolvePathArgument(tooLong, "/opt/app/", source, error));
    EXPECT_EQ(error.rfind(tooLong + ": the full path has 312 characters", 0), 0u) << error;
}

TEST(PathArgument, TheCameraSampleTakesTheLengthItIsGiven)
{
    // The library's length is not asked for every frame: the sample's
    // distance is the progress times the length the caller holds.
    ASSERT_EQ(quorFlyCam_Initialize(), S_OK);
    ASSERT_EQ(quorFlyCam_StartRecording(), S_OK);
    const qxVec3 look{0, 0, 1};
    const qxVec3 a{0, 0, 0}, b{100, 0, 0};
    quorFlyCam_AddKnot(&a, &look);
    quorFlyCam_AddKnot(&b, &look);
    ASSERT_EQ(quorFlyCam_StopRecording(1), S_OK);
    ASSERT_EQ(quorFlyCam_Play(), S_OK);
    qxMatrix4 view;
    quorFlyCam_Update(0.5f, &view); // 37.5 of the 200 along the path
    const float progress = quorFlyCam_GetProgress();
    EXPECT_NEAR(SampleCamera(PathSegments{}, 200.0f).distance, progress / 100.0 * 200.0, 1e-9);
    EXPECT_NEAR(SampleCamera(PathSegments{}, 400.0f).distance, progress / 100.0 * 400.0, 1e-9);
    EXPECT_NEAR(SampleCamera(PathSegments{}, 200.0f).distance, 37.5, 1e-3);
    quorFlyCam_Finalize();
}

TEST(PathSegments, SegmentUnderADistanceWalksTheChordsAroundTheLoop)
{
    const PathSegments path = Triangle();
    ASSERT_EQ(path.chordLengths.size(), 3u);
    EXPECT_NEAR(path.loopLength, 34.1421356, 1e-6);
    struct Case {
        double distance;
        int segment;
    } cases[] = {
        {0.0, 0},  {9.99, 0}, {10.0, 1}, // the end of a chord is the next segment
        {25.0, 2},                       // 5 into the 14.14 chord
        {34.0, 2}, {40.0, 0},            // beyond the length: around again
        {45.0, 1}, {-1.0, 2},            // behind knot 0: the end of the loop
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentAtDistance(path, c.distance), c.segment) << c.distance;
}

TEST(PathSegments, NoSegmentOnAPathWithoutLength)
{
    EXPECT_EQ(SegmentAtDistance(MakePathSegments({}), 5.0), -1);
    const KnotRecord k{qxVec3{1, 1, 1}, qxVec3{0, 0, 1}};
    EXPECT_EQ(SegmentAtDistance(MakePathSegments({k}), 0.0), -1);
    EXPECT_EQ(SegmentAtDistance(MakePathSegments({k, k}), 0.0), -1);
    EXPECT_EQ(SegmentAtDistance(Triangle(), std::nan("")), -1);
}

TEST(SpreadDt, TheRunEndsInTheUpdateAfterTheLastFrame)
{
    // Frame k is drawn after k steps; the camera passes the end of the run
    // only with the step after frame N - 1, whatever the rounding.
    struct Case {
        double runDistance;
        float speed;
        long frames;
    } cases[] = {{1589.2, 75.0f, 12},
                 {1589.2, 75.0f, 1},
                 {34.142136, 75.0f, 7},
                 {100.0, 3.0f, 1000},
                 {4767.6, 75.0f, 24}};
    for (const Case& c : cases) {
        const float dt = SpreadDt(c.runDistance, c.speed, c.frames);
        const float step = dt * c.speed;
        float travelled = 0.0f;
        for (long k = 1; k < c.frames; ++k)
            travelled += step;
        EXPECT_LT(travelled, c.runDistance) << c.frames;
        EXPECT_GT(travelled + step, c.runDistance) << c.frames;
    }
}
