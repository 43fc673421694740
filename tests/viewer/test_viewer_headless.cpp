// Whole headless runs of qxcam-viewer on the sample flight, rendered through
// EGL offscreen, checked from what the viewer writes.
#include <gtest/gtest.h>

#include <algorithm>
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

#include <sched.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "city_geometry.h"
#include "gl_convention.h"
#include "headless_viewer.h"
#include "path_file.h"
#include "path_knots.h"
#include "png_file.h"
#include "qxCam.h"

namespace {

namespace fs = std::filesystem;

// Starts the viewer as a separate process and judges it from outside, by its exit status, its
// stdout and stderr, and the CSV, JSON and PNG files it leaves. A tag ties a run together: it
// names the private copy of the flight and the output files, so runs with different tags do not
// overwrite each other. The HeadlessRun tests share one run made before the first of them and only
// read its results; the other tests make their own runs. Output is parsed only after the exit
// status has been asserted, since a refused run may leave nothing to parse. The frame size and
// count here feed both the shared command line and the values expected from it.
const int kWidth = 320;
const int kHeight = 180;
const int kFrames = 8;

// The name of this process's run of the sample flight: each test process has
// its own, so that the tests may run in parallel.
std::string RunTag()
{
    // The process id stays the same for the life of the process, so every call gives the same name
    // and the set-up, the tests and the tear-down find the same files.
    return "run" + std::to_string(getpid());
}

// One run of the whole sample flight in kFrames frames, shared by the tests
// that read its outputs.
class HeadlessRun : public testing::Test {
  protected:
    // Googletest calls this once, before the first test of the suite. It only stores the exit
    // status, and each test asserts it first, so that a failed run shows the viewer's stderr
    // instead of a string of parse errors.
    static void SetUpTestSuite()
    {
        // Process ids are reused, so a folder left by an older failed run may have this name. Its
        // frames would mislead the check that no ninth PNG exists. The folder is then made again
        // because the viewer refuses a --png folder that does not exist.
        fs::remove_all(Out(RunTag()));
        fs::create_directories(Out(RunTag()));
        // The text from PrivateSample has to end in a space, as the options are joined straight
        // onto it. The output paths are in escaped quotes because the command goes through a
        // shell, where a space in a path would split it.
        status_ = RunViewer(PrivateSample(RunTag()) + "--headless --spread-frames " +
                                std::to_string(kFrames) + " --size " + std::to_string(kWidth) +
                                "x" + std::to_string(kHeight) + " --png \"" + Out(RunTag()) +
                                "\" --stats-json \"" + Out(RunTag() + ".json") +
                                "\" --frames-csv \"" + Out(RunTag() + ".csv") +
                                "\" --contact-sheet \"" + Out(RunTag() + "_sheet.png") + "\"",
                            RunTag());
    }
    // Failed() looks at the whole test program, not just this suite, so a failure in another suite
    // that ran earlier also keeps these files.
    static void TearDownTestSuite()
    {
        // Kept for a look when something failed.
        if (testing::UnitTest::GetInstance()->Failed())
            return;
        fs::remove_all(Out(RunTag()));
        // A file that was never written is no trouble here: fs::remove returns false for a missing
        // path and does not throw.
        for (const char* file :
             {".json", ".csv", "_sheet.png", ".stdout", ".stderr", ".quorFlyCam"})
            fs::remove(Out(RunTag() + file));
    }
    static int status_;
};

// Starts at -1, which no successful run returns, so a test cannot take a run that never happened
// for a good one.
int HeadlessRun::status_ = -1;

} // namespace

TEST_F(HeadlessRun, EndsTheRunWithTheLibraryReportOnStdout)
{
    ASSERT_EQ(status_, 0) << ReadAll(Out(RunTag() + ".stderr"));
    const std::string out = ReadAll(Out(RunTag() + ".stdout"));
    // The literals join into one pattern, so the lines must follow each other in this order with
    // nothing between them. The line break after {2} makes it exactly two decimals: 59.94 matches,
    // 59.9 and 59.941 do not. The leading line break means that the report cannot be the very
    // first thing on stdout.
    const std::regex report("\nMonitor deactivated ok:"
                            "\nAverage FPS     : [0-9]+\\.[0-9]{2}"
                            "\nMinimal FPS     : [0-9]+\\.[0-9]{2}"
                            "\nMaximal FPS     : [0-9]+\\.[0-9]{2}"
                            "\nAverage Vertices: [0-9]+"
                            "\nAverage Faces   : [0-9]+"
                            "\nAverage DP Calls: [0-9]+\n");
    EXPECT_TRUE(std::regex_search(out, report)) << out;
}

