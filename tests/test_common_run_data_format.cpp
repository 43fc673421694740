// The run-data format's names, held equal to the kernel's own copy, and its
// rules: where a distance lies on the path, the order of runs in a folder.
#include "run_data_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qxKernel.h"

namespace {

// Returns the file's bytes as written, since binary mode translates no line endings. A file that
// cannot be opened gives an empty string rather than an error, so it shows up only in the caller's
// comparisons.
std::string ReadAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RunDataFormat, TheKernelWritesTheFormatsNames)
{
    // One timed frame between start and stop is enough here: the checks below look at column names
    // and keys, not at measured values.
    zekKernel_StartFPSMonitor();
    ASSERT_EQ(zekKernel_FrameDoneTimed(0.02, 1, 2, 3), 1);
    zekKernel_StopFPSMonitor(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const std::string csv = testing::TempDir() + "run_data_format_frames.csv";
    const std::string json = testing::TempDir() + "run_data_format_summary.json";
    ASSERT_EQ(zekKernel_WriteFramesCsv(csv.c_str()), 1);
    ASSERT_EQ(zekKernel_WriteRunSummaryJson(json.c_str()), 1);
    const std::string frames = ReadAll(csv);
    const std::string summary = ReadAll(json);
    // Both texts are in memory by now, so the files can go before the checks, and a failed check
    // leaves neither behind.
    std::remove(csv.c_str());
    std::remove(json.c_str());

    const std::string header = FramesCsvHeader(kKernelFramesColumns);
    // Only the start of the file is compared, so the frame rows after the header are free to vary.
    EXPECT_EQ(frames.substr(0, header.size()), header);
    // The summary's keys in order: "schema" with the format's number, then
    // the summary's.
    std::vector<std::string> keys;
    // Steps from one opening quote to the next by skipping the closing quote between them. Each
    // quoted string counts as a key, so this works only while the summary holds no string values.
    for (std::size_t at = summary.find('"'); at != std::string::npos;
         at = summary.find('"', summary.find('"', at + 1) + 1))
        keys.push_back(summary.substr(at + 1, summary.find('"', at + 1) - at - 1));
    std::vector<std::string> expected = {kKeySchema};
    expected.insert(expected.end(), kSummaryKeys.begin(), kSummaryKeys.end());
    EXPECT_EQ(keys, expected);
    // The comma ends the number: without it, a schema of 1 would also match 12.
    EXPECT_NE(summary.find("\"schema\": " + std::to_string(kRunDataSchema) + ","),
              std::string::npos);
    // The viewer's columns are the kernel's and more.
    EXPECT_TRUE(std::equal(kKernelFramesColumns.begin(), kKernelFramesColumns.end(),
                           kViewerFramesColumns.begin()));
}

TEST(RunDataFormat, ADistanceOnAKnotIsInTheSegmentThatStartsThere)
{
    // Knots at 0, 10, 10 (a segment of no length), 25 and the loop's end 40.
    const std::vector<double> knots = {0.0, 10.0, 10.0, 25.0, 40.0};
    // Outside 0 to 40 the two lookups part ways. The loop lookup clamps: -1 gives segment 0, and
    // 65 the last one, 3. The run lookup wraps: 65 - 40 = 25 starts segment 3, and -1 + 40 = 39
    // lies in it. Infinity can be clamped but not wrapped, and NaN has no place in either.
    struct Case {
        double distance;
        int inLoop; // SegmentAtLoopDistance
        int inRun;  // SegmentAtRunDistance
    } cases[] = {
        {0.0, 0, 0},
        {9.999999, 0, 0},
        {10.0, 2, 2}, // the empty segment 1 holds nothing
        {24.9, 2, 2},
        {25.0, 3, 3},
        {39.99, 3, 3},
        {40.0, 3, 0}, // the loop's end; a run goes round to knot 0
        {65.0, 3, 3},
        {-1.0, 0, 3}, // before knot 0; a run counts back from the end
        {std::nan(""), -1, -1},
        {INFINITY, 3, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentAtLoopDistance(knots, c.distance), c.inLoop) << c.distance;
        EXPECT_EQ(SegmentAtRunDistance(knots, c.distance), c.inRun) << c.distance;
    }
    EXPECT_EQ(SegmentAtLoopDistance({}, 1.0), -1);
    // A single knot bounds no segment, so even its own distance gives -1.
    EXPECT_EQ(SegmentAtLoopDistance({0.0}, 0.0), -1);
    EXPECT_EQ(SegmentAtRunDistance({0.0, 0.0}, 0.0), -1) << "a loop of no length";
    // Clamping needs no length to divide by, so two knots in one place still give their segment 0.
    EXPECT_EQ(SegmentAtLoopDistance({0.0, 0.0}, 0.0), 0);
}

TEST(RunDataFormat, RunsInNaturalOrder)
{
    // Digit runs compare by value, so 2 comes before 12; on equal values the one with fewer
    // leading zeros goes first. The two long numbers exceed any 64-bit integer, so they cannot be
    // compared by converting them to one.
    std::vector<std::string> names = {"run-12.csv",
                                      "run-2.csv",
                                      "run-1.csv",
                                      "run-02.csv",
                                      "run-1a.csv",
                                      "run.csv",
                                      "Run-3.csv",
                                      "run-010.csv",
                                      "a9",
                                      "a10",
                                      "a",
                                      "",
                                      "99999999999999999999999",
                                      "100000000000000000000000"};
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "", "99999999999999999999999", "100000000000000000000000", "Run-3.csv",
                         "a", "a9", "a10", "run-1.csv", "run-1a.csv", "run-2.csv", "run-02.csv",
                         "run-010.csv", "run-12.csv", "run.csv"}));
    // std::sort requires an ordering in which no name precedes itself and no two names precede
    // each other.
    for (const std::string& a : names) {
        EXPECT_FALSE(NaturalLess(a, a)) << a;
        for (const std::string& b : names)
            EXPECT_FALSE(NaturalLess(a, b) && NaturalLess(b, a)) << a << " " << b;
    }
}

TEST(RunDataFormat, TheCamerasDistanceIsTakenInDoublePrecision)
{
    EXPECT_EQ(CameraRunDistance(25.0f, 400.0f), 100.0);
    // Progress above 100 percent is not wrapped: 2.5 loops of 400 are 1000.
    EXPECT_EQ(CameraRunDistance(250.0f, 400.0f), 1000.0);
    const float progress = 33.3f;
    // 33.3 has no exact float form, so rounding shows here, unlike in the two cases above. The
    // comparison is exact, so the expected value must also divide before it multiplies.
    EXPECT_EQ(CameraRunDistance(progress, 3.0f), static_cast<double>(progress) / 100.0 * 3.0);
}

} // namespace
