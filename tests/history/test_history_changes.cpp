#include "history/history_changes.h"

#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "simulated_history.h"

namespace {

constexpr int kSegments = 16;

HistoryChanges Changes(const SimulatedHistory& h, double alpha = 0.01, double threshold = 0.02,
                       Metric metric = Metric::Median)
{
    return FindHistoryChanges(h.runs, h.paths, metric, DecisionRule{threshold, alpha});
}

TEST(HistoryChanges, AStepOnOneSegmentIsFoundThereAtItsCommit)
{
    const struct {
        int segment;
        std::size_t commit;
        std::uint64_t seed;
        double factor;
    } cases[] = {{3, 17, 1, 1.08}, {0, 5, 2, 1.08}, {15, 24, 3, 1.08}, {9, 12, 4, 0.92}};
    for (const auto& c : cases) {
        HistoryModel model;
        model.runsPerCommit = 3;
        model.host.seed = c.seed;
        model.steps.push_back({c.commit, c.segment, c.factor});
        const HistoryChanges h = Changes(SimulateHistory(model, kSegments));
        const std::string what =
            "segment " + std::to_string(c.segment) + " at " + std::to_string(c.commit);
        ASSERT_EQ(h.changes.size(), 1u) << what;
        const HistoryChange& found = h.changes.front();
        EXPECT_EQ(found.segment, c.segment) << what;
        EXPECT_EQ(h.commits[found.commit].id, fmt::format("c{:04}", c.commit)) << what;
        EXPECT_EQ(found.slower, c.factor > 1.0) << what;
        EXPECT_NEAR(found.change.ratio, c.factor, 0.02) << what;
        EXPECT_LT(found.change.lo, found.change.ratio) << what;
        EXPECT_GT(found.change.hi, found.change.ratio) << what;
        EXPECT_LT(found.change.p, 0.01) << what;
        EXPECT_EQ(found.change.runsBefore, 3 * c.commit) << what;
        EXPECT_EQ(found.change.runsAfter, 3 * (model.commits - c.commit)) << what;
        // Holm across all 17 parts, the whole loop with the 16 segments: the
        // part that moved has the smallest p and pays the whole factor.
        const SegmentHistory& part = h.series[0].parts[static_cast<std::size_t>(c.segment) + 1];
        EXPECT_EQ(part.segment, c.segment) << what;
        EXPECT_DOUBLE_EQ(part.adjustedP, std::min(1.0, (kSegments + 1) * part.firstP)) << what;
        EXPECT_GE(found.change.p, part.adjustedP) << what;
    }
}

TEST(HistoryChanges, APartWithoutATestDoesNotCountInHolmsFactor)
{
    // No loop flown whole: the whole loop has no level and no test, and the
    // 16 segments are the family.
    HistoryModel model;
    model.steps.push_back({14, 7, 1.08});
    SimulatedHistory history = SimulateHistory(model, kSegments);
    for (StoredRun& run : history.runs)
        for (LoopSummary& loop : run.summary.loops)
            loop.complete = false;
    const HistoryChanges h = Changes(history);
    const SegmentHistory& whole = h.series[0].parts[0];
    EXPECT_TRUE(whole.levels.empty());
    EXPECT_TRUE(std::isnan(whole.firstP));
    const SegmentHistory& part = h.series[0].parts[8];
    EXPECT_DOUBLE_EQ(part.adjustedP, std::min(1.0, kSegments * part.firstP));
    ASSERT_EQ(h.changes.size(), 1u);
    EXPECT_EQ(h.changes[0].segment, 7);
    // The change reports its part's adjusted p: its test is the part's first.
    EXPECT_DOUBLE_EQ(h.changes[0].change.p, part.adjustedP);
}

TEST(HistoryChanges, AStepIsPlacedWhereItIsOverManySeeds)
{
    // With two runs a commit, the commit of an 8 % step is about four
    // standard errors of a commit's level from either side of it. Over 600
    // such histories 96 % put it on its commit, 3.3 % one commit off and
    // 0.5 % two off, never more: 30 of them miss the bounds below with a
    // chance of about 1 %.
    std::size_t exact = 0, withinOne = 0;
    for (std::uint64_t seed = 0; seed < 30; ++seed) {
        HistoryModel model;
        model.host.seed = 100 + seed;
        const std::size_t at = 6 + seed % 19;
        model.steps.push_back({at, static_cast<int>(seed % kSegments), 1.08});
        const HistoryChanges h = Changes(SimulateHistory(model, kSegments));
        ASSERT_EQ(h.changes.size(), 1u) << seed;
        EXPECT_EQ(h.changes[0].segment, static_cast<int>(seed % kSegments)) << seed;
        const long off = static_cast<long>(h.changes[0].commit) - static_cast<long>(at);
        EXPECT_LE(std::labs(off), 2) << seed;
        exact += off == 0 ? 1 : 0;
        withinOne += std::labs(off) <= 1 ? 1 : 0;
    }
    EXPECT_GE(exact, 25u);
    EXPECT_GE(withinOne, 29u);
}

TEST(HistoryChanges, AFlatHistoryOf200CommitsHasNone)
{
    // 60 histories at alpha 0.05: a method that held its level would put a
    // change in about 3 of them; more than 9 has a chance below 0.2 %.
    std::size_t withChanges = 0;
    for (std::uint64_t seed = 0; seed < 60; ++seed) {
        HistoryModel model;
        model.host.seed = 1000 + seed;
        model.commits = 200;
        model.runsPerCommit = 1;
        model.host.loops = 2;
        model.framesPerSegment = 5;
        const HistoryChanges h = Changes(SimulateHistory(model, kSegments), 0.05, 0.0);
        withChanges += h.changes.empty() ? 0 : 1;
    }
    EXPECT_LE(withChanges, 9u);
}

TEST(HistoryChanges, TheThresholdKeepsSmallChangesOut)
{
    HistoryModel model;
    model.runsPerCommit = 4;
    model.steps.push_back({15, 6, 1.012});
    model.host.runSd = model.host.runSegmentSd = 0.002;
    model.host.loopSd = model.host.frameSd = 0.002;
    const SimulatedHistory history = SimulateHistory(model, kSegments);
    // Found at 1 %, not at 2 %: its ratio lies within the band.
    const HistoryChanges fine = Changes(history, 0.01, 0.005);
    ASSERT_EQ(fine.changes.size(), 1u);
    EXPECT_EQ(fine.changes.front().segment, 6);
    EXPECT_TRUE(Changes(history, 0.01, 0.02).changes.empty());
}

TEST(HistoryChanges, AStepOfTheWholeFlightMovesEveryPart)
{
    HistoryModel model;
    model.steps.push_back({10, -1, 1.10});
    const HistoryChanges h = Changes(SimulateHistory(model, kSegments));
    ASSERT_EQ(h.changes.size(), static_cast<std::size_t>(kSegments + 1));
    // Overall first, then the segments in order, all at commit 10.
    for (std::size_t i = 0; i < h.changes.size(); ++i) {
        EXPECT_EQ(h.changes[i].segment, static_cast<int>(i) - 1);
        EXPECT_EQ(h.changes[i].commit, 10u);
        EXPECT_TRUE(h.changes[i].slower);
    }
}

TEST(HistoryChanges, APartsLaterChangesAreNoSurerThanItsFirstTest)
{
    // Segment 3 steps up at commit 10 and back at 20: the part's first test
    // splits it once, doubtfully, and the split of the piece left is far
    // surer on its own; yet no change of the part is surer than the part's
    // adjusted p, the test that let it be split at all.
    HistoryModel model;
    model.runsPerCommit = 3;
    model.steps.push_back({10, 3, 1.10});
    model.steps.push_back({20, 3, 1.0 / 1.10});
    const HistoryChanges h = Changes(SimulateHistory(model, kSegments));
    const SegmentHistory& part = h.series[0].parts[4];
    ASSERT_EQ(part.segment, 3);
    ASSERT_EQ(part.changes.size(), 2u);
    EXPECT_EQ(part.changes[0].point, 10u);
    EXPECT_EQ(part.changes[1].point, 20u);
    for (const LevelChange& c : part.changes)
        EXPECT_GE(c.p, part.adjustedP) << c.point;
}

TEST(HistoryChanges, EachMachineIsASeriesOfItsOwn)
{
    HistoryModel fast, slowed;
    fast.host.seed = 11;
    slowed.host.seed = 12;
    slowed.steps.push_back({20, 2, 1.10});
    SimulatedHistory history = SimulateHistory(fast, kSegments, "machine a");
    // The other machine is slower throughout: a level of its own, not a
    // change.
    slowed.host.segmentMs = std::vector<double>(kSegments, 13.0);
    AppendHistory(history, SimulateHistory(slowed, kSegments, "machine b"));
    const HistoryChanges h = Changes(history);
    ASSERT_EQ(h.series.size(), 2u);
    EXPECT_EQ(h.series[0].machine, "machine a");
    EXPECT_EQ(h.series[1].runs, 60u);
    ASSERT_EQ(h.changes.size(), 1u);
    EXPECT_EQ(h.changes.front().series, 1u);
    EXPECT_EQ(h.changes.front().segment, 2);
    EXPECT_EQ(h.commits[h.changes.front().commit].id, "c0020");
}

TEST(HistoryChanges, TheMetricChoosesTheFigure)
{
    // From commit 12 on, the tails of segment 4 (its p99 and 1 % low)
    // take twice as long; its median does not move. The tails need 100
    // frames of a loop on the segment.
    HistoryModel model;
    model.framesPerSegment = 150;
    SimulatedHistory history = SimulateHistory(model, kSegments);
    for (StoredRun& run : history.runs)
        if (run.commit >= "c0012")
            for (LoopSummary& loop : run.summary.loops) {
                FrameFigures& f = loop.bins[4];
                f.p99Ms *= 2.0;
                f.low1Ms *= 2.0;
            }
    const HistoryChanges median = Changes(history, 0.01, 0.02, Metric::Median);
    const HistoryChanges tail = Changes(history, 0.01, 0.02, Metric::Low1);
    EXPECT_TRUE(median.changes.empty());
    ASSERT_EQ(tail.changes.size(), 1u);
    EXPECT_EQ(tail.changes.front().segment, 4);
    EXPECT_EQ(tail.changes.front().commit, 12u);
    EXPECT_NEAR(tail.changes.front().change.ratio, 2.0, 0.05);
}

TEST(HistoryChanges, CommitsGoByTimeThenByTheirFirstRun)
{
    const auto run = [](std::int64_t id, const char* commit, std::int64_t time) {
        StoredRun r;
        r.id = id;
        r.commit = commit;
        r.timeMs = time;
        return r;
    };
    // b's second run is earlier than its first: the commit takes its time;
    // c and d tie on time, and d was added first.
    const std::vector<StoredRun> runs = {run(1, "a", 500), run(2, "b", 900), run(3, "d", 700),
                                         run(4, "c", 700), run(5, "b", 100), run(6, "c", 800)};
    const std::vector<CommitPoint> order = OrderCommits(runs);
    ASSERT_EQ(order.size(), 4u);
    const char* want[] = {"b", "a", "d", "c"};
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i].id, want[i]) << i;
    EXPECT_EQ(order[0].timeMs, 100);
    EXPECT_EQ(order[0].runs, 2u);
    EXPECT_EQ(order[0].firstRun, 2);
}

} // namespace
