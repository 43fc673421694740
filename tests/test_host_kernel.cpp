// The default qxKernel: launch directory, console, and the frame-rate
// monitor with its run summary and files. Statistics are checked through
// zekKernel_FrameDoneTimed, so they do not depend on the machine's speed.
#include "qxKernel.h"

// The camera's own declarations of the host functions, in the same unit: a
// parameter or result type that differs between the two is a compile error.
// (On Windows it declares them without dllimport, which is only a warning.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#include "../src/host/host_api.h"
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_files.h"

namespace fs = std::filesystem;

namespace {

constexpr double kRateTolerance = 1e-6; // frames per second
constexpr double kMsTolerance = 1e-9;   // milliseconds
constexpr float kFloatTolerance = 1e-3f;

struct Stats {
    float values[6];
};

Stats StopMonitor()
{
    Stats s;
    for (float& v : s.values)
        v = -1.0f; // every value must be written
    zekKernel_StopFPSMonitor(&s.values[0], &s.values[1], &s.values[2], &s.values[3], &s.values[4],
                             &s.values[5]);
    return s;
}

// Runs the monitor over frames of the given durations (ms); counts i, 2i, 3i.
void RunTimed(const std::vector<double>& frameMs)
{
    zekKernel_StartFPSMonitor();
    for (size_t i = 0; i < frameMs.size(); ++i) {
        const unsigned long n = static_cast<unsigned long>(i);
        ASSERT_EQ(zekKernel_FrameDoneTimed(frameMs[i] / 1000.0, n, 2 * n, 3 * n), 1);
    }
}

fs::path TempFile(const std::string& name)
{
    return fs::temp_directory_path() / UniqueName("qxcam_", name);
}

class KernelTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Leave no running monitor and no override behind from another test.
        zekKernel_StartFPSMonitor();
        StopMonitor();
        zekKernel_SetLaunchDirectory(nullptr);
        zekConsole_Show();
    }
};

} // namespace

TEST_F(KernelTest, StopWithoutFramesGivesSixZeros)
{
    zekKernel_StartFPSMonitor();
    EXPECT_EQ(zekKernel_IsFPSMonitorRunning(), 1);
    const Stats s = StopMonitor();
    EXPECT_EQ(zekKernel_IsFPSMonitorRunning(), 0);
    for (float v : s.values)
        EXPECT_EQ(v, 0.0f);
    zekRunSummary summary;
    EXPECT_EQ(zekKernel_GetRunSummary(&summary), 0);
    EXPECT_EQ(summary.frameCount, 0ul);
    EXPECT_EQ(summary.averageFps, 0.0);
    EXPECT_EQ(summary.p99FrameMs, 0.0);
}

TEST_F(KernelTest, StopReportsRatesAndAverageCounts)
{
    RunTimed({10.0, 20.0, 40.0}); // counts (0,0,0), (1,2,3), (2,4,6)
    const Stats s = StopMonitor();
    EXPECT_NEAR(s.values[0], 3.0f / 0.07f, kFloatTolerance); // frames / total
    EXPECT_NEAR(s.values[1], 25.0f, kFloatTolerance);        // 1 / 40 ms
    EXPECT_NEAR(s.values[2], 100.0f, kFloatTolerance);       // 1 / 10 ms
    EXPECT_NEAR(s.values[3], 1.0f, kFloatTolerance);
    EXPECT_NEAR(s.values[4], 2.0f, kFloatTolerance);
    EXPECT_NEAR(s.values[5], 3.0f, kFloatTolerance);
}