// Checks the JSON summary against figures worked out again from the CSV rows, so that the two
// outputs cannot drift apart unnoticed.
TEST_F(HeadlessRun, SummaryAndFramesAgreeWithTheFrameCount)
{
    ASSERT_EQ(status_, 0) << ReadAll(Out(RunTag() + ".stderr"));
    const nlohmann::json stats = nlohmann::json::parse(ReadAll(Out(RunTag() + ".json")));
    ASSERT_EQ(stats["runs"].size(), 1u);
    const nlohmann::json& summary = stats["runs"][0]["summary"];
    for (const char* key :
         {"frame_count", "total_time", "average_fps", "minimal_fps", "maximal_fps", "median_fps",
          "low_1_percent_fps", "low_0_1_percent_fps", "p99_frame_ms", "average_vertices",
          "average_faces", "average_draw_calls"})
        EXPECT_TRUE(summary.contains(key) && summary[key].is_number()) << key;
    EXPECT_EQ(summary["frame_count"], kFrames);

    std::string header;
    const auto rows = ReadCsv(Out(RunTag() + ".csv"), header);
    EXPECT_EQ(header, "frame,time,frame_ms,vertices,faces,draw_calls,gpu_ms,distance,loop,segment");
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kFrames));
    // The distance starts at -1 so that the first frame, at distance 0, passes the strict
    // comparison in the loop. The time starts at 0 because a row's time is taken at the end of its
    // frame and so is above zero even in the first row.
    double previousTime = 0.0, previousDistance = -1.0, msSum = 0.0, vertexSum = 0.0;
    int previousSegment = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 10u) << "row " << i;
        // Frames count from 1 in the CSV, and the PNG names follow the same count: row 0 is frame
        // 1 and belongs to frame_00001.png.
        EXPECT_EQ(std::stol(rows[i][0]), static_cast<long>(i) + 1);
        const double time = std::stod(rows[i][1]);
        const double distance = std::stod(rows[i][7]);
        const int segment = std::stoi(rows[i][9]);
        EXPECT_GT(time, previousTime) << "row " << i;
        EXPECT_GT(distance, previousDistance) << "row " << i;
        // Not strict, unlike time and distance: two frames in a row may stand on the same segment.
        EXPECT_GE(segment, previousSegment) << "row " << i;
        EXPECT_EQ(std::stoi(rows[i][8]), 0) << "one loop";
        EXPECT_GT(std::stol(rows[i][3]), 0) << "vertices";
        EXPECT_GT(std::stol(rows[i][5]), 0) << "draw calls";
        // llvmpipe counts time stamps: every frame has its GPU time.
        ASSERT_FALSE(rows[i][6].empty()) << "row " << i;
        EXPECT_GE(std::stod(rows[i][6]), 0.0) << "row " << i;
        previousTime = time;
        previousDistance = distance;
        previousSegment = segment;
        msSum += std::stod(rows[i][2]);
        vertexSum += std::stod(rows[i][3]);
    }
    EXPECT_EQ(std::stod(rows[0][7]), 0.0) << "the first frame is at knot 0";
    EXPECT_GT(previousSegment, 10) << "the frames cover the whole loop";
    // The CSV gives milliseconds and the summary seconds, hence the division. The narrow tolerance
    // also asks that the CSV writes its times with enough digits: rounding to whole microseconds
    // would already break it.
    EXPECT_NEAR(summary["total_time"].get<double>(), msSum / 1000.0, 1e-9);
    EXPECT_NEAR(summary["average_vertices"].get<double>(), vertexSum / kFrames, 1e-6);

    // One PNG per frame, numbered as in the CSV, and a contact sheet.
    EXPECT_TRUE(fs::exists(Out(RunTag() + "/frame_00001.png")));
    EXPECT_TRUE(fs::exists(Out(RunTag() + "/frame_00008.png")));
    // With frame 8 present, the absence of frame 9 shows that the run stopped at the count it was
    // given.
    EXPECT_FALSE(fs::exists(Out(RunTag() + "/frame_00009.png")));
    Image sheet;
    std::string error;
    EXPECT_TRUE(ReadPng(Out(RunTag() + "_sheet.png"), sheet, error)) << error;
}

