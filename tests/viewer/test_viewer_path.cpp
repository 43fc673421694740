// The file a path name stands for, the segment under a distance, and the
// time step that spreads a run over a number of frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flight.h"
#include "path_knots.h"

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

TEST(PathFileName, FollowsTheLibraryRule)
{
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"sample", "/opt/app/base/__worlds/sample.quorFlyCam"},
        {"tours\\city", "/opt/app/base/__worlds/tours/city.quorFlyCam"},
        {"/tmp/my.path", "/tmp/my.path"},
        {"C:\\paths\\a.quorFlyCam", "C:\\paths\\a.quorFlyCam"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathFileForName(c.name, "/opt/app/"), c.expected) << c.name;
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