TEST_F(KernelTest, NullStatisticPointersAreSkipped)
{
    RunTimed({10.0});
    float average = -1.0f;
    zekKernel_StopFPSMonitor(&average, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR(average, 100.0f, kFloatTolerance);
}

TEST_F(KernelTest, RefusedFramesAreNotRecorded)
{
    // Not running: nothing is recorded.
    EXPECT_EQ(zekKernel_FrameDone(1, 1, 1), 0);
    EXPECT_EQ(zekKernel_FrameDoneTimed(0.01, 1, 1, 1), 0);
    EXPECT_EQ(zekKernel_GetFrameCount(), 0ul);

    zekKernel_StartFPSMonitor();
    const double refused[] = {0.0, -0.01, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
    for (double seconds : refused)
        EXPECT_EQ(zekKernel_FrameDoneTimed(seconds, 1, 1, 1), 0) << seconds;
    EXPECT_EQ(zekKernel_GetFrameCount(), 0ul);
    const Stats s = StopMonitor();
    for (float v : s.values)
        EXPECT_EQ(v, 0.0f);
}

TEST_F(KernelTest, FramesStayAfterStopUntilNextStart)
{
    RunTimed({10.0, 30.0});
    const Stats first = StopMonitor();
    EXPECT_EQ(zekKernel_FrameDoneTimed(0.5, 9, 9, 9), 0); // stopped: ignored

    ASSERT_EQ(zekKernel_GetFrameCount(), 2ul);
    zekFrameRecord frame;
    ASSERT_EQ(zekKernel_GetFrame(1, &frame), 1);
    EXPECT_NEAR(frame.time, 0.040, 1e-12); // end of the frame since the start
    EXPECT_NEAR(frame.frameMs, 30.0, kMsTolerance);
    EXPECT_EQ(frame.vertices, 1ul);
    EXPECT_EQ(frame.faces, 2ul);
    EXPECT_EQ(frame.dpCalls, 3ul);

    zekFrameRecord untouched;
    std::memset(&untouched, 0x5a, sizeof untouched);
    const zekFrameRecord before = untouched;
    EXPECT_EQ(zekKernel_GetFrame(2, &untouched), 0);
    EXPECT_EQ(std::memcmp(&untouched, &before, sizeof before), 0);
    EXPECT_EQ(zekKernel_GetFrame(0, nullptr), 0);

    const Stats again = StopMonitor(); // a second Stop repeats the run's values
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(again.values[i], first.values[i]);

    zekKernel_StartFPSMonitor();
    EXPECT_EQ(zekKernel_GetFrameCount(), 0ul);
}

struct SummaryCase {
    const char* name;
    std::vector<double> frameMs;
    double medianFps;
    double low1Fps;
    double low01Fps;
    double p99Ms;
};

// 990 frames of 10 ms and 10 of 50 ms.
std::vector<double> MostlyFast()
{
    std::vector<double> ms(990, 10.0);
    ms.insert(ms.end(), 10, 50.0);
    return ms;
}

// 148 frames of 10 ms, one of 30 ms, one of 50 ms: 1% of 150 is 1.5 frames.
std::vector<double> TwoSlow()
{
    std::vector<double> ms(148, 10.0);
    ms.insert(ms.begin() + 40, 50.0);
    ms.insert(ms.begin() + 90, 30.0);
    return ms;
}

// 200 frames of 1, 2, ..., 200 ms, in shuffled order.
std::vector<double> Ramp()
{
    std::vector<double> ms;
    for (int i = 0; i < 200; ++i)
        ms.push_back(static_cast<double>((i * 37) % 200 + 1));
    return ms;
}

TEST_F(KernelTest, RunSummaryPercentiles)
{
    const SummaryCase cases[] = {
        // One frame: it is its own median, slowest 1% and 0.1%.
        {"single", {20.0}, 50.0, 50.0, 50.0, 20.0},
        // Odd and even counts: the even median is the mean of the middle two.
        {"odd", {10.0, 40.0, 20.0}, 50.0, 25.0, 25.0, 40.0},
        {"even", {10.0, 20.0, 30.0, 40.0}, 40.0, 25.0, 25.0, 40.0},
        // 1%: the 10 slowest (all 50 ms); 0.1%: the single slowest.
        {"mostly fast", MostlyFast(), 100.0, 20.0, 20.0, 10.0},
        // Fractions round down: the 1% low is the single slowest frame; the
        // p99 rank ceil(148.5) = 149 falls on the 30 ms frame.
        {"two slow", TwoSlow(), 100.0, 20.0, 20.0, 30.0},
        // 1% of 200 is the 2 slowest (200 and 199 ms); p99 is rank 198.
        {"ramp", Ramp(), 1000.0 / 100.5, 2000.0 / 399.0, 5.0, 198.0},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunTimed(c.frameMs);
        zekRunSummary s;
        ASSERT_EQ(zekKernel_GetRunSummary(&s), 1); // while running
        StopMonitor();
        zekRunSummary stopped;
        ASSERT_EQ(zekKernel_GetRunSummary(&stopped), 1);
        // A timed run's total is the sum of its frames, running or stopped.
        EXPECT_EQ(stopped.totalTime, s.totalTime);
        EXPECT_EQ(stopped.averageFps, s.averageFps);

        double total = 0.0, slowest = 0.0, fastest = 1e300;
        for (double ms : c.frameMs) {
            total += ms / 1000.0;
            slowest = std::max(slowest, ms);
            fastest = std::min(fastest, ms);
        }
        const double n = static_cast<double>(c.frameMs.size());
        EXPECT_EQ(s.frameCount, c.frameMs.size());
        EXPECT_NEAR(s.totalTime, total, 1e-9);
        EXPECT_NEAR(s.averageFps, n / total, kRateTolerance);
        EXPECT_NEAR(s.minimalFps, 1000.0 / slowest, kRateTolerance);
        EXPECT_NEAR(s.maximalFps, 1000.0 / fastest, kRateTolerance);
        EXPECT_NEAR(s.medianFps, c.medianFps, kRateTolerance);
        EXPECT_NEAR(s.low1PercentFps, c.low1Fps, kRateTolerance);
        EXPECT_NEAR(s.low01PercentFps, c.low01Fps, kRateTolerance);
        EXPECT_NEAR(s.p99FrameMs, c.p99Ms, kMsTolerance);
        EXPECT_NEAR(s.averageVertices, (n - 1.0) / 2.0, 1e-9);
        EXPECT_NEAR(s.averageFaces, n - 1.0, 1e-9);
        EXPECT_NEAR(s.averageDpCalls, 3.0 * (n - 1.0) / 2.0, 1e-9);
    }
}

TEST_F(KernelTest, RealTimeFramesAreMeasuredFromStart)
{
    const auto pause = std::chrono::milliseconds(5);
    zekKernel_StartFPSMonitor();
    std::this_thread::sleep_for(pause);
    ASSERT_EQ(zekKernel_FrameDone(100, 50, 2), 1);
    std::this_thread::sleep_for(pause);
    ASSERT_EQ(zekKernel_FrameDone(300, 150, 4), 1);
    const Stats s = StopMonitor();

    zekFrameRecord first, second;
    ASSERT_EQ(zekKernel_GetFrame(0, &first), 1);
    ASSERT_EQ(zekKernel_GetFrame(1, &second), 1);
    // A sleep lasts about as long as asked; the sleep and the monitor may
    // read different clocks, so a millisecond of slack.
    EXPECT_GE(first.frameMs, 4.0);
    EXPECT_GE(second.frameMs, 4.0);
    EXPECT_NEAR(second.time * 1000.0, first.frameMs + second.frameMs, 1e-6);

    zekRunSummary summary;
    ASSERT_EQ(zekKernel_GetRunSummary(&summary), 1);
    EXPECT_GE(summary.totalTime, second.time); // real clock, Start to Stop
    EXPECT_GT(s.values[0], 0.0f);
    EXPECT_LE(s.values[1], s.values[2]);
    EXPECT_NEAR(s.values[3], 200.0f, kFloatTolerance);
    EXPECT_NEAR(s.values[4], 100.0f, kFloatTolerance);
    EXPECT_NEAR(s.values[5], 3.0f, kFloatTolerance);
}

TEST_F(KernelTest, JsonSummaryHoldsEveryValueExactly)
{
    // Thirds of a second have no short decimal form: a value written with
    // fewer digits than the double needs reads back different.
    RunTimed({1000.0 / 3.0, 20.0, 40.0, 10.0});
    StopMonitor();
    const fs::path path = TempFile("summary.json");
    ASSERT_EQ(zekKernel_WriteRunSummaryJson(path.string().c_str()), 1);
    const std::string text = ReadWholeFile(path);
    fs::remove(path);

    zekRunSummary s;
    ASSERT_EQ(zekKernel_GetRunSummary(&s), 1);
    const std::pair<const char*, double> expected[] = {
        {"schema", 1.0},
        {"frame_count", 4.0},
        {"total_time", s.totalTime},
        {"average_fps", s.averageFps},
        {"minimal_fps", s.minimalFps},
        {"maximal_fps", s.maximalFps},
        {"median_fps", s.medianFps},
        {"low_1_percent_fps", s.low1PercentFps},
        {"low_0_1_percent_fps", s.low01PercentFps},
        {"p99_frame_ms", s.p99FrameMs},
        {"average_vertices", s.averageVertices},
        {"average_faces", s.averageFaces},
        {"average_draw_calls", s.averageDpCalls},
    };
    // One flat object: the keys above with numbers, separated by commas.
    const std::regex member("\\s*\"([a-z0-9_]+)\": (-?[0-9.eE+-]+)\\s*");
    ASSERT_EQ(text.front(), '{');
    ASSERT_EQ(text[text.find_last_not_of("\n")], '}');
    const std::string body = text.substr(1, text.find_last_not_of("\n") - 1);
    std::vector<std::pair<std::string, std::string>> members;
    std::stringstream parts(body);
    std::string part;
    while (std::getline(parts, part, ',')) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(part, m, member)) << part;
        members.emplace_back(m[1].str(), m[2].str());
    }
    ASSERT_EQ(members.size(), std::size(expected));
    EXPECT_EQ(members[0].second, "1"); // the run-data format's version, an integer
    EXPECT_EQ(members[1].second, "4");
    for (size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i].first, expected[i].first);
        EXPECT_EQ(std::strtod(members[i].second.c_str(), nullptr), expected[i].second)
            << members[i].first << " " << members[i].second;
    }
}