TEST_F(HeadlessRun, StatsJsonSaysWhatRanOnWhatAndHowItWasTimed)
{
    ASSERT_EQ(status_, 0) << ReadAll(Out(RunTag() + ".stderr"));
    const nlohmann::json stats = nlohmann::json::parse(ReadAll(Out(RunTag() + ".json")));
    EXPECT_EQ(stats["schema"], 1);
    EXPECT_EQ(stats["program"], "qxcam-viewer");
    EXPECT_EQ(stats["version"], QXCAM_VERSION_STRING);
    const nlohmann::json& run = stats["runs"][0];
    EXPECT_EQ(run["run"], 1);
    EXPECT_EQ(run["frames_csv"], RunTag() + ".csv") << "the name, without the folder";
    const nlohmann::json& p = run["provenance"];
    // The sample has 16 knots, which makes 15 segments, numbered 0 to 14. Tests further down rely
    // on these counts, so another sample flight means changing them too.
    EXPECT_EQ(p["path"]["knots"], 16);
    EXPECT_TRUE(
        std::regex_match(p["path"]["hash"].get<std::string>(), std::regex("fnv1a64:[0-9a-f]{16}")));
    // The city is built along a course of its own in the record; equal hashes show that it was
    // built from the same path that the camera flew.
    EXPECT_EQ(p["scene"]["course"]["hash"], p["path"]["hash"]);
    EXPECT_NEAR(p["path"]["length"].get<double>(), 1589.24, 0.01);
    EXPECT_EQ(p["scene"]["kind"], "city");
    // The speed, the bank and the loop count were not given on the command line, so these three
    // are the viewer's defaults. The distances worked out in other tests rest on the speed of 75.
    EXPECT_EQ(p["speed"], 75.0);
    EXPECT_EQ(p["bank"], 5.0);
    EXPECT_EQ(p["loops"], 1);
    for (const char* key : {"vendor", "renderer", "version", "glsl"})
        EXPECT_FALSE(p["renderer"][key].get<std::string>().empty()) << key;
    // rfind with start position 0 can match only at the very beginning, so this tests for the
    // prefix and leaves the rest of the platform name open.
    EXPECT_EQ(p["renderer"]["platform"].get<std::string>().rfind("egl-", 0), 0u);
    EXPECT_EQ(p["frame"]["width"], kWidth);
    EXPECT_EQ(p["frame"]["height"], kHeight);
    EXPECT_EQ(p["frame"]["samples"], 4);
    EXPECT_TRUE(p["frame"]["swap_interval"].is_null()) << "offscreen frames are not swapped";
    EXPECT_EQ(p["timing"]["model"], "finish-per-frame");
    // The warm-up drew every chunk: more than any culled frame does.
    const int warmupDraws = p["timing"]["warmup"]["draw_calls"];
    EXPECT_GT(warmupDraws, run["summary"]["average_draw_calls"].get<double>());
    EXPECT_TRUE(p["timing"]["step"].is_number()) << "--spread-frames steps the camera";
    for (const char* key : {"cpu", "os", "lp_num_threads", "gallium_driver"})
        EXPECT_TRUE(p["machine"].contains(key)) << key;
    EXPECT_TRUE(p["build"]["type"].is_string());
    // regex_match has to cover the whole string, so nothing may follow the Z. The class [0-9:]{8}
    // takes a time such as 12:34:56 but does not check where its colons stand.
    EXPECT_TRUE(std::regex_match(p["started"].get<std::string>(),
                                 std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z")));
    // Options are recorded as the text that was typed, so the count is compared as the string "8"
    // and not as a number.
    EXPECT_EQ(p["options"]["--spread-frames"], std::to_string(kFrames));
    EXPECT_EQ(p["options"]["--size"], std::to_string(kWidth) + "x" + std::to_string(kHeight));
}

TEST_F(HeadlessRun, FramesChangeAlongThePath)
{
    ASSERT_EQ(status_, 0) << ReadAll(Out(RunTag() + ".stderr"));
    const std::vector<Image> frames = ReadFrames(Out(RunTag()), kFrames);
    // Compares each frame with the one before it, which is why it starts at 1. A camera that stood
    // still, or one image written several times, would leave neighbours almost equal and fall
    // below the threshold.
    for (int i = 1; i < kFrames; ++i)
        EXPECT_GT(MeanDifference(frames[static_cast<std::size_t>(i - 1)],
                                 frames[static_cast<std::size_t>(i)]),
                  8.0)
            << "frames " << i - 1 << " and " << i;
}

// Works out where the first gate should appear without asking the viewer: it reads the same path
// file, builds the same city, projects two points with the test's own camera maths, and then looks
// for the colours there. A mirrored, flipped or wrongly aimed image fails.
TEST_F(HeadlessRun, FirstFrameLooksTheWayKnotZeroPoints)
{
    ASSERT_EQ(status_, 0) << ReadAll(Out(RunTag() + ".stderr"));
    KnotList knots;
    std::string error;
    ASSERT_TRUE(ReadPathFile(QXCAM_VIEWER_SAMPLE, QXCAM_VIEWER_SAMPLE, &knots, &error)) << error;
    // Guards the indexing below, which reads knots[1] and scene.gates[1].
    ASSERT_GE(knots.size(), 3u);
    const CityGeometry scene = BuildCityGeometry(knots);
    const Image frame = ReadFrames(Out(RunTag()), 1)[0];
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);

    // The camera of knot 0; the bank at knot 0 only rolls the image a little.
    const qxMatrix4 view = KnotView(knots[0]);
    // 60 degrees is about 1.047 radians. The shared run passes no field of view, so if the
    // viewer's default changes, this must change with it or the pillars will be looked for in the
    // wrong place.
    const float fov = 60.0f * 3.14159265f / 180.0f; // the viewer's default
    // The result says whether the point could be projected; x and y are used only after that has
    // been asserted.
    auto project = [&](const float world[3], float& x, float& y) {
        const qxVec3 w{world[0], world[1], world[2]};
        return ProjectToPixel(ToViewSpace(view, w), fov, kWidth, kHeight, x, y);
    };

    // The gate at knot 1 ahead: its red pillar where the left one must be,
    // its green pillar where the right one must be, at the knot's height.
    const Gate& gate = scene.gates[1];
    // The height comes from the knot and not from the pillar's centre, so the point lies on the
    // pillar at about the level of the camera's target.
    const float leftAt[3] = {gate.leftPillar.center[0], knots[1].position.y,
                             gate.leftPillar.center[2]};
    const float rightAt[3] = {gate.rightPillar.center[0], knots[1].position.y,
                              gate.rightPillar.center[2]};
    float lx, ly, rx, ry;
    ASSERT_TRUE(project(leftAt, lx, ly));
    ASSERT_TRUE(project(rightAt, rx, ry));
    // Fails at once on a mirrored projection, before any colour is looked at.
    ASSERT_LT(lx, rx);
    // The search radius of 2 pixels takes up rounding and the small roll from the bank. The
    // opposite colour is then ruled out at both spots, so that swapped pillars cannot pass.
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

// The frames of a CSV as (distance, time) pairs.
struct CsvFrame {
    // Time is declared first, and ReadCsvFrames fills the struct by position from column 1 (time)
    // and column 7 (distance). Reordering the fields would swap the two without a compile error,
    // as both are doubles.
    double time, distance;
};

// Uses at(), so a row that is too short throws and fails the test instead of reading past its end.
// The columns are taken by number, so a change to the CSV layout has to be followed here.
std::vector<CsvFrame> ReadCsvFrames(const std::string& path)
{
    std::string header;
    std::vector<CsvFrame> frames;
    for (const auto& row : ReadCsv(path, header))
        frames.push_back(CsvFrame{std::stod(row.at(1)), std::stod(row.at(7))});
    return frames;
}

// Makes three runs with the same fixed step. The first two write PNGs and must agree byte for
// byte, which shows that rendering repeats; the third writes none and must have the same distances
// as the first, which shows that writing images does not move the camera.
TEST(HeadlessViewer, PngFramesChangeNothingThatIsFlown)
{
    // With a fixed step, a run that writes every frame flies the same views,
    // and renders the same images again.
    const std::string common = "--headless --fixed-dt 0.5 --max-frames 6 --size 160x90 ";
    // Only these two need a folder: the third run is given no --png option.
    for (const char* tag : {"fixed_a", "fixed_b"}) {
        fs::remove_all(Out(tag));
        fs::create_directories(Out(tag));
    }
    auto run = [&](const std::string& tag, bool png) {
        const std::string outputs = " --frames-csv \"" + Out(tag + ".csv") + "\"" +
                                    (png ? " --png \"" + Out(tag) + "\"" : "");
        return RunViewer(PrivateSample(tag) + common + outputs, tag);
    };
    ASSERT_EQ(run("fixed_a", true), 0) << ReadAll(Out("fixed_a.stderr"));
    ASSERT_EQ(run("fixed_b", true), 0) << ReadAll(Out("fixed_b.stderr"));
    ASSERT_EQ(run("fixed_c", false), 0) << ReadAll(Out("fixed_c.stderr"));
    const std::vector<Image> a = ReadFrames(Out("fixed_a"), 6);
    const std::vector<Image> b = ReadFrames(Out("fixed_b"), 6);
    // Exact equality, with no tolerance: with the same step and the same views, even a single
    // differing byte counts as a failure.
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i].rgb == b[i].rgb) << "frame " << i + 1;
    // The frames moved on: 0.5 s at speed 75 is 37.5 units a frame.
    EXPECT_GT(MeanDifference(a[0], a[5]), 8.0);
    const std::vector<CsvFrame> withPng = ReadCsvFrames(Out("fixed_a.csv"));
    const std::vector<CsvFrame> without = ReadCsvFrames(Out("fixed_c.csv"));
    ASSERT_EQ(withPng.size(), 6u);
    ASSERT_EQ(without.size(), 6u);
    for (std::size_t i = 0; i < withPng.size(); ++i)
        EXPECT_EQ(withPng[i].distance, without[i].distance) << "frame " << i + 1;
    // Six frames end before the loop does: no report, said on stderr.
    EXPECT_EQ(ReadAll(Out("fixed_a.stdout")).find("Monitor deactivated"), std::string::npos);
    // Frame 6 stands at 5 * 37.5 = 187.5 units, far short of the 1589 of the loop, so it is
    // --max-frames that ends this run, and the viewer has to say so.
    EXPECT_NE(ReadAll(Out("fixed_a.stderr")).find("frame limit"), std::string::npos);
}

