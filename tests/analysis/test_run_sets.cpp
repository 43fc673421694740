#include "analysis/run_sets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include <fmt/format.h>

#include "analysis_fixtures.h"
#include "tool_error.h"

namespace {

TEST(RunSets, WhenARunStartedByItsProvenance)
{
    // Seconds since 1970 by `date -u -d ... +%s`; the start time is read as
    // every other ISO 8601 time, with its offset.
    const struct {
        const char* started;
        double seconds; // NaN: unknown
    } cases[] = {
        {"2026-01-02T03:04:05Z", 1767323045.0},      {"2026-01-02T04:04:05+01:00", 1767323045.0},
        {"2026-01-02T03:04:05.250Z", 1767323045.25}, {"", std::nan("")},
        {"2026-02-30T00:00:00Z", std::nan("")},      {" x", std::nan("")},
    };
    for (const auto& c : cases) {
        Provenance p;
        p.started = c.started;
        const double got = StartedSeconds(p);
        if (std::isnan(c.seconds))
            EXPECT_TRUE(std::isnan(got)) << c.started;
        else
            EXPECT_DOUBLE_EQ(got, c.seconds) << c.started;
    }
}

// A run over the square of `loops` loops at 10 frames a segment, each frame
// time drawn from `seed`, as a viewer writes it.
std::string RunCsv(int loops, unsigned seed)
{
    std::mt19937 random(seed);
    std::string csv = "frame,frame_ms,distance,loop\n";
    int frame = 0;
    for (int loop = 0; loop < loops; ++loop)
        for (int k = 0; k < 40; ++k)
            csv += fmt::format("{},{},{},{}\n", ++frame,
                               8 + random() % 5 + (random() % 97 == 0 ? 30 : 0),
                               loop * 400 + k * 10 + 5, loop);
    return csv;
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(RunSets, RunsReadAtOnceGiveWhatTheyGiveOneByOne)
{
    // Two sides of runs of different lengths, loaded for a comparison on
    // one thread and on several: the same loops, in the same order, bit
    // for bit; and of two bad runs the first is the one told.
    TempFolder folder;
    const std::string pathFile = folder.Write("square.quorFlyCam", SquarePathFileBytes());
    for (int r = 0; r < 5; ++r) {
        folder.Write(fmt::format("base/run-{}.csv", r + 1), RunCsv(3 + r, 10 + r));
        folder.Write(fmt::format("new/run-{}.csv", r + 1), RunCsv(7 - r, 20 + r));
    }
    RunOptions options;
    options.pathFile = pathFile;
    const WarmupRule warmup = ParseWarmup("auto");
    const auto load = [&](std::size_t threads) {
        SampleOptions sampling;
        sampling.keepFrames = false;
        sampling.threads = threads;
        return LoadRunSets({{folder.Path("base")}, {folder.Path("new")}}, options, warmup, true,
                           sampling);
    };
    const LoadedRuns one = load(1);
    for (std::size_t threads : {2, 7}) {
        SCOPED_TRACE(threads);
        const LoadedRuns many = load(threads);
        for (std::size_t side = 0; side < 2; ++side) {
            const std::vector<LoopSample>& a = one.sides[side].loops;
            const std::vector<LoopSample>& b = many.sides[side].loops;
            ASSERT_EQ(a.size(), b.size());
            EXPECT_EQ(a.size(), 25u); // runs of 3 to 7 loops
            for (std::size_t i = 0; i < a.size(); ++i) {
                ASSERT_EQ(a[i].run, b[i].run);
                ASSERT_EQ(a[i].loop, b[i].loop);
                ASSERT_TRUE(SameBits(a[i].overall, b[i].overall));
                ASSERT_TRUE(SameBits(a[i].startSeconds, b[i].startSeconds));
                ASSERT_EQ(a[i].bins.size(), b[i].bins.size());
                for (std::size_t k = 0; k < a[i].bins.size(); ++k)
                    ASSERT_TRUE(SameBits(a[i].bins[k].value, b[i].bins[k].value));
            }
        }
    }
    folder.Write("new/run-2.csv", "frame_ms,distance\n1,5\nx,6\n");
    folder.Write("new/run-4.csv", "frame_ms,distance\n1,5\n2,-6\n");
    for (std::size_t threads : {1, 2, 7}) {
        try {
            load(threads);
            ADD_FAILURE() << "accepted";
        } catch (const ToolError& e) {
            EXPECT_NE(std::string(e.what()).find("run-2.csv:3:"), std::string::npos) << e.what();
        }
    }
}

} // namespace
