#include "analysis/run_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include <fmt/format.h>

#include "analysis_fixtures.h"
#include "tool_error.h"

namespace {

std::string StatsJson(const std::string& csv, const std::string& pathFile, const std::string& hash,
                      double speed = 100.0)
{
    return R"({"schema": 1, "program": "qxcam-viewer", "version": "1.0.0", "runs": [{"run": 1,
        "frames_csv": ")" +
           csv + R"(", "provenance": {"path": {"name": "square", "file": ")" + pathFile +
           R"(", "hash": ")" + hash + R"(", "knots": 5}, "speed": )" + std::to_string(speed) +
           R"(, "renderer": {"renderer": "llvmpipe", "version": "4.5"}, "build": {"type": "Release",)"
           R"( "commit": "0123abc-dirty"}, "started": "2026-01-02T03:04:05Z", "machine": {"cpu":)"
           R"( "Some CPU", "os": "Linux 6.1 x86_64", "lp_num_threads": null}}}]})";
}

// Three frames of 10, 20 and 30 ms without distance or loop columns, so their place has to be
// derived.
const char* kKernelCsv = "frame,time,frame_ms,vertices,faces,draw_calls\n"
                         "1,0.01,10,1,1,1\n2,0.03,20,1,1,1\n3,0.06,30,1,1,1\n";

// The runs the arguments name with their frames read, placed on `path`
// when it is known; `unplaced` gets the runs left without distances.
std::vector<RunData> ReadRuns(const std::vector<std::string>& arguments, const RunOptions& options,
                              ProvenanceFinder& finder, const FlightPath& path = FlightPath{},
                              std::size_t* unplaced = nullptr)
{
    std::vector<RunData> runs = ListRuns(arguments, finder);
    std::vector<RunData*> all;
    for (RunData& run : runs)
        all.push_back(&run);
    const std::size_t left = ReadFrames(all, path, options).size();
    if (unplaced)
        *unplaced = left;
    return runs;
}

std::vector<int> Bins(const Placement& p)
{
    return std::vector<int>(p.bin.begin(), p.bin.end());
}

TEST(RunData, DistancesDerivedFromTheFrameTimes)
{
    TempFolder folder;
    ProvenanceFinder finder;
    RunOptions options;
    options.speed = 10000.0;
    const FlightPath square = SquarePath();
    std::size_t unplaced = 9;
    std::vector<RunData> runs =
        ReadRuns({folder.Write("k.csv", kKernelCsv)}, options, finder, square, &unplaced);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(unplaced, 0u);
    // Each frame stands where the frames before it took the camera: at 0,
    // 100 and 300, so in segments 0, 1 (a knot starts it) and 3.
    EXPECT_EQ(Bins(runs[0].place), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(runs[0].place.along, (std::vector<float>{0.0f, 100.0f, 300.0f}));
    EXPECT_TRUE(runs[0].derivedDistance);
    EXPECT_EQ(runs[0].derivedSpeed, 10000.0);
    // Without a speed they stay unplaced; a distance column is kept as it is.
    std::vector<RunData> again =
        ReadRuns({folder.Path("k.csv")}, RunOptions{}, finder, square, &unplaced);
    EXPECT_EQ(unplaced, 1u);
    EXPECT_TRUE(again[0].place.bin.empty());
    std::vector<RunData> placed = ReadRuns(
        {folder.Write("d.csv", "frame_ms,distance\n10,5\n10,107\n")}, options, finder, square);
    EXPECT_EQ(Bins(placed[0].place), (std::vector<int>{0, 1}));
    EXPECT_TRUE(placed[0].distanceColumn);
    EXPECT_FALSE(placed[0].derivedDistance);
    EXPECT_EQ(placed[0].columns.frameMs, (std::vector<double>{10.0, 10.0}));
}

TEST(RunData, FramesPlacedAsTheyAreReadAsInMemory)
{
    // The same rule for a run read from its file and one built in memory,
    // and the analysis takes the places over.
    TempFolder folder;
    ProvenanceFinder finder;
    const FlightPath path = SquarePath();
    std::string csv = "frame_ms,distance,loop\n";
    RunData built;
    for (int i = 0; i < 3000; ++i) {
        const double d = i * 0.75;
        const int loop = static_cast<int>(d / 400.0);
        csv += fmt::format("{},{},{}\n", 1 + i % 7, d, loop);
        built.columns.frameMs.push_back(1 + i % 7);
        built.columns.distance.push_back(d);
        built.columns.loop.push_back(loop);
    }
    std::vector<RunData> runs = ReadRuns({folder.Write("r.csv", csv)}, RunOptions{}, finder, path);
    const Placement p = PlaceFrames(built, path.bins);
    EXPECT_EQ(runs[0].columns.frameMs, built.columns.frameMs);
    EXPECT_EQ(runs[0].place.loop, p.loop);
    EXPECT_EQ(runs[0].place.bin, p.bin);
    EXPECT_EQ(runs[0].place.along, p.along);
    const AnalysedRun a = AnalyseRun(runs[0], path, ParseWarmup("none"));
    EXPECT_EQ(a.place.bin, p.bin);
    EXPECT_TRUE(runs[0].place.bin.empty()) << "taken over, not copied";
}

TEST(RunData, ALoopColumnAtOddsWithTheDistanceIsCountedAndWarnedOf)
{
    // Loop 0 on every row over three loops of distance: the frames of loops
    // 1 and 2 are placed by their distance, and the warning counts them. A
    // frame right at its loop's end, or a rounding step past it, agrees.
    TempFolder folder;
    ProvenanceFinder finder;
    const FlightPath path = SquarePath();
    std::string csv = "frame_ms,distance,loop\n400,400,0\n400,400.001,0\n";
    for (int i = 0; i < 12; ++i)
        csv += fmt::format("1,{},0\n", i * 100 + 50);
    RunOptions options;
    options.pathFile = "square"; // no warning about the provenance
    std::vector<RunData> runs = ReadRuns({folder.Write("r.csv", csv)}, options, finder, path);
    EXPECT_EQ(runs[0].loopMismatches, 8u);
    EXPECT_EQ(runs[0].place.loop,
              (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(Bins(runs[0].place), (std::vector<int>{3, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));
    const std::vector<const RunData*> all = {&runs[0]};
    const std::vector<std::string> warnings = ProvenanceWarnings(all, options);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("disagrees with the distance on 8 frames of 14 frames"),
              std::string::npos)
        << warnings[0];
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

TEST(RunData, EachFrameLiesInTheBinTheRuleGivesWhereverTheFrameBeforeLay)
{
    // Frames hop back and forth, land right on knots and a rounding step
    // either side of them, on a loop with a segment of no length and on
    // distance bins: the bin the frame before lay in, tried first, never
    // changes where a frame lies.
    FlightPath path = SquarePath();
    path.knots.insert(path.knots.begin() + 2, path.knots[2]);
    for (const PathBins& bins :
         {SegmentBins(path.knots, "square"), DistanceBins(path.knots, 7.3, "square")}) {
        RunData run;
        std::mt19937_64 random(11);
        for (int i = 0; i < 4000; ++i) {
            const double knot = bins.bins[random() % bins.bins.size()].from +
                                400.0 * static_cast<double>(random() % 3);
            const double d = random() % 3 == 0   ? knot
                             : random() % 2 == 0 ? std::nextafter(knot, random() % 2 ? 0.0 : 1e9)
                                                 : static_cast<double>(random() % 1200000) / 1000.0;
            run.columns.frameMs.push_back(1.0);
            run.columns.distance.push_back(d);
        }
        const Placement p = PlaceFrames(run, bins);
        for (std::size_t i = 0; i < p.bin.size(); ++i) {
            const double inLoop =
                std::clamp(run.columns.distance[i] - p.loop[i] * 400.0, 0.0, 400.0);
            ASSERT_EQ(p.bin[i], BinAt(bins, inLoop)) << i << ": " << run.columns.distance[i];
        }
    }
}

TEST(RunData, PathFromTheStatsJsonOrFromPath)
{
    TempFolder folder;
    const std::string bytes = SquarePathFileBytes();
    const std::string pathFile = folder.Write("square.quorFlyCam", bytes);
    const std::string hash = IdentityOf(bytes);
    folder.Write("a.csv", kKernelCsv);
    folder.Write("a.json", StatsJson("a.csv", "square.quorFlyCam", hash, 50.0));
    folder.Write("noise.json", "{ not json");
    folder.Write("other.json", R"({"schema": 2, "runs": [{"frames_csv": "a.csv"}]})");
    ProvenanceFinder finder;
    std::vector<RunData> runs = ListRuns({folder.Path("")}, finder);
    ASSERT_EQ(runs.size(), 1u);
    const Provenance& p = runs[0].provenance;
    EXPECT_TRUE(p.known);
    EXPECT_EQ(p.pathHash, hash);
    EXPECT_EQ(p.speed, 50.0);
    EXPECT_EQ(p.renderer, "llvmpipe, 4.5");
    EXPECT_EQ(p.commit, "0123abc-dirty");
    EXPECT_EQ(p.started, "2026-01-02T03:04:05Z");
    EXPECT_EQ(p.machine, "Some CPU, Linux 6.1 x86_64");
    const FlightPath path = ResolvePath({&runs[0]}, RunOptions{});
    ASSERT_TRUE(path.known);
    EXPECT_EQ(path.name, "square");
    EXPECT_DOUBLE_EQ(path.bins.loopLength, 400.0);
    // The stats JSON's speed places the kernel's frames: at 0, 0.5 and 1.5.
    ReadFrames({&runs[0]}, path, RunOptions{});
    EXPECT_EQ(runs[0].place.along, (std::vector<float>{0.0f, 0.5f, 1.5f}));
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
    const std::string other = folder.Write("other.quorFlyCam", bytes + "x");
    folder.Write("a/a.csv", kKernelCsv);
    folder.Write("a/a.json", StatsJson("a.csv", "../square.quorFlyCam", IdentityOf(bytes)));
    folder.Write("b/b.csv", kKernelCsv);
    folder.Write("b/b.json", StatsJson("b.csv", "../other.quorFlyCam", IdentityOf(bytes + "x")));
    folder.Write("c/c.csv", kKernelCsv);
    folder.Write("c/c.json",
                 StatsJson("c.csv", "../square.quorFlyCam", "fnv1a64:0000000000000000"));
    ProvenanceFinder finder;
    std::vector<RunData> a = ListRuns({folder.Path("a")}, finder);
    std::vector<RunData> b = ListRuns({folder.Path("b")}, finder);
    std::vector<RunData> c = ListRuns({folder.Path("c")}, finder);
    try {
        ResolvePath({&a[0], &b[0]}, RunOptions{});
        ADD_FAILURE() << "accepted";
    } catch (const ToolError& e) {
        EXPECT_NE(std::string(e.what()).find("another path"), std::string::npos) << e.what();
    }
    RunOptions otherPath;
    otherPath.pathFile = other;
    EXPECT_THROW(ResolvePath({&a[0]}, otherPath), ToolError);
    // The path file changed since the run: its hash no longer matches.
    try {
        ResolvePath({&c[0]}, RunOptions{});
        ADD_FAILURE() << "accepted";
    } catch (const ToolError& e) {
        EXPECT_NE(std::string(e.what()).find("changed"), std::string::npos) << e.what();
    }
    // Without any stats JSON the path is unknown until --path names it.
    std::vector<RunData> bare = ListRuns({folder.Write("bare.csv", kKernelCsv)}, finder);
    EXPECT_FALSE(ResolvePath({&bare[0]}, RunOptions{}).known);
    EXPECT_EQ(ProvenanceWarnings({&bare[0]}, RunOptions{}).size(), 1u);
    EXPECT_TRUE(ProvenanceWarnings({&bare[0]}, otherPath).empty());
}

TEST(RunData, MissingAndEmptyInput)
{
    TempFolder folder;
    ProvenanceFinder finder;
    EXPECT_THROW(ReadRuns({folder.Path("gone.csv")}, RunOptions{}, finder), ToolError);
    EXPECT_THROW(ReadRuns({folder.Write("empty.csv", "")}, RunOptions{}, finder), ToolError);
    folder.Write("f/readme.txt", "no runs here");
    EXPECT_THROW(ListRuns({folder.Path("f")}, finder), ToolError);
}

TEST(RunData, AFolderListsItsRunsInNaturalOrder)
{
    TempFolder folder;
    for (const char* name : {"run-12.csv", "run-2.csv", "run-1.csv", "base.csv", "run-02.csv"})
        folder.Write(std::string("runs/") + name, kKernelCsv);
    ProvenanceFinder finder;
    std::vector<std::string> names;
    for (const RunData& run : ListRuns({folder.Path("runs")}, finder))
        names.push_back(std::filesystem::path(run.shown).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"base.csv", "run-1.csv", "run-2.csv", "run-02.csv",
                                               "run-12.csv"}));
}

TEST(RunData, OnlyWhatCanBeAStatsJsonIsRead)
{
    // A large JSON beside the runs is passed over for its size, and one
    // whose head does not start a stats JSON for its head (late.json would
    // come first by name); the stats JSON that names the run still counts.
    TempFolder folder;
    const std::string bytes = SquarePathFileBytes();
    folder.Write("square.quorFlyCam", bytes);
    folder.Write("a.csv", kKernelCsv);
    folder.Write("b.csv", kKernelCsv);
    const std::string stats = StatsJson("a.csv", "square.quorFlyCam", IdentityOf(bytes));
    folder.Write("z.json", stats);
    // Padded to `size` bytes, naming `csv`.
    const auto padded = [&](const char* csv, std::size_t size) {
        std::string json = stats;
        json.replace(json.find("a.csv"), 5, csv);
        const std::string pad = ", \"pad\": \"";
        json.insert(json.size() - 1,
                    pad + std::string(size - json.size() - pad.size() - 1, 'x') + "\"");
        return json;
    };
    // One byte over the largest size is not read; one of exactly that size is.
    folder.Write("big.json", padded("b.csv", kMaxStatsJsonBytes + 1));
    folder.Write("c.csv", kKernelCsv);
    const std::string largest = padded("c.csv", kMaxStatsJsonBytes);
    ASSERT_EQ(largest.size(), kMaxStatsJsonBytes);
    folder.Write("largest.json", largest);
    const std::string late = "[" + std::string(kStatsJsonHead, ' ') + "]";
    folder.Write("late.json", "{\"pad\": \"" + std::string(kStatsJsonHead, ' ') + "\", " +
                                  stats.substr(stats.find("\"schema\"")));
    folder.Write("list.json", late);
    ProvenanceFinder finder;
    const std::vector<RunData> runs = ListRuns({folder.Path("")}, finder);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[0].provenance.known);
    EXPECT_EQ(runs[0].provenance.statsJson, folder.Path("z.json"));
    EXPECT_FALSE(runs[1].provenance.known) << "big.json is too large to be read";
    EXPECT_EQ(runs[2].provenance.statsJson, folder.Path("largest.json"));
    EXPECT_TRUE(MayBeStatsJson(stats));
    EXPECT_FALSE(MayBeStatsJson(late));
    EXPECT_FALSE(MayBeStatsJson(std::string(kStatsJsonHead, ' ') + stats));
}

TEST(RunData, StatsJsonTextIsCleanedAndBounded)
{
    // Whatever a stats JSON holds, its text comes out as one short line.
    const std::string text =
        R"({"schema": 1, "program": "p\nq", "runs": [{"frames_csv": "r.csv", "provenance": {)"
        R"("renderer": {"renderer": ")" +
        std::string(1000, 'r') +
        R"(", "version": [1, 2]}, "speed": -5, "started": "\u0001x",)"
        R"("machine": {"cpu": "\u00ff\n"}}}, {"frames_csv": "r.csv"}, {"frames_csv": 5}, 7]})";
    const std::map<std::string, Provenance> runs = StatsJsonRuns(text, "/runs/stats.json");
    ASSERT_EQ(runs.size(), 1u);
    const Provenance& p = runs.at("r.csv");
    EXPECT_EQ(p.program, "p q");
    EXPECT_EQ(p.renderer.size(), kProvenanceTextLimit + 3);
    EXPECT_EQ(p.renderer.substr(p.renderer.size() - 3), "...");
    EXPECT_EQ(p.speed, 0.0);
    EXPECT_EQ(p.started, " x");
    EXPECT_EQ(p.machine, "\xc3\xbf ");
    // A character across the limit is left out whole, not split in two.
    const std::string across = R"({"schema": 1, "runs": [{"frames_csv": "r.csv", "provenance": {)"
                               R"("renderer": {"renderer": ")" +
                               std::string(kProvenanceTextLimit - 1, 'r') + R"(\u017c tail"}}}]})";
    const std::string renderer = StatsJsonRuns(across, "s.json").at("r.csv").renderer;
    EXPECT_EQ(renderer, std::string(kProvenanceTextLimit - 1, 'r') + "...");
    EXPECT_TRUE(
        StatsJsonRuns(R"({"schema": 2, "runs": [{"frames_csv": "r.csv"}]})", "s.json").empty());
    EXPECT_TRUE(StatsJsonRuns("{\"schema\": 1, \"runs\": [", "s.json").empty());
}

} // namespace