// Without --fixed-dt the camera moves by measured time, so the distances differ from run to run.
// The test therefore checks the relation between two CSV columns and not fixed values.
TEST(HeadlessViewer, InRealTimeTheCameraFliesTheMarkedTimeWithOrWithoutPng)
{
    // Frame i stands where the camera got to by the end of frame i - 1:
    // speed times the marked time so far, whatever writing the PNGs cost.
    for (bool png : {true, false}) {
        const std::string tag = png ? "realtime_png" : "realtime";
        fs::remove_all(Out(tag));
        fs::create_directories(Out(tag));
        const std::string args = "--headless --max-frames 40 --size 160x90 --frames-csv \"" +
                                 Out(tag + ".csv") + "\"" +
                                 (png ? " --png \"" + Out(tag) + "\"" : "");
        ASSERT_EQ(RunViewer(PrivateSample(tag) + args, tag), 0) << ReadAll(Out(tag + ".stderr"));
        const std::vector<CsvFrame> frames = ReadCsvFrames(Out(tag + ".csv"));
        // A loop at speed 75 lasts about 21 seconds, so reaching 40 frames within it needs frames
        // that average roughly half a second or less.
        ASSERT_EQ(frames.size(), 40u) << tag;
        EXPECT_EQ(frames[0].distance, 0.0) << tag;
        // Starts at 1 because each frame is checked against the time of the row before. If that
        // row ends at 0.2 s, this one must stand at 15 units. The tolerance grows with distance,
        // from 0.001 at the start to 0.002 at 100 units, to allow for rounding over a longer
        // flight.
        for (std::size_t i = 1; i < frames.size(); ++i)
            EXPECT_NEAR(frames[i].distance, 75.0 * frames[i - 1].time,
                        1e-3 + 1e-5 * frames[i].distance)
                << tag << " frame " << i + 1;
    }
}

// Silence alone would prove little, since a run without debug output is silent too. That is why
// the message about missing KHR_debug has to be absent as well.
TEST(HeadlessViewer, GlDebugOnACleanRunReportsNothing)
{
    ASSERT_EQ(RunViewer(PrivateSample("gl_debug") +
                            "--headless --gl-debug --spread-frames 4 --size 160x90",
                        "gl_debug"),
              0)
        << ReadAll(Out("gl_debug.stderr"));
    const std::string err = ReadAll(Out("gl_debug.stderr"));
    EXPECT_EQ(err.find("GL debug"), std::string::npos) << err;
    EXPECT_EQ(err.find("no KHR_debug"), std::string::npos) << "debug output was on: " << err;
    EXPECT_EQ(err.find("OpenGL reported"), std::string::npos) << err;
}

