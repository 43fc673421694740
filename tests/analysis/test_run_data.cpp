/*
 * Covers a run from its CSV to its place on the flight path. Reading a run looks for a stats JSON
 * that names its CSV and takes path, speed and renderer from it. Frames without distances get them
 * from frame times and speed, and distances are then turned into loop and bin. Resolving the path
 * must refuse runs that were not flown on the same file, which is judged by content hash and not
 * by name.
 */
#include "analysis/run_data.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis_fixtures.h"
#include "tool_error.h"

namespace {

// Writes a stats JSON with a single run. The path file is given relative to the JSON's own folder,
// as the "../" in the tests below shows.
std::string StatsJson(const std::string& csv, const std::string& pathFile, const std::string& hash,
                      double speed = 100.0)
{
    return R"({"schema": 1, "program": "qxcam-viewer", "version": "1.0.0", "runs": [{"run": 1,
        "frames_csv": ")" +
           csv + R"(", "provenance": {"path": {"name": "square", "file": ")" + pathFile +
           R"(", "hash": ")" + hash + R"(", "knots": 5}, "speed": )" + std::to_string(speed) +
           R"(, "renderer": {"renderer": "llvmpipe", "version": "4.5"}}}]})";
}

// Three frames of 10, 20 and 30 ms without distance or loop columns, so their place has to be
// derived.
const char* kKernelCsv = "frame,time,frame_ms,vertices,faces,draw_calls\n"
                         "1,0.01,10,1,1,1\n2,0.03,20,1,1,1\n3,0.06,30,1,1,1\n";

TEST(RunData, DistancesDerivedFromTheFrameTimes)
{
    TempFolder folder;
    ProvenanceFinder finder;
    RunOptions options;
    options.speed = 100.0;
    std::vector<RunData> runs = ReadRuns({folder.Write("k.csv", kKernelCsv)}, options, finder);
    ASSERT_EQ(runs.size(), 1u);
    // The returned list names the runs that could not be placed, so empty means that all were.
    EXPECT_TRUE(DeriveDistances({&runs[0]}, options).empty());
    // Each frame stands where the frames before it took the camera.
    EXPECT_EQ(runs[0].columns.distance, (std::vector<double>{0.0, 1.0, 3.0}));
    EXPECT_TRUE(runs[0].derivedDistance);
    // Without a speed they stay unplaced; a distance column is kept as it is.
    std::vector<RunData> again = ReadRuns({folder.Path("k.csv")}, RunOptions{}, finder);
    // No speed is known from the options or from a stats JSON, so the run is reported.
    EXPECT_EQ(DeriveDistances({&again[0]}, RunOptions{}).size(), 1u);
    std::vector<RunData> placed =
        ReadRuns({folder.Write("d.csv", "frame_ms,distance\n10,5\n10,7\n")}, options, finder);
    DeriveDistances({&placed[0]}, options);
    EXPECT_EQ(placed[0].columns.distance, (std::vector<double>{5.0, 7.0}));
    EXPECT_FALSE(placed[0].derivedDistance);
}

TEST(RunData, FramesPlacedOnTheLoop)
{
    const FlightPath path = SquarePath();
    RunData run;
    run.columns.frameMs = {1, 1, 1, 1, 1};
    run.columns.distance = {0.0, 150.0, 400.0, 950.0, std::nan("")};
    Placement p = PlaceFrames(run, path.bins);
    // The loop is 400 long: 400 starts loop 1, 950 is 150 into loop 2, and a frame without a
    // distance gets -1 for both loop and bin.
    EXPECT_EQ(p.loop, (std::vector<int>{0, 0, 1, 2, -1}));
    EXPECT_EQ(p.bin, (std::vector<int>{0, 1, 0, 1, -1}));
    EXPECT_DOUBLE_EQ(p.along[3], 150.0);
    // The loop column wins: the camera had not finished loop 0 at 400.
    run.columns.loop = {0, 0, 0, 2, -1};
    p = PlaceFrames(run, path.bins);
    EXPECT_EQ(p.loop[2], 0);
    // Measured from the start of loop 0, 400 is the very end of the path and is held in the last
    // bin instead of wrapping to bin 0.
    EXPECT_EQ(p.bin[2], 3);
    // The loop column has to go first, because otherwise it would decide the loop and the distance
    // would not be divided into loops.
    run.columns.loop.clear();
    // 1e15 / 400 is 2.5e12 loops, more than the int that holds a loop number can take.
    run.columns.distance[0] = 1e15;
    EXPECT_THROW(PlaceFrames(run, path.bins), ToolError);
}

TEST(RunData, PathFromTheStatsJsonOrFromPath)
{
    TempFolder folder;
    const std::string bytes = SquarePathFileBytes();
    const std::string pathFile = folder.Write("square.quorFlyCam", bytes);
    const std::string hash = IdentityOf(bytes);
    folder.Write("a.csv", kKernelCsv);
    folder.Write("a.json", StatsJson("a.csv", "square.quorFlyCam", hash, 50.0));
    // A file that is not JSON and one with another schema number lie beside the good one. Neither
    // may stop the read or supply the provenance, even though other.json names the same CSV.
    folder.Write("noise.json", "{ not json");
    folder.Write("other.json", R"({"schema": 2, "runs": [{"frames_csv": "a.csv"}]})");
    ProvenanceFinder finder;
    std::vector<RunData> runs = ReadRuns({folder.Path("")}, RunOptions{}, finder);
    ASSERT_EQ(runs.size(), 1u);
    const Provenance& p = runs[0].provenance;
    EXPECT_TRUE(p.known);
    EXPECT_EQ(p.pathHash, hash);
    EXPECT_EQ(p.speed, 50.0);
    EXPECT_EQ(p.renderer, "llvmpipe, 4.5");
    const FlightPath path = ResolvePath({&runs[0]}, RunOptions{});
    ASSERT_TRUE(path.known);
    EXPECT_EQ(path.name, "square");
    EXPECT_DOUBLE_EQ(path.bins.loopLength, 400.0);
    // The stats JSON's speed places the kernel's frames.
    DeriveDistances({&runs[0]}, RunOptions{});
    // At 50 units a second, 10 ms is 0.5 and 30 ms is 1.5. The options carry no speed, so it can
    // only have come from the JSON.
    EXPECT_EQ(runs[0].columns.distance, (std::vector<double>{0.0, 0.5, 1.5}));
    // --path gives the same file: accepted.
    RunOptions withPath;
    withPath.pathFile = pathFile;
    EXPECT_TRUE(ResolvePath({&runs[0]}, withPath).known);
}

TEST(RunData, RefusesRunsOfDifferentPaths)
{
    TempFolder folder;
    const std::string bytes = SquarePathFileBytes();
    folder.Write("square.quorFlyCam", bytes);
    // One more byte gives the file a different identity, which is enough to make it another path.
    const std::string other = folder.Write("other.quorFlyCam", bytes + "x");
    folder.Write("a/a.csv", kKernelCsv);
    folder.Write("a/a.json", StatsJson("a.csv", "../square.quorFlyCam", IdentityOf(bytes)));
    folder.Write("b/b.csv", kKernelCsv);
    folder.Write("b/b.json", StatsJson("b.csv", "../other.quorFlyCam", IdentityOf(bytes + "x")));
    folder.Write("c/c.csv", kKernelCsv);
    folder.Write("c/c.json",
                 StatsJson("c.csv", "../square.quorFlyCam", "fnv1a64:0000000000000000"));
    ProvenanceFinder finder;
    std::vector<RunData> a = ReadRuns({folder.Path("a")}, RunOptions{}, finder);
    std::vector<RunData> b = ReadRuns({folder.Path("b")}, RunOptions{}, finder);
    std::vector<RunData> c = ReadRuns({folder.Path("c")}, RunOptions{}, finder);
    // The message is checked as well as the type, since two paths and a changed file are both a
    // ToolError but call for different action by the user.
    try {
        ResolvePath({&a[0], &b[0]}, RunOptions{});
        ADD_FAILURE() << "accepted";
    } catch (const ToolError& e) {
        EXPECT_NE(std::string(e.what()).find("another path"), std::string::npos) << e.what();
    }
    RunOptions otherPath;
    otherPath.pathFile = other;
    // The path file given by option does not override the hash recorded with the run: a mismatch
    // is refused.
    EXPECT_THROW(ResolvePath({&a[0]}, otherPath), ToolError);
    // The path file changed since the run: its hash no longer matches.
    try {
        ResolvePath({&c[0]}, RunOptions{});
        ADD_FAILURE() << "accepted";
    } catch (const ToolError& e) {
        EXPECT_NE(std::string(e.what()).find("changed"), std::string::npos) << e.what();
    }
    // Without any stats JSON the path is unknown until --path names it.
    std::vector<RunData> bare =
        ReadRuns({folder.Write("bare.csv", kKernelCsv)}, RunOptions{}, finder);
    EXPECT_FALSE(ResolvePath({&bare[0]}, RunOptions{}).known);
    // A run of unknown origin is allowed but warned about, and naming a path file removes the
    // warning.
    EXPECT_EQ(ProvenanceWarnings({&bare[0]}, RunOptions{}).size(), 1u);
    EXPECT_TRUE(ProvenanceWarnings({&bare[0]}, otherPath).empty());
}

TEST(RunData, MissingAndEmptyInput)
{
    TempFolder folder;
    ProvenanceFinder finder;
    EXPECT_THROW(ReadRuns({folder.Path("gone.csv")}, RunOptions{}, finder), ToolError);
    EXPECT_THROW(ReadRuns({folder.Write("empty.csv", "")}, RunOptions{}, finder), ToolError);
    // A folder that holds no CSV is an error, not an empty list of runs.
    folder.Write("f/readme.txt", "no runs here");
    EXPECT_THROW(ReadRuns({folder.Path("f")}, RunOptions{}, finder), ToolError);
}

} // namespace
