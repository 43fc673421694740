// Whole headless runs of qxcam-viewer on the sample flight, rendered through
// EGL offscreen, checked from what the viewer writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "gl_convention.h"
#include "path_knots.h"
#include "png_file.h"
#include "scene.h"

namespace {

namespace fs = std::filesystem;

const int kWidth = 320;
const int kHeight = 180;
const int kFrames = 8;

std::string Out(const std::string& name)
{
    return std::string(QXCAM_VIEWER_OUT) + "/" + name;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the viewer with `args`; stdout and stderr go to files. Returns the
// exit status.
int RunViewer(const std::string& args, const std::string& tag)
{
    fs::create_directories(QXCAM_VIEWER_OUT);
    const std::string command = std::string("\"") + QXCAM_VIEWER_EXE + "\" " + args + " >\"" +
                                Out(tag + ".stdout") + "\" 2>\"" + Out(tag + ".stderr") + "\"";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The `--path` option for this run's own copy of the sample flight. The
// camera library opens a path file without sharing, and the default file
// library keeps that rule between processes, so viewers run side by side
// must not load the same file.
std::string PrivateSample(const std::string& tag)
{
    fs::create_directories(QXCAM_VIEWER_OUT);
    const std::string copy = Out(tag + ".quorFlyCam");
    fs::copy_file(QXCAM_VIEWER_SAMPLE, copy, fs::copy_options::overwrite_existing);
    return "--path \"" + copy + "\" ";
}

std::vector<Image> ReadFrames(const std::string& dir, int count)
{
    std::vector<Image> frames;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%05d.png", i);
        Image image;
        std::string error;
        if (!ReadPng(dir + name, image, error)) {
            ADD_FAILURE() << error;
            image = MakeImage(1, 1, 0, 0, 0);
        }
        frames.push_back(image);
    }
    return frames;
}

double MeanDifference(const Image& a, const Image& b)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
    return sum / static_cast<double>(a.rgb.size());
}

// A flat JSON object of numbers, as the kernel writes it: returns false
// unless the whole text is one such object.
bool ParseFlatJson(const std::string& text, std::map<std::string, double>& out)
{
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    skip();
    if (i >= text.size() || text[i++] != '{')
        return false;
    for (;;) {
        skip();
        if (i >= text.size() || text[i++] != '"')
            return false;
        const std::size_t end = text.find('"', i);
        if (end == std::string::npos)
            return false;
        const std::string key = text.substr(i, end - i);
        i = end + 1;
        skip();
        if (i >= text.size() || text[i++] != ':')
            return false;
        skip();
        const char* start = text.c_str() + i;
        char* stop = nullptr;
        const double value = std::strtod(start, &stop);
        if (stop == start || !std::isfinite(value))
            return false;
        i += static_cast<std::size_t>(stop - start);
        out[key] = value;
        skip();
        if (i >= text.size())
            return false;
        if (text[i] == ',') {
            ++i;
            continue;
        }
        if (text[i++] != '}')
            return false;
        skip();
        return i == text.size();
    }
}

std::vector<std::vector<std::string>> ReadCsv(const std::string& path, std::string& header)
{
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, header);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, ','))
            fields.push_back(field);
        if (!line.empty() && line.back() == ',')
            fields.push_back("");
        rows.push_back(fields);
    }
    return rows;
}

bool Red(const unsigned char* p)
{
    return p[0] > p[1] + 40 && p[0] > p[2] + 40;
}

bool Green(const unsigned char* p)
{
    return p[1] > p[0] + 40 && p[1] > p[2] + 40;
}

// Whether any pixel within `radius` of (x, y) passes `test`.
bool AnyNear(const Image& image, float x, float y, int radius, bool (*test)(const unsigned char*))
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = static_cast<int>(std::lround(x)) + dx;
            const int py = static_cast<int>(std::lround(y)) + dy;
            if (px >= 0 && py >= 0 && px < image.width && py < image.height &&
                test(PixelAt(image, px, py)))
                return true;
        }
    return false;
}

// The name of this process's run of the sample flight: each test process has
// its own, so that the tests may run in parallel.
std::string RunTag()
{
    return "run" + std::to_string(getpid());
}

// One run of the whole sample flight in kFrames frames, shared by the tests
// that read its outputs.
class HeadlessRun : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        fs::remove_all(Out(RunTag()));
        status_ =
            RunViewer(PrivateSample(RunTag()) + "--headless --frames " + std::to_string(kFrames) +
                          " --size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                          " --png \"" + Out(RunTag()) + "\" --stats-json \"" +
                          Out(RunTag() + ".json") + "\" --frames-csv \"" + Out(RunTag() + ".csv") +
                          "\" --contact-sheet \"" + Out(RunTag() + "_sheet.png") + "\"",
                      RunTag());
    }
    static void TearDownTestSuite()
    {
        // Kept for a look when something failed.
        if (testing::UnitTest::GetInstance()->Failed())
            return;
        fs::remove_all(Out(RunTag()));
        for (const char* file :
             {".json", ".csv", "_sheet.png", ".stdout", ".stderr", ".quorFlyCam"})
            fs::remove(Out(RunTag() + file));
    }
    static int status_;
};

