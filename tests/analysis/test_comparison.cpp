#include "analysis/comparison.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/holm.h"
#include "analysis_fixtures.h"

namespace {

// Loops of the square whose bins take base[bin] * factor(loop, bin) ms and
// whose mean is the mean of the bins.
std::vector<LoopSample> Loops(int count, const std::vector<double>& base,
                              const std::function<double(int, int)>& factor, std::size_t run = 0)
{
    std::vector<LoopSample> loops;
    for (int loop = 0; loop < count; ++loop) {
        LoopSample s;
        s.run = run;
        s.loop = loop;
        double sum = 0.0;
        for (int bin = 0; bin < static_cast<int>(base.size()); ++bin) {
            s.binMedianMs.push_back(base[static_cast<std::size_t>(bin)] * factor(loop, bin));
            sum += s.binMedianMs.back();
        }
        s.meanMs = sum / static_cast<double>(base.size());
        loops.push_back(s);
    }
    return loops;
}

// A spread of about 1 % that differs from loop to loop, the same for any run.
double Jitter(int loop, int bin)
{
    return 1.0 + 0.01 * std::sin(loop * 2.1 + bin * 0.7);
}

const std::vector<double> kBins = {10.0, 12.0, 9.0, 11.0};

TEST(Comparison, OneLoopASideIsUnknownWhateverTheInterval)
{
    const PathBins bins = SquarePath().bins;
    const auto base = Loops(1, kBins, [](int, int) { return 1.0; });
    const auto fresh = Loops(1, kBins, [](int, int bin) { return bin == 2 ? 1.5 : 1.0; });
    const Comparison c = CompareLoops(base, fresh, bins, DecisionRule{});
    for (const BinComparison& b : c.bins) {
        EXPECT_EQ(b.verdict, Verdict::Unknown);
        EXPECT_EQ(b.ci.lo, b.ci.hi); // one loop: the interval is a point
        EXPECT_GE(b.needed, 6);      // 6 loops a side reach 0.01 across 4 bins
    }
    EXPECT_DOUBLE_EQ(c.bins[2].ratio, 1.5);
    EXPECT_EQ(c.overall.verdict, Verdict::Unknown);
    EXPECT_EQ(ExitStatus(c), 3);
}

TEST(Comparison, FindsTheSlowBinAndOnlyIt)
{
    const PathBins bins = SquarePath().bins;
    const auto base = Loops(12, kBins, Jitter);
    const auto fresh = Loops(12, kBins, [](int loop, int bin) {
        return Jitter(loop + 5, bin) * (bin == 2 ? 1.2 : 1.0);
    });
    const Comparison c = CompareLoops(base, fresh, bins, DecisionRule{});
    ASSERT_EQ(c.bins.size(), 4u);
    EXPECT_EQ(c.bins[2].verdict, Verdict::Slower);
    EXPECT_NEAR(c.bins[2].ratio, 1.2, 0.01);
    EXPECT_GT(c.bins[2].ci.lo, 1.15);
    EXPECT_LT(c.bins[2].ci.hi, 1.25);
    for (int bin : {0, 1, 3})
        EXPECT_EQ(c.bins[static_cast<std::size_t>(bin)].verdict, Verdict::Same) << bin;
    EXPECT_EQ(c.bins[2].segment, 2);
    EXPECT_DOUBLE_EQ(c.bins[2].from, 200.0);
    EXPECT_EQ(c.verdict, Verdict::Slower);
    EXPECT_EQ(ExitStatus(c), 1);
    // The bins' p-values are Holm's of their raw ones; the overall's is raw.
    std::vector<double> raw;
    for (const BinComparison& b : c.bins)
        raw.push_back(b.rawP);
    const std::vector<double> holm = HolmAdjust(raw);
    for (std::size_t i = 0; i < c.bins.size(); ++i)
        EXPECT_DOUBLE_EQ(c.bins[i].p, holm[i]);
    EXPECT_DOUBLE_EQ(c.overall.p, c.overall.rawP);
}

TEST(Comparison, SameInputSameOutput)
{
    const PathBins bins = SquarePath().bins;
    const auto base = Loops(8, kBins, Jitter);
    const auto fresh = Loops(8, kBins, [](int loop, int bin) { return Jitter(loop + 3, bin); });
    const Comparison a = CompareLoops(base, fresh, bins, DecisionRule{});
    const Comparison b = CompareLoops(base, fresh, bins, DecisionRule{});
    for (std::size_t i = 0; i < a.bins.size(); ++i) {
        EXPECT_EQ(a.bins[i].ci.lo, b.bins[i].ci.lo);
        EXPECT_EQ(a.bins[i].ci.hi, b.bins[i].ci.hi);
    }
    EXPECT_EQ(a.overall.verdict, Verdict::Same);
    EXPECT_EQ(ExitStatus(a), 0);
}

// A machine that slows down steadily: loop k of the run at time t takes
// 1 + drift * t longer. BASE runs A B B A with NEW, 5 % slower on bin 1.
struct DriftRounds {
    std::vector<LoopSample> base, fresh;
    std::vector<LoopPair> pairs;
};

DriftRounds Drift(int rounds, int loops, double drift)
{
    DriftRounds d;
    d.base.reserve(static_cast<std::size_t>(rounds * 2 * loops));
    d.fresh.reserve(static_cast<std::size_t>(rounds * 2 * loops));
    int t = 0;
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < 4; ++k) {
            const bool isNew = k == 1 || k == 2;
            const std::size_t run = static_cast<std::size_t>(2 * r + (k == 0 || k == 1 ? 0 : 1));
            for (int loop = 0; loop < loops; ++loop, ++t) {
                const double slow = 1.0 + drift * t;
                auto one = Loops(
                    1, kBins,
                    [&](int, int bin) {
                        return slow * Jitter(t, bin) * (isNew && bin == 1 ? 1.05 : 1.0);
                    },
                    run);
                one[0].loop = loop;
                (isNew ? d.fresh : d.base).push_back(one[0]);
            }
        }
    for (const LoopSample& b : d.base)
        for (const LoopSample& f : d.fresh)
            if (b.run == f.run && b.loop == f.loop)
                d.pairs.push_back({static_cast<int>(b.run / 2), &b, &f});
    return d;
}