TEST(HeadlessViewer, RefusesARunWithOneLineThatSaysWhy)
{
    const std::string notAPath = Out("not_a_path.quorFlyCam");
    {
        // The inner block closes the stream, so the five bytes are on disk before a viewer reads
        // the file. Without it they could still sit in the buffer and the message would give
        // another size.
        std::ofstream out(notAPath, std::ios::binary);
        out << "hello";
    }
    // One refusal each: the tag names the run's output files, args is the command line, status the
    // exit status expected, and says a part of the message that must appear on stderr. Status 2 is
    // for an option value that cannot be accepted, 1 for a run that cannot be carried out.
    struct Case {
        const char* tag;
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"missing", "--headless --path no_such_path", 1,
         "no_such_path.quorFlyCam: cannot read: No such file or directory"},
        {"folder", "--headless --path \"" + Out("") + "\"", 1, ": cannot read: it is a directory"},
        {"not_a_path", "--headless --path \"" + notAPath + "\"", 1,
         "not_a_path.quorFlyCam: not a path file: 5 bytes"},
        // A step so small that the run would never end, as qxcam fly refuses.
        {"tiny_step", PrivateSample("tiny_step") + "--headless --fixed-dt 1e-30", 1,
         "the run would take 2.12e+31 frames"},
        {"no_folder",
         PrivateSample("no_folder") + "--headless --stats-json \"" + Out("no/such/s.json") + "\"",
         1, "s.json: cannot write: the folder"},
        {"no_png_folder",
         PrivateSample("no_png_folder") + "--headless --png \"" + Out("no/such") + "\"", 1,
         "--png " + Out("no/such") + ": the folder does not exist"},
        {"output_is_input",
         PrivateSample("output_is_input") + "--headless --frames-csv \"" +
             Out("output_is_input.quorFlyCam") + "\"",
         1, "cannot write: it is the input file"},
        {"bad_option", "--headless --fixed-dt 0", 2, "--fixed-dt: \"0\": give a finite time step"},
    };
    // The frame count expected of tiny_step comes from the sample: 1589.24 units at speed 75 take
    // 21.19 s, and 21.19 / 1e-30 is 2.12e+31 frames. Counting line breaks holds each refusal to a
    // single line, and the empty stdout shows that no report was begun.
    for (const Case& c : cases) {
        EXPECT_EQ(RunViewer(c.args, c.tag), c.status) << c.tag;
        const std::string err = ReadAll(Out(std::string(c.tag) + ".stderr"));
        EXPECT_NE(err.find(c.says), std::string::npos) << c.tag << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.tag << ": " << err;
        EXPECT_EQ(ReadAll(Out(std::string(c.tag) + ".stdout")), "") << c.tag;
    }
    // A refusal must not leave folders behind, so even the first missing part of no/such may not
    // have been made.
    EXPECT_FALSE(fs::exists(Out("no")));
    EXPECT_EQ(ReadAll(Out("output_is_input.quorFlyCam")), ReadAll(QXCAM_VIEWER_SAMPLE))
        << "the path file is untouched";
}

// The frames CSV of a run as rows of named fields.
std::vector<std::map<std::string, std::string>> ReadCsvRows(const std::string& path)
{
    std::string header;
    const auto rows = ReadCsv(path, header);
    std::vector<std::string> names;
    std::stringstream s(header);
    for (std::string name; std::getline(s, name, ',');)
        names.push_back(name);
    std::vector<std::map<std::string, std::string>> out;
    for (const auto& row : rows) {
        std::map<std::string, std::string> named;
        for (std::size_t i = 0; i < names.size() && i < row.size(); ++i)
            named[names[i]] = row[i];
        out.push_back(named);
    }
    return out;
}

// The options that write a run's frames CSV and stats JSON, named after its
// tag.
std::string RunFiles(const std::string& tag)
{
    // Begins with a space so that it can be joined to a command line that does not end in one.
    return " --frames-csv \"" + Out(tag + ".csv") + "\" --stats-json \"" + Out(tag + ".json") +
           "\"";
}

// The provenance of the first run in a run's stats JSON.
nlohmann::json ProvenanceOf(const std::string& tag)
{
    // Returns by value for a reason: the parsed document is a temporary, and a reference into it
    // would dangle once the function returns.
    return nlohmann::json::parse(ReadAll(Out(tag + ".json")))["runs"][0]["provenance"];
}