int HeadlessRun::status_ = -1;

} // namespace

TEST_F(HeadlessRun, EndsTheRunWithTheLibraryReportOnStdout)
{
    ASSERT_EQ(status_, 0) << ReadAll(Out(RunTag() + ".stderr"));
    const std::string out = ReadAll(Out(RunTag() + ".stdout"));
    const std::regex report("\nMonitor deactivated ok:"
                            "\nAverage FPS     : [0-9]+\\.[0-9]{2}"
                            "\nMinimal FPS     : [0-9]+\\.[0-9]{2}"
                            "\nMaximal FPS     : [0-9]+\\.[0-9]{2}"
                            "\nAverage Vertices: [0-9]+"
                            "\nAverage Faces   : [0-9]+"
                            "\nAverage DP Calls: [0-9]+\n");
    EXPECT_TRUE(std::regex_search(out, report)) << out;
}

TEST_F(HeadlessRun, SummaryAndFramesAgreeWithTheFrameCount)
{
    ASSERT_EQ(status_, 0) << ReadAll(Out(RunTag() + ".stderr"));
    std::map<std::string, double> json;
    ASSERT_TRUE(ParseFlatJson(ReadAll(Out(RunTag() + ".json")), json))
        << ReadAll(Out(RunTag() + ".json"));
    for (const char* key :
         {"frame_count", "total_time", "average_fps", "minimal_fps", "maximal_fps", "median_fps",
          "low_1_percent_fps", "low_0_1_percent_fps", "p99_frame_ms", "average_vertices",
          "average_faces", "average_draw_calls"})
        EXPECT_EQ(json.count(key), 1u) << key;
    EXPECT_EQ(json["frame_count"], kFrames);

    std::string header;
    const auto rows = ReadCsv(Out(RunTag() + ".csv"), header);
    EXPECT_EQ(header, "frame,time,frame_ms,vertices,faces,draw_calls,distance,loop,segment");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFrames));
    double previousTime = 0.0, previousDistance = -1.0, msSum = 0.0, vertexSum = 0.0;
    int previousSegment = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 9u) << "row " << i;
        EXPECT_EQ(std::stol(rows[i][0]), static_cast<long>(i));
        const double time = std::stod(rows[i][1]);
        const double distance = std::stod(rows[i][6]);
        const int segment = std::stoi(rows[i][8]);
        EXPECT_GT(time, previousTime) << "row " << i;
        EXPECT_GT(distance, previousDistance) << "row " << i;
        EXPECT_GE(segment, previousSegment) << "row " << i;
        EXPECT_EQ(std::stoi(rows[i][7]), 0) << "one loop";
        EXPECT_GT(std::stol(rows[i][3]), 0) << "vertices";
        EXPECT_GT(std::stol(rows[i][5]), 0) << "draw calls";
        previousTime = time;
        previousDistance = distance;
        previousSegment = segment;
        msSum += std::stod(rows[i][2]);
        vertexSum += std::stod(rows[i][3]);
    }
    EXPECT_EQ(std::stod(rows[0][6]), 0.0) << "the first frame is at knot 0";
    EXPECT_GT(previousSegment, 10) << "the frames cover the whole loop";
    EXPECT_NEAR(json["total_time"], msSum / 1000.0, 1e-3);
    EXPECT_NEAR(json["average_vertices"], vertexSum / kFrames, 1.0);

    // One PNG per frame, and a contact sheet.
    EXPECT_TRUE(fs::exists(Out(RunTag() + "/frame_00007.png")));
    EXPECT_FALSE(fs::exists(Out(RunTag() + "/frame_00008.png")));
    Image sheet;
    std::string error;
    EXPECT_TRUE(ReadPng(Out(RunTag() + "_sheet.png"), sheet, error)) << error;
}

TEST_F(HeadlessRun, FramesChangeAlongThePath)
{
    ASSERT_EQ(status_, 0) << ReadAll(Out(RunTag() + ".stderr"));
    const std::vector<Image> frames = ReadFrames(Out(RunTag()), kFrames);
    for (int i = 1; i < kFrames; ++i)
        EXPECT_GT(MeanDifference(frames[static_cast<std::size_t>(i - 1)],
                                 frames[static_cast<std::size_t>(i)]),
                  8.0)
            << "frames " << i - 1 << " and " << i;
}