TEST(Comparison, PairingInTimeCancelsADrift)
{
    const PathBins bins = SquarePath().bins;
    const DriftRounds d = Drift(3, 3, 0.01);
    ASSERT_EQ(d.pairs.size(), 18u);
    const Comparison paired = ComparePairs(d.pairs, 3, bins, DecisionRule{});
    EXPECT_TRUE(paired.paired);
    EXPECT_EQ(paired.rounds, 3);
    EXPECT_EQ(paired.bins[1].verdict, Verdict::Slower);
    EXPECT_NEAR(paired.bins[1].ratio, 1.05, 0.01);
    for (int bin : {0, 2, 3})
        EXPECT_NE(paired.bins[static_cast<std::size_t>(bin)].verdict, Verdict::Slower) << bin;
    // The drift is most of the spread, and the pairs see little of it.
    EXPECT_LT(paired.pairedSpread, 0.5 * paired.unpairedSpread);
    EXPECT_EQ(ExitStatus(paired), 1);
    // Taken unpaired, the same loops give no verdict on bin 1.
    const Comparison unpaired = CompareLoops(d.base, d.fresh, bins, DecisionRule{});
    EXPECT_EQ(unpaired.bins[1].verdict, Verdict::Unknown);
}

TEST(Comparison, PairedWithTooFewPairsIsUnknown)
{
    const PathBins bins = SquarePath().bins;
    const DriftRounds d = Drift(1, 2, 0.0); // 4 pairs: 2 / 16 is the smallest p
    const Comparison c = ComparePairs(d.pairs, 1, bins, DecisionRule{});
    EXPECT_EQ(c.bins[1].verdict, Verdict::Unknown);
    EXPECT_GE(c.bins[1].needed, 2); // rounds
    EXPECT_EQ(c.overall.verdict, Verdict::Unknown);
    EXPECT_EQ(ExitStatus(c), 3);
}

} // namespace