TEST(HeadlessViewer, RunsWriteOneCsvEachAndOneStatsEntryEach)
{
    const std::string args = PrivateSample("runs") +
                             "--headless --runs 2 --fixed-dt 0.5 --size 96x54" + RunFiles("runs");
    ASSERT_EQ(RunViewer(args, "runs"), 0) << ReadAll(Out("runs.stderr"));
    // Two whole runs: two reports, two CSVs of the same frames.
    const std::string out = ReadAll(Out("runs.stdout"));
    // The first and the last place of the text differ only if it occurs at least twice. With no
    // report at all both are npos, which are equal, so that case fails too.
    EXPECT_NE(out.find("Monitor deactivated"), out.rfind("Monitor deactivated")) << out;
    EXPECT_FALSE(fs::exists(Out("runs.csv")));
    const auto first = ReadCsvRows(Out("runs-1.csv"));
    const auto second = ReadCsvRows(Out("runs-2.csv"));
    // Frames stand at 0, 37.5, 75 and so on: the 43rd is at 42 * 37.5 = 1575, still inside the
    // loop of 1589.24, and the next would be at 1612.5, past its end.
    ASSERT_EQ(first.size(), 43u) << "1589 units at 37.5 a frame";
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i].at("distance"), second[i].at("distance")) << "frame " << i + 1;
    const nlohmann::json stats = nlohmann::json::parse(ReadAll(Out("runs.json")));
    ASSERT_EQ(stats["runs"].size(), 2u);
    for (int run = 1; run <= 2; ++run) {
        // Runs are numbered from 1 but the array from 0, hence the subtraction; the numbered CSV
        // names use the count from 1.
        const nlohmann::json& entry = stats["runs"][run - 1];
        EXPECT_EQ(entry["run"], run);
        EXPECT_EQ(entry["frames_csv"], "runs-" + std::to_string(run) + ".csv");
        EXPECT_EQ(entry["summary"]["frame_count"], 43);
        EXPECT_GT(entry["provenance"]["timing"]["warmup"]["draw_calls"].get<int>(), 0)
            << "every run warms up";
    }
}

// Steps of 0.1 s at speed 75 are 7.5 units, about 212 frames a loop, which leaves enough frames
// both on the loaded segment and off it.
TEST(HeadlessViewer, LoadWorkSlowsItsSegmentOnly)
{
    const std::string args =
        PrivateSample("load") +
        "--headless --fixed-dt 0.1 --size 96x54 --load-segment 3 --load-ms 40" + RunFiles("load");
    ASSERT_EQ(RunViewer(args, "load"), 0) << ReadAll(Out("load.stderr"));
    std::vector<double> loaded, others;
    // The conditional picks one of the two vectors itself, not a copy, so push_back adds to the
    // real list.
    for (const auto& row : ReadCsvRows(Out("load.csv")))
        (row.at("segment") == "3" ? loaded : others).push_back(std::stod(row.at("frame_ms")));
    // Also guards what follows: min_element on an empty list gives an iterator that must not be
    // read.
    ASSERT_GT(loaded.size(), 5u);
    ASSERT_GT(others.size(), 100u);
    EXPECT_GE(*std::min_element(loaded.begin(), loaded.end()), 40.0)
        << "every frame on segment 3 has its 40 ms";
    // The median is compared, not the maximum, so that a few frames slowed by other work on the
    // machine do not fail the test.
    std::sort(others.begin(), others.end());
    EXPECT_LT(others[others.size() / 2], 40.0) << "the other segments' median frame is not";
    const nlohmann::json p = ProvenanceOf("load");
    EXPECT_EQ(p["timing"]["load"]["segment"], 3);
    EXPECT_EQ(p["timing"]["load"]["ms"], 40.0);
    // Refused for a segment the path does not have.
    EXPECT_EQ(RunViewer(PrivateSample("load_bad") + "--headless --load-segment 15 --load-ms 1",
                        "load_bad"),
              1);
    // Segment 15 is the first one past the end, so this pins the limit exactly.
    EXPECT_NE(ReadAll(Out("load_bad.stderr")).find("the path has 15 segments, 0 to 14"),
              std::string::npos)
        << ReadAll(Out("load_bad.stderr"));
}

// Whether the timing settles depends on the machine, so both outcomes are accepted and each is
// held to its own rule: a stable run must be within the 50 percent asked for, an unstable one must
// have used all six loops.
TEST(HeadlessViewer, UntilStableEndsTheRunAtTheEndOfALoop)
{
    const std::string args =
        PrivateSample("stable") +
        "--headless --fixed-dt 0.5 --size 96x54 --until-stable 50 --max-loops 6" +
        RunFiles("stable");
    ASSERT_EQ(RunViewer(args, "stable"), 0) << ReadAll(Out("stable.stderr"));
    EXPECT_NE(ReadAll(Out("stable.stdout")).find("Monitor deactivated"), std::string::npos)
        << "the run ends with the library's report";
    const nlohmann::json p = ProvenanceOf("stable");
    const int loops = p["loops"];
    const nlohmann::json& stable = p["timing"]["until_stable"];
    EXPECT_GE(loops, 2);
    EXPECT_LE(loops, 6);
    if (stable["stable"].get<bool>())
        EXPECT_LE(stable["half_width_percent"].get<double>(), 50.0);
    else
        EXPECT_EQ(loops, 6) << "only the loop limit ends an unstable run";
    // Whole loops only: every loop flown has all its frames (42 or 43 of
    // 37.5 units in 1589), and no frame of a loop beyond.
    std::map<int, int> framesPerLoop;
    // Indexing the map creates a count of 0 for a loop seen for the first time. A loop holds
    // 1589.24 / 37.5 = 42.4 steps: the first has 43 frames, up to 1575, and if the next starts
    // 23.26 units in, where the step over the end lands, it has 42.
    for (const auto& row : ReadCsvRows(Out("stable.csv")))
        ++framesPerLoop[std::stoi(row.at("loop"))];
    ASSERT_EQ(static_cast<int>(framesPerLoop.size()), loops);
    for (const auto& loop : framesPerLoop) {
        EXPECT_GE(loop.second, 42) << "loop " << loop.first;
        EXPECT_LE(loop.second, 43) << "loop " << loop.first;
    }
    EXPECT_NE(ReadAll(Out("stable.stderr")).find("after " + std::to_string(loops) + " loops"),
              std::string::npos)
        << ReadAll(Out("stable.stderr"));
}