TEST_F(KernelTest, CsvHasOneLinePerFrameWithEveryDigit)
{
    // A long run: the last frames end near 10^6 s, where a fixed number of
    // decimals either drops digits of the time or of a short frame.
    zekKernel_StartFPSMonitor();
    ASSERT_EQ(zekKernel_FrameDoneTimed(1e6 / 3.0, 0, 0, 0), 1);
    ASSERT_EQ(zekKernel_FrameDoneTimed(1e6 / 3.0, 1, 2, 3), 1);
    ASSERT_EQ(zekKernel_FrameDoneTimed(1e-7 / 3.0, 2, 4, 6), 1);
    StopMonitor();
    const fs::path path = TempFile("frames.csv");
    ASSERT_EQ(zekKernel_WriteFramesCsv(path.string().c_str()), 1);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    in.close();
    fs::remove(path);

    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "frame,time,frame_ms,vertices,faces,draw_calls");
    for (unsigned long i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i + 1]);
        zekFrameRecord record;
        ASSERT_EQ(zekKernel_GetFrame(i, &record), 1);
        std::vector<std::string> fields;
        std::stringstream row(lines[i + 1]);
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 6u);
        EXPECT_EQ(fields[0], std::to_string(i + 1)); // frames count from 1
        EXPECT_EQ(std::strtod(fields[1].c_str(), nullptr), record.time);
        EXPECT_EQ(std::strtod(fields[2].c_str(), nullptr), record.frameMs);
        EXPECT_EQ(fields[3], std::to_string(i));
        EXPECT_EQ(fields[4], std::to_string(2 * i));
        EXPECT_EQ(fields[5], std::to_string(3 * i));
    }
    zekFrameRecord last;
    ASSERT_EQ(zekKernel_GetFrame(2, &last), 1);
    EXPECT_GT(last.time, 2e6 / 3.0); // the short frame moved the end on
}

