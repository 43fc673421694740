// Reading path files, finding the segment under a distance, and the time
// step that spreads a run over a number of frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "flight_run.h"
#include "path_knots.h"

namespace {

std::string TempFile(const char* name)
{
    return testing::TempDir() + name;
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void AppendInt(std::vector<unsigned char>& out, int32_t v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(u >> (8 * i)));
}

void AppendFloat(std::vector<unsigned char>& out, float f)
{
    int32_t v;
    std::memcpy(&v, &f, 4);
    AppendInt(out, v);
}

std::vector<unsigned char> PathFile(int32_t count, const std::vector<float>& floats)
{
    const char header[26] = "FLY CAM PATH (1.0.0.0000)";
    std::vector<unsigned char> bytes(header, header + 26);
    AppendInt(bytes, count);
    for (float f : floats)
        AppendFloat(bytes, f);
    return bytes;
}

// Knots (0,0,0), (10,0,0), (10,10,0) closed with a copy of the first.
PathSegments Triangle()
{
    std::vector<PathKnot> knots;
    const qxVec3 positions[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}};
    for (const qxVec3& p : positions)
        knots.push_back(PathKnot{p, qxVec3{0, 0, 1}});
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

TEST(PathFile, ReadsTheKnotsAndIgnoresTrailingBytes)
{
    const std::string file = TempFile("viewer_two_knots.quorFlyCam");
    std::vector<unsigned char> bytes = PathFile(2, {1, 2, 3, 0, 0, 1, -4.5f, 5, 6, 1, 0, 0});
    bytes.push_back(0xAB);
    WriteBytes(file, bytes);
    std::vector<PathKnot> knots;
    std::string error;
    ASSERT_TRUE(ReadPathKnots(file, knots, error)) << error;
    ASSERT_EQ(knots.size(), 2u);
    EXPECT_EQ(knots[1].position.x, -4.5f);
    EXPECT_EQ(knots[1].direction.x, 1.0f);
    EXPECT_EQ(knots[0].direction.z, 1.0f);
}

TEST(PathFile, RefusesBadFiles)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"short knot", PathFile(2, {1, 2, 3, 0, 0, 1, 7})},
        {"no count", std::vector<unsigned char>(26, 'F')},
        {"wrong header",
         [] {
             std::vector<unsigned char> b = PathFile(0, {});
             b[0] = 'X';
             return b;
         }()},
    };
    for (const Case& c : cases) {
        const std::string file = TempFile("viewer_bad.quorFlyCam");
        WriteBytes(file, c.bytes);
        std::vector<PathKnot> knots;
        std::string error;
        EXPECT_FALSE(ReadPathKnots(file, knots, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::vector<PathKnot> knots;
    std::string error;
    EXPECT_FALSE(ReadPathKnots(TempFile("viewer_missing.quorFlyCam"), knots, error));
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
    const PathKnot k{qxVec3{1, 1, 1}, qxVec3{0, 0, 1}};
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