TEST(HeadlessViewer, FliesARelativePathFileFromTheFolderItRunsIn)
{
    // The process id is part of the folder, so parallel test processes do not remove each other's
    // files.
    const fs::path folder = fs::path(Out("elsewhere")) / RunTag();
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    fs::copy_file(QXCAM_VIEWER_SAMPLE, folder / "mine.quorFlyCam");
    // This copy has an ending of its own, so it checks that such a name is used as it is; for a
    // bare name the viewer adds .quorFlyCam, as the refusal of no_such_path shows.
    fs::copy_file(QXCAM_VIEWER_SAMPLE, folder / "sub" / "my.path");
    const struct {
        const char* path;
        fs::path file;
    } cases[] = {{"mine.quorFlyCam", folder / "mine.quorFlyCam"},
                 {"sub/my.path", folder / "sub" / "my.path"}};
    for (const auto& c : cases) {
        // Only the file name goes into the tag: the slash in sub/my.path would otherwise send the
        // outputs to a folder that does not exist.
        const std::string tag = "relative_" + fs::path(c.path).filename().string();
        // The shell changes folder before the viewer starts, so the paths from Out have to be
        // absolute for this test to find the results afterwards.
        ASSERT_EQ(RunViewerAfter("cd \"" + folder.string() + "\" && ",
                                 std::string("--headless --spread-frames 6 --size 96x54 --path ") +
                                     c.path + RunFiles(tag),
                                 tag),
                  0)
            << ReadAll(Out(tag + ".stderr"));
        EXPECT_NE(ReadAll(Out(tag + ".stdout")).find("Monitor deactivated ok:"), std::string::npos);
        const nlohmann::json path = ProvenanceOf(tag)["path"];
        EXPECT_EQ(path["name"], c.path);
        EXPECT_EQ(path["file"], c.file.string());
        EXPECT_EQ(path["knots"], 16);
    }
}