TEST_F(KernelTest, EveryFrameOfALongRunIsKept)
{
    // Far more frames than the monitor stores in one piece of memory; each
    // frame of its own length, so a frame read from the wrong place shows.
    const unsigned long frames = 20000;
    zekKernel_StartFPSMonitor();
    for (unsigned long i = 0; i < frames; ++i)
        ASSERT_EQ(zekKernel_FrameDoneTimed(static_cast<double>(i + 1) * 1e-6, i, 0, 0), 1);
    StopMonitor();
    ASSERT_EQ(zekKernel_GetFrameCount(), frames);
    double end = 0.0;
    for (unsigned long i = 0; i < frames; ++i) {
        zekFrameRecord frame;
        ASSERT_EQ(zekKernel_GetFrame(i, &frame), 1);
        end += static_cast<double>(i + 1) * 1e-6;
        ASSERT_EQ(frame.vertices, i);
        ASSERT_EQ(frame.frameMs, static_cast<double>(i + 1) * 1e-6 * 1000.0) << i;
        ASSERT_EQ(frame.time, end) << i;
    }
    zekRunSummary s;
    ASSERT_EQ(zekKernel_GetRunSummary(&s), 1);
    EXPECT_EQ(s.frameCount, frames);
    EXPECT_NEAR(s.averageVertices, static_cast<double>(frames - 1) / 2.0, 1e-9);

    // The next run starts empty and fills again from the start.
    zekKernel_StartFPSMonitor();
    ASSERT_EQ(zekKernel_FrameDoneTimed(0.5, 7, 0, 0), 1);
    zekFrameRecord first;
    ASSERT_EQ(zekKernel_GetFrame(0, &first), 1);
    EXPECT_EQ(first.vertices, 7ul);
    EXPECT_EQ(zekKernel_GetFrame(1, &first), 0);
}