TEST_F(HeadlessRun, FirstFrameLooksTheWayKnotZeroPoints)
{
    ASSERT_EQ(status_, 0) << ReadAll(Out(RunTag() + ".stderr"));
    std::vector<PathKnot> knots;
    std::string error;
    ASSERT_TRUE(ReadPathKnots(QXCAM_VIEWER_SAMPLE, knots, error)) << error;
    ASSERT_GE(knots.size(), 3u);
    const Scene scene = BuildScene(knots);
    const Image frame = ReadFrames(Out(RunTag()), 1)[0];
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);

    // The camera of knot 0, built here on its own: forward along the
    // recorded direction, right = up x forward, up = forward x right
    // (left-handed, +y up). The bank at knot 0 only rolls the image a little.
    const qxVec3 p = knots[0].position;
    qxVec3 f = knots[0].direction;
    const float fl = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    f = qxVec3{f.x / fl, f.y / fl, f.z / fl};
    qxVec3 r{f.z, 0.0f, -f.x};
    const float rl = std::sqrt(r.x * r.x + r.z * r.z);
    r = qxVec3{r.x / rl, 0.0f, r.z / rl};
    const qxVec3 u{f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x};
    const qxMatrix4 view = ViewFromBasis(p, r, u, f);
    const float fov = 60.0f * 3.14159265f / 180.0f; // the viewer's default
    auto project = [&](const float world[3], float& x, float& y) {
        const qxVec3 w{world[0], world[1], world[2]};
        return ProjectToPixel(ToViewSpace(view, w), fov, kWidth, kHeight, x, y);
    };

    // The gate at knot 1 ahead: its red pillar where the left one must be,
    // its green pillar where the right one must be, at the knot's height.
    const Gate& gate = scene.gates[1];
    const float leftAt[3] = {gate.leftPillar.center[0], knots[1].position.y,
                             gate.leftPillar.center[2]};
    const float rightAt[3] = {gate.rightPillar.center[0], knots[1].position.y,
                              gate.rightPillar.center[2]};
    float lx, ly, rx, ry;
    ASSERT_TRUE(project(leftAt, lx, ly));
    ASSERT_TRUE(project(rightAt, rx, ry));
    ASSERT_LT(lx, rx);
    EXPECT_TRUE(AnyNear(frame, lx, ly, 2, Red)) << "red pillar expected at " << lx << "," << ly;
    EXPECT_TRUE(AnyNear(frame, rx, ry, 2, Green)) << "green pillar expected at " << rx << "," << ry;
    EXPECT_FALSE(AnyNear(frame, lx, ly, 2, Green));
    EXPECT_FALSE(AnyNear(frame, rx, ry, 2, Red));

    // The horizon: sky (blue over red) at the top of the image, ground
    // (warmer than blue) at the bottom.
    const unsigned char* top = PixelAt(frame, kWidth / 2, 1);
    const unsigned char* bottom = PixelAt(frame, kWidth / 2, kHeight - 2);
    EXPECT_GT(top[2], top[0] + 30);
    EXPECT_GT(bottom[0], bottom[2]);
}

TEST(HeadlessViewer, TwoFixedStepRunsRenderTheSameImages)
{
    const std::string common = "--headless --fixed-dt 0.5 --frames 6 --size 160x90 --png ";
    fs::remove_all(Out("fixed_a"));
    fs::remove_all(Out("fixed_b"));
    ASSERT_EQ(
        RunViewer(PrivateSample("fixed_a") + common + "\"" + Out("fixed_a") + "\"", "fixed_a"), 0)
        << ReadAll(Out("fixed_a.stderr"));
    ASSERT_EQ(
        RunViewer(PrivateSample("fixed_b") + common + "\"" + Out("fixed_b") + "\"", "fixed_b"), 0)
        << ReadAll(Out("fixed_b.stderr"));
    const std::vector<Image> a = ReadFrames(Out("fixed_a"), 6);
    const std::vector<Image> b = ReadFrames(Out("fixed_b"), 6);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i].rgb == b[i].rgb) << "frame " << i;
    // The frames moved on: 0.5 s at speed 75 is 37.5 units a frame.
    EXPECT_GT(MeanDifference(a[0], a[5]), 8.0);
    // Six frames end before the loop does: no report, said on stderr.
    EXPECT_EQ(ReadAll(Out("fixed_a.stdout")).find("Monitor deactivated"), std::string::npos);
    EXPECT_NE(ReadAll(Out("fixed_a.stderr")).find("frame limit"), std::string::npos);
}

TEST(HeadlessViewer, ReportsAMissingPathAndABadOption)
{
    EXPECT_EQ(RunViewer("--headless --frames 2 --size 64x36 --path no_such_path", "missing"), 1);
    EXPECT_NE(ReadAll(Out("missing.stderr")).find("no_such_path"), std::string::npos);
    EXPECT_EQ(RunViewer("--headless --fixed-dt 0", "bad_option"), 2);
    EXPECT_NE(ReadAll(Out("bad_option.stderr")).find("--fixed-dt"), std::string::npos);
}