TEST(HeadlessViewer, AWindowWithoutADisplayNamesHeadlessAndXvfbRun)
{
    // Both variables are unset for the child only, so the test gives the same result on a desktop
    // and on a machine without a screen.
    EXPECT_EQ(RunViewerAfter("env -u DISPLAY -u WAYLAND_DISPLAY ",
                             PrivateSample("no_display") + "play --max-frames 1", "no_display"),
              1);
    const std::string err = ReadAll(Out("no_display.stderr"));
    EXPECT_NE(err.find("cannot open a window"), std::string::npos) << err;
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
    EXPECT_NE(err.find("xvfb-run"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// The processors this process may run on; the viewers it starts inherit them.
std::vector<int> TestCpus()
{
    // Filled in rising order, so back() is the highest processor number. If the call fails the
    // list stays empty, and the caller asserts that it is not.
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cpus.push_back(cpu);
    return cpus;
}

TEST(HeadlessViewer, TheBenchmarkSetUpIsQuietByDefaultAndSaysWhatItDid)
{
    // 30 units a frame: the shortest segments (about 42 units) get one or
    // two frames a loop.
    const std::string common = "--headless --fixed-dt 0.05 --speed 600 --size 96x54 ";
    const std::vector<int> allowed = TestCpus();
    ASSERT_FALSE(allowed.empty());
    // A value already set in the environment is passed on to the viewer, so the expected results
    // below follow it and do not assume a clean environment.
    const char* inherited = std::getenv("LP_NUM_THREADS");
    // Each case is one way to set up the benchmark, with what the provenance must then say. The
    // first leaves threads and processors to the defaults, the second turns the set-up off, and
    // the third asks for exact values, which win over the environment.
    struct Case {
        const char* tag;
        std::string args;
        std::string threads, from; // LP_NUM_THREADS in the run ("" unset), and why
        std::vector<int> pinned;   // empty: none
        bool warmupFrames, warned;
    } cases[] = {
        {"setup_default",
         "--warmup-seconds 0.5",
         inherited ? inherited : "1",
         inherited ? "environment" : "default",
         // One processor a rasteriser thread, where the count is known.
         {},
         true,
         true},
        {"setup_today",
         "--raster-threads driver --cpus none --warmup-seconds 0 --segment-frames 0",
         inherited ? inherited : "",
         "driver",
         {},
         false,
         false},
        {"setup_asked",
         "--raster-threads 2 --cpus " + std::to_string(allowed.back()) +
             " --warmup-seconds 0 --segment-frames 1",
         "2",
         "option",
         {allowed.back()},
         false,
         false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RunViewer(PrivateSample(c.tag) + common + c.args + RunFiles(c.tag), c.tag), 0)
            << c.tag << ": " << ReadAll(Out(std::string(c.tag) + ".stderr"));
        const nlohmann::json p = ProvenanceOf(c.tag);
        const nlohmann::json& setup = p["setup"];
        EXPECT_EQ(setup["raster_threads"]["from"], c.from) << c.tag;
        // An unset variable must be recorded as null and not as an empty string, both in the
        // set-up and in the machine's record.
        if (c.threads.empty()) {
            EXPECT_TRUE(setup["raster_threads"]["lp_num_threads"].is_null()) << c.tag;
            EXPECT_TRUE(p["machine"]["lp_num_threads"].is_null()) << c.tag;
        } else {
            EXPECT_EQ(setup["raster_threads"]["lp_num_threads"], c.threads) << c.tag;
            EXPECT_EQ(p["machine"]["lp_num_threads"], c.threads) << c.tag;
        }
        // Pinned where asked; by default to a processor a thread, or not
        // at all with a note that says why.
        const nlohmann::json& cpus = setup["cpus"];
        if (!c.pinned.empty()) {
            EXPECT_EQ(cpus["pinned"], nlohmann::json(c.pinned)) << c.tag;
        } else if (std::string(c.tag) == "setup_default") {
            int threads = 0;
            if (cpus["pinned"].is_array()) {
                // atoi gives 0 for text that is not a number, and max lifts that to one thread.
                // The count is then capped by what is allowed: 8 threads on 4 allowed processors
                // expect 4 pinned.
                threads = std::max(1, std::atoi(c.threads.c_str()));
                EXPECT_EQ(cpus["pinned"].size(),
                          std::min<std::size_t>(static_cast<std::size_t>(threads), allowed.size()));
                for (int cpu : cpus["pinned"])
                    EXPECT_NE(std::find(allowed.begin(), allowed.end(), cpu), allowed.end()) << cpu;
            } else {
                EXPECT_TRUE(cpus["note"].is_string()) << "why not pinned";
            }
        } else {
            EXPECT_TRUE(cpus["pinned"].is_null()) << c.tag;
        }
        // Warm-up frames until steady, and never past their time (a frame
        // of 96x54 takes far less than a second, even on a busy machine).
        const nlohmann::json& warmup = p["timing"]["warmup"];
        if (c.warmupFrames) {
            EXPECT_GT(warmup["frames"].get<long>(), 0) << c.tag;
            // The budget is 0.5 s; the extra second is for a frame that starts just before the
            // time is up and finishes after it.
            EXPECT_LT(warmup["frames_seconds"].get<double>(), 0.5 + 1.0) << c.tag;
            const std::vector<double> windows = warmup["window_ms"];
            // Reaching a steady state is not required, as the time may run out first. If it is
            // claimed, the last two windows must be within 2 percent of the earlier one: after
            // 2.00 ms, 2.03 passes and 2.05 does not.
            if (warmup["steady"].get<bool>()) {
                ASSERT_GE(windows.size(), 2u) << c.tag;
                EXPECT_LE(std::fabs(windows.back() - windows[windows.size() - 2]),
                          0.02 * windows[windows.size() - 2])
                    << c.tag;
            }
        } else {
            EXPECT_EQ(warmup["frames"], 0) << c.tag;
        }
        // The frames every segment had: a warning below what is wanted.
        const nlohmann::json& frames = setup["segment_frames"];
        EXPECT_LE(frames["fewest"].get<int>(), 2) << c.tag;
        // The flag has to follow from the two counts beside it. With 0 wanted it is always true,
        // which is why setup_today expects no warning.
        EXPECT_EQ(frames["enough"], frames["fewest"].get<int>() >= frames["wanted"].get<int>())
            << c.tag;
        const std::string err = ReadAll(Out(std::string(c.tag) + ".stderr"));
        EXPECT_EQ(err.find("per-loop median rests on few frames") != std::string::npos, c.warned)
            << c.tag << ": " << err;
    }
}

TEST(WindowedBench, RecordsItsSwapIntervalAndFrameSizeUnderXvfb)
{
    // command -v fails when the program is not on the path, and the test is then skipped and not
    // counted as failed.
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    const std::string json = Out("xvfb.json");
    // Removes the file of an earlier run, which could otherwise be read as the result of this one.
    fs::remove(json);
    // The -a option picks a free display number, so other virtual displays do not clash with this
    // one. The screen of 800x600 leaves room for the 320x180 window.
    const std::string command = std::string("xvfb-run -a -s \"-screen 0 800x600x24\" \"") +
                                QXCAM_VIEWER_EXE + "\" bench " + PrivateSample("xvfb") +
                                "--max-frames 12 --size 320x180 --stats-json \"" + json + "\" >\"" +
                                Out("xvfb.stdout") + "\" 2>\"" + Out("xvfb.stderr") + "\"";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so WIFEXITED has to hold before
    // WEXITSTATUS means anything; a viewer killed by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(Out("xvfb.stderr"));
    const nlohmann::json p = nlohmann::json::parse(ReadAll(json))["runs"][0]["provenance"];
    EXPECT_EQ(p["frame"]["width"], 320);
    EXPECT_EQ(p["frame"]["height"], 180);
    EXPECT_EQ(p["frame"]["samples"], 4);
    EXPECT_EQ(p["timing"]["model"], "swap-to-swap");
    EXPECT_EQ(p["renderer"]["platform"], "glx-window");
    // The interval bench asks for, where the window system can set it; where
    // it cannot (Xvfb's GLX has no swap control), no made-up figure, and a
    // line on stderr that says so.
    if (p["frame"]["swap_control"].get<bool>()) {
        EXPECT_EQ(p["frame"]["swap_interval"], 0);
    } else {
        EXPECT_TRUE(p["frame"]["swap_interval"].is_null());
        EXPECT_NE(ReadAll(Out("xvfb.stderr")).find("no swap control"), std::string::npos);
    }
}