TEST_F(KernelTest, FilesThatCannotBeWrittenReportFailure)
{
    RunTimed({10.0});
    StopMonitor();
    const std::string missing = (TempFile("no_such_dir") / "out.txt").string();
    EXPECT_EQ(zekKernel_WriteRunSummaryJson(missing.c_str()), 0);
    EXPECT_EQ(zekKernel_WriteFramesCsv(missing.c_str()), 0);
    EXPECT_EQ(zekKernel_WriteRunSummaryJson(nullptr), 0);
    EXPECT_EQ(zekKernel_WriteFramesCsv(nullptr), 0);
}

TEST_F(KernelTest, LaunchDirectoryIsTheExecutablesFolder)
{
    char buffer[300];
    std::memset(buffer, 0x7f, sizeof buffer);
    zekKernel_GetLaunchDirectory(buffer);
    const size_t length = std::strlen(buffer);
    ASSERT_GT(length, 0u);
    ASSERT_LE(length, 255u);
    for (size_t i = length + 1; i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], 0x7f) << "written past the string at " << i;
#if defined(_WIN32)
    EXPECT_EQ(buffer[length - 1], '\\');
    const char* exe = "qxcam_host_tests.exe";
#else
    EXPECT_EQ(buffer[length - 1], '/');
    const char* exe = "qxcam_host_tests";
#endif
    EXPECT_TRUE(fs::is_regular_file(fs::path(std::string(buffer) + exe))) << buffer;
}

#if !defined(_WIN32)
// Run as a copy by the test below, this program only prints its launch
// directory between brackets, before any test starts.
const bool launchProbe = [] {
    if (std::getenv("QXCAM_LAUNCH_PROBE") == nullptr)
        return false;
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    zekKernel_GetLaunchDirectory(buffer);
    std::printf("[%s]\n", buffer);
    std::fflush(stdout);
    std::_Exit(0);
}();
#endif

TEST_F(KernelTest, LaunchDirectoryTooLongIsEmpty)
{
#if defined(_WIN32)
    GTEST_SKIP() << "cmd.exe cannot start a program, nor std::filesystem remove it, in a "
                    "folder longer than MAX_PATH (260 characters)";
#else
    // A copy of this program in a folder of more than 255 characters.
    fs::path deep = TempFile("deep");
    fs::remove_all(deep);
    fs::path folder = deep;
    while (folder.string().size() <= 300)
        folder /= std::string(60, 'd');
    fs::create_directories(folder);
    const fs::path copy = folder / "qxcam_host_tests";
    fs::copy_file("/proc/self/exe", copy);
    fs::permissions(copy, fs::perms::owner_all);

    const std::string command = "QXCAM_LAUNCH_PROBE=1 '" + copy.string() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr)
        out += chunk;
    EXPECT_EQ(pclose(pipe), 0) << out;
    fs::remove_all(deep);
    // Empty, never a cut-off folder.
    EXPECT_EQ(out, "[]\n");
#endif
}

TEST_F(KernelTest, LaunchDirectoryOverride)
{
    char original[256];
    zekKernel_GetLaunchDirectory(original);

    char buffer[256];
    EXPECT_EQ(zekKernel_SetLaunchDirectory("/data/game/"), 1);
    zekKernel_GetLaunchDirectory(buffer);
    EXPECT_STREQ(buffer, "/data/game/");

    const std::string longest(255, 'a');
    EXPECT_EQ(zekKernel_SetLaunchDirectory(longest.c_str()), 1);
    zekKernel_GetLaunchDirectory(buffer);
    EXPECT_EQ(std::string(buffer), longest);

    const std::string tooLong(256, 'b');
    EXPECT_EQ(zekKernel_SetLaunchDirectory(tooLong.c_str()), 0);
    zekKernel_GetLaunchDirectory(buffer);
    EXPECT_EQ(std::string(buffer), longest); // unchanged

    EXPECT_EQ(zekKernel_SetLaunchDirectory(""), 1);
    zekKernel_GetLaunchDirectory(buffer);
    EXPECT_STREQ(buffer, original);
}

TEST_F(KernelTest, ConsolePrintsFormattedAndHideIsRecorded)
{
    EXPECT_EQ(zekConsole_IsHidden(), 0);
    EXPECT_EQ(zekConsole_Hide(), 0);
    EXPECT_EQ(zekConsole_IsHidden(), 1);

    char format[] = "\nAverage FPS     : %.2f";
    char label[] = "\nMonitor deactivated ok:";
    ::testing::internal::CaptureStdout();
    const long first = zekConsole_Print(label);
    const long second = zekConsole_Print(format, 59.5);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Hiding is only recorded: the text still reaches stdout.
    EXPECT_EQ(out, "\nMonitor deactivated ok:\nAverage FPS     : 59.50");
    EXPECT_EQ(first, 24);
    EXPECT_EQ(second, 24);

    zekConsole_Show();
    EXPECT_EQ(zekConsole_IsHidden(), 0);
}

TEST_F(KernelTest, TuneMonitorMarksStartAndStop)
{
    zekTune_StartMonitor();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    zekTune_StopMonitor();
    const double elapsed = zekTune_GetElapsed();
    EXPECT_GE(elapsed, 0.0015); // 2 ms asked; slack for the clocks as above
    zekTune_StopMonitor();      // a stop without a start changes nothing
    EXPECT_EQ(zekTune_GetElapsed(), elapsed);
}
