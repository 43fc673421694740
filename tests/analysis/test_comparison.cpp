#include "analysis/comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/descriptive.h"
#include "analysis/holm.h"
#include "analysis_fixtures.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Loops of the square whose bins take base[bin] * factor(loop, bin) ms and
// whose mean (and overall) is the mean of the bins.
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
            const double v = base[static_cast<std::size_t>(bin)] * factor(loop, bin);
            s.bins.push_back({static_cast<std::uint32_t>(bin), 10, v});
            sum += v;
        }
        s.meanMs = s.overall = sum / static_cast<double>(base.size());
        loops.push_back(s);
    }
    return loops;
}

// Runs of `loops` loops each, run r at level[r] times the jitter.
std::vector<LoopSample> Runs(const std::vector<double>& level, int loops,
                             const std::vector<double>& base, double slowBin2 = 1.0, int phase = 0)
{
    std::vector<LoopSample> all;
    for (std::size_t r = 0; r < level.size(); ++r) {
        const double l = level[r];
        const auto more = Loops(
            loops, base,
            [&](int loop, int bin) {
                return l *
                       (1.0 + 0.005 * std::sin((loop + phase + 7 * static_cast<int>(r)) * 2.1 +
                                               bin * 0.7)) *
                       (bin == 2 ? slowBin2 : 1.0);
            },
            r);
        all.insert(all.end(), more.begin(), more.end());
    }
    return all;
}

// A spread of about 1 % that differs from loop to loop, the same for any run.
double Jitter(int loop, int bin)
{
    return 1.0 + 0.01 * std::sin(loop * 2.1 + bin * 0.7);
}

const std::vector<double> kBins = {10.0, 12.0, 9.0, 11.0};

CompareSettings Settings(int looks = 1)
{
    CompareSettings s;
    s.looks = looks;
    return s;
}

// Every row's change is the ratio of the two figures beside it.
void ExpectRatiosOfTheFigures(const Comparison& c)
{
    for (const BinComparison& b : c.bins) {
        if (std::isfinite(b.baseMs) && b.baseMs > 0.0) {
            EXPECT_EQ(b.ratio, b.newMs / b.baseMs) << b.segment;
        }
    }
    EXPECT_EQ(c.overall.ratio, c.overall.newMs / c.overall.baseMs);
}

TEST(Comparison, OneLoopASideIsUnknownWhateverTheChange)
{
    const PathBins bins = SquarePath().bins;
    const auto base = Loops(1, kBins, [](int, int) { return 1.0; });
    const auto fresh = Loops(1, kBins, [](int, int bin) { return bin == 2 ? 1.5 : 1.0; });
    const Comparison c = CompareLoops(base, fresh, bins, Settings());
    for (const BinComparison& b : c.bins) {
        EXPECT_EQ(b.verdict, Verdict::Unknown);
        EXPECT_TRUE(std::isnan(b.ci.lo)); // one loop has no spread to make an interval of
        EXPECT_FALSE(b.spreadKnown);
        EXPECT_EQ(b.unit, Unit::Loops);
    }
    EXPECT_NEAR(c.bins[2].ratio, 1.5, 1e-12);
    EXPECT_EQ(c.overall.verdict, Verdict::Unknown);
    EXPECT_EQ(ExitStatus(c), 3);
    ExpectRatiosOfTheFigures(c);
}

TEST(Comparison, FindsTheSlowBinAndOnlyIt)
{
    const PathBins bins = SquarePath().bins;
    const auto base = Loops(12, kBins, Jitter);
    const auto fresh = Loops(12, kBins, [](int loop, int bin) {
        return Jitter(loop + 5, bin) * (bin == 2 ? 1.2 : 1.0);
    });
    const Comparison c = CompareLoops(base, fresh, bins, Settings());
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
    // The bins' and the overall's p are Holm's of their raw ones, as one family.
    std::vector<double> raw;
    for (const BinComparison& b : c.bins)
        raw.push_back(b.rawP);
    raw.push_back(c.overall.rawP);
    const std::vector<double> holm = HolmAdjust(raw);
    for (std::size_t i = 0; i < c.bins.size(); ++i)
        EXPECT_DOUBLE_EQ(c.bins[i].p, holm[i]);
    EXPECT_DOUBLE_EQ(c.overall.p, holm.back());
    // A NEW loop of bin 2 is slower than every BASE loop.
    EXPECT_DOUBLE_EQ(c.bins[2].slowerShare, 1.0);
    ExpectRatiosOfTheFigures(c);
}

TEST(Comparison, EveryVerdictAndItsExitStatus)
{
    const PathBins bins = SquarePath().bins;
    const auto base = Loops(12, kBins, Jitter);
    struct Case {
        const char* name;
        double factor; // NEW on every bin
        Verdict verdict;
        int status;
    };
    const std::vector<Case> table = {
        {"slower", 1.10, Verdict::Slower, 1},
        {"faster", 0.90, Verdict::Faster, 0},
        {"same", 1.00, Verdict::Same, 0},
        // 2 % is the threshold: its interval straddles the band's edge.
        {"unknown", 1.02, Verdict::Unknown, 3},
    };
    for (const Case& k : table) {
        const double f = k.factor;
        const auto fresh =
            Loops(12, kBins, [f](int loop, int bin) { return f * Jitter(loop + 5, bin); });
        const Comparison c = CompareLoops(base, fresh, bins, Settings());
        EXPECT_EQ(c.overall.verdict, k.verdict) << k.name;
        EXPECT_EQ(c.verdict, k.verdict) << k.name;
        EXPECT_EQ(ExitStatus(c), k.status) << k.name;
    }
}

TEST(Comparison, SameInputSameOutput)
{
    const PathBins bins = SquarePath().bins;
    const auto base = Loops(8, kBins, Jitter);
    const auto fresh = Loops(8, kBins, [](int loop, int bin) { return Jitter(loop + 3, bin); });
    const Comparison a = CompareLoops(base, fresh, bins, Settings());
    const Comparison b = CompareLoops(base, fresh, bins, Settings());
    for (std::size_t i = 0; i < a.bins.size(); ++i) {
        EXPECT_EQ(a.bins[i].ci.lo, b.bins[i].ci.lo);
        EXPECT_EQ(a.bins[i].ci.hi, b.bins[i].ci.hi);
    }
    EXPECT_EQ(a.overall.verdict, Verdict::Same);
    EXPECT_EQ(ExitStatus(a), 0);
}

TEST(Comparison, RunsNotLoopsAreTheUnitWhenThereAreRuns)
{
    // Each run has a level of its own, 4 % apart, and its loops agree within
    // half a percent. NEW's runs sit 3 % above BASE's: as 20 loops a side
    // that is a sure change; as 2 runs a side it is not.
    const PathBins bins = SquarePath().bins;
    const auto base = Runs({1.00, 1.04}, 10, kBins);
    const auto fresh = Runs({1.03, 1.07}, 10, kBins, 1.0, 3);
    const Comparison c = CompareLoops(base, fresh, bins, Settings());
    EXPECT_EQ(c.baseRuns, 2u);
    EXPECT_EQ(c.overall.unit, Unit::Runs);
    EXPECT_EQ(c.overall.baseUnits, 2u);
    EXPECT_EQ(c.overall.baseSamples, 20u);
    EXPECT_EQ(c.overall.verdict, Verdict::Unknown);
    EXPECT_LT(c.overall.ci.lo, 1.0);
    // The run level is the spread between the runs, the loops' within.
    EXPECT_NEAR(c.overall.spread.between, std::log(1.04) / std::sqrt(2.0), 0.002);
    EXPECT_LT(c.overall.spread.within, 0.005);
    ExpectRatiosOfTheFigures(c);
    // The interval is Welch's on the runs' mean logs.
    std::vector<double> a, b;
    for (std::size_t r = 0; r < 2; ++r) {
        double sa = 0.0, sb = 0.0;
        for (int l = 0; l < 10; ++l) {
            sa += std::log(base[r * 10 + static_cast<std::size_t>(l)].overall);
            sb += std::log(fresh[r * 10 + static_cast<std::size_t>(l)].overall);
        }
        a.push_back(sa / 10.0);
        b.push_back(sb / 10.0);
    }
    // Between the runs: the variance of the runs' means less the share of
    // the loops' own variance that is in a mean of 10 of them.
    double squares = 0.0;
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t l = 0; l < 10; ++l) {
            squares += std::pow(std::log(base[r * 10 + l].overall) - a[r], 2.0) +
                       std::pow(std::log(fresh[r * 10 + l].overall) - b[r], 2.0);
        }
    const double within = squares / 36.0; // 4 runs of 10 loops
    EXPECT_NEAR(c.overall.spread.within, std::sqrt(within), 1e-12);
    EXPECT_NEAR(c.overall.spread.between, std::sqrt(PooledVariance(a, b) - within / 10.0), 1e-12);
    const TTest t = WelchTest(a, b, 0.95);
    EXPECT_NEAR(std::log(c.overall.ratio), t.estimate, 1e-12);
    EXPECT_NEAR(std::log(c.overall.ci.lo), t.ci.lo, 1e-12);
    EXPECT_NEAR(std::log(c.overall.ci.hi), t.ci.hi, 1e-12);
    EXPECT_DOUBLE_EQ(c.overall.rawP, t.p);
    // The same loops as one run a side are taken as loops: run-to-run
    // variation is then not in the interval, which is far narrower.
    std::vector<LoopSample> oneBase = base, oneNew = fresh;
    for (LoopSample& s : oneBase)
        s.run = 0;
    for (LoopSample& s : oneNew)
        s.run = 0;
    const Comparison loops = CompareLoops(oneBase, oneNew, bins, Settings());
    EXPECT_EQ(loops.overall.unit, Unit::Loops);
    EXPECT_EQ(loops.overall.baseUnits, 20u);
    EXPECT_LT(loops.overall.ci.hi - loops.overall.ci.lo, (c.overall.ci.hi - c.overall.ci.lo) / 3);
}

TEST(Comparison, RunsThatDifferAmongThemselvesAreTold)
{
    const PathBins bins = SquarePath().bins;
    const Comparison apart = CompareLoops(Runs({1.0, 1.1, 0.95}, 5, kBins),
                                          Runs({1.0, 1.0}, 5, kBins), bins, Settings());
    EXPECT_LT(apart.baseRunsP, 1e-6);
    EXPECT_GT(apart.newRunsP, 0.01);
    const Comparison one =
        CompareLoops(Runs({1.0}, 5, kBins), Runs({1.0}, 5, kBins), bins, Settings());
    EXPECT_TRUE(std::isnan(one.baseRunsP));
    EXPECT_TRUE(SidesApartInTime({100.0, 110.0}, {120.0, 130.0}));
    EXPECT_TRUE(SidesApartInTime({120.0}, {100.0, 110.0}));
    EXPECT_FALSE(SidesApartInTime({100.0, 125.0}, {120.0, 130.0}));
    EXPECT_FALSE(SidesApartInTime({100.0, std::nan("")}, {120.0}));
    EXPECT_FALSE(SidesApartInTime({}, {120.0}));
}

TEST(Comparison, ABaseOfZeroIsDecidedInMilliseconds)
{
    // Bin 0 of BASE takes 0 ms in every loop, NEW's about 10 ms; bin 1 is 0
    // on both sides.
    const PathBins bins = SquarePath().bins;
    auto base = Loops(6, kBins, Jitter);
    auto fresh = Loops(6, kBins, [](int loop, int bin) { return Jitter(loop + 2, bin); });
    for (LoopSample& s : base)
        s.bins[0].value = s.bins[1].value = 0.0;
    for (LoopSample& s : fresh)
        s.bins[1].value = 0.0;
    const Comparison c = CompareLoops(base, fresh, bins, Settings());
    const BinComparison& zero = c.bins[0];
    EXPECT_FALSE(zero.logScale);
    EXPECT_EQ(zero.baseMs, 0.0);
    EXPECT_EQ(zero.ratio, kInf);
    EXPECT_EQ(zero.ci.lo, kInf);
    EXPECT_EQ(zero.verdict, Verdict::Slower);
    EXPECT_EQ(c.bins[1].ratio, 1.0);
    EXPECT_EQ(c.bins[1].verdict, Verdict::Same);
    EXPECT_TRUE(c.bins[2].logScale);
    EXPECT_EQ(ExitStatus(c), 1);
}

TEST(Comparison, RunsNeededASideAreWelchsTestOfTheRunsAtAlphaSplitOverTheTests)
{
    // Two runs a side, 4 % apart, NEW 7 % slower: n runs a side would give
    // the difference of the mean logs a variance of (va + vb) / n, with
    // Welch's degrees of freedom, at alpha over the five tests.
    const PathBins bins = SquarePath().bins;
    const auto base = Runs({1.00, 1.04}, 3, kBins);
    const auto fresh = Runs({1.07, 1.11}, 3, kBins, 1.0, 3);
    const Comparison c = CompareLoops(base, fresh, bins, Settings());
    ASSERT_EQ(c.overall.unit, Unit::Runs);
    ASSERT_EQ(c.overall.verdict, Verdict::Unknown);
    std::vector<double> a, b;
    for (std::size_t r = 0; r < 2; ++r) {
        double sa = 0.0, sb = 0.0;
        for (std::size_t l = 0; l < 3; ++l) {
            sa += std::log(base[r * 3 + l].overall) / 3.0;
            sb += std::log(fresh[r * 3 + l].overall) / 3.0;
        }
        a.push_back(sa);
        b.push_back(sb);
    }
    const double va = Variance(a), vb = Variance(b);
    NeededPlan plan;
    plan.estimate = Mean(b) - Mean(a);
    plan.se = [=](long n) { return std::sqrt((va + vb) / static_cast<double>(n)); };
    plan.df = [=](long n) {
        return (va + vb) * (va + vb) * (static_cast<double>(n) - 1.0) / (va * va + vb * vb);
    };
    plan.current = 2;
    plan.alpha = c.rule.alpha / 5.0;
    const long expected = UnitsNeeded(plan);
    EXPECT_GT(expected, 2);
    EXPECT_EQ(c.overall.needed, expected);
}

TEST(Comparison, LooksSplitAlphaAndTheInterval)
{
    const PathBins bins = SquarePath().bins;
    const auto base = Loops(12, kBins, Jitter);
    const auto fresh = Loops(12, kBins, [](int loop, int bin) {
        return Jitter(loop + 5, bin) * (bin == 2 ? 1.05 : 1.0);
    });
    const Comparison one = CompareLoops(base, fresh, bins, Settings(1));
    const Comparison four = CompareLoops(base, fresh, bins, Settings(4));
    EXPECT_DOUBLE_EQ(four.level, 1.0 - 0.05 / 4);
    for (std::size_t i = 0; i < one.bins.size(); ++i) {
        EXPECT_DOUBLE_EQ(four.bins[i].p, std::min(1.0, one.bins[i].p * 4.0));
        EXPECT_LT(four.bins[i].ci.lo, one.bins[i].ci.lo);
        EXPECT_GT(four.bins[i].ci.hi, one.bins[i].ci.hi);
        EXPECT_DOUBLE_EQ(four.bins[i].ratio, one.bins[i].ratio);
    }
}

TEST(Comparison, TooFewFramesForTheMetricLeaveABinUntested)
{
    const PathBins bins = SquarePath().bins;
    auto base = Loops(5, kBins, Jitter);
    auto fresh = Loops(5, kBins, Jitter);
    for (auto* side : {&base, &fresh})
        for (LoopSample& s : *side)
            s.bins[3].value = std::nan(""); // frames there, too few for a p99
    const Comparison c = CompareLoops(base, fresh, bins, Settings());
    EXPECT_EQ(c.bins[3].shortLoops, 10u);
    EXPECT_EQ(c.bins[3].baseSamples, 0u);
    EXPECT_EQ(c.bins[3].verdict, Verdict::Unknown);
    EXPECT_TRUE(std::isnan(c.bins[3].p));
    // An untested bin is no member of the family.
    std::vector<double> raw;
    for (const BinComparison& b : c.bins)
        raw.push_back(b.rawP);
    raw.push_back(c.overall.rawP);
    EXPECT_DOUBLE_EQ(c.bins[0].p, HolmAdjust(raw)[0]);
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
    d.pairs = PairRoundLoops(d.base, d.fresh);
    return d;
}

TEST(Comparison, PairsAreTheSameLoopOfTheRunsFlownSideBySide)
{
    const DriftRounds d = Drift(2, 3, 0.0);
    ASSERT_EQ(d.pairs.size(), 12u);
    for (const LoopPair& p : d.pairs) {
        EXPECT_EQ(p.base->run, p.fresh->run);
        EXPECT_EQ(p.base->loop, p.fresh->loop);
        EXPECT_EQ(p.round, static_cast<int>(p.base->run / 2));
    }
}

TEST(Comparison, PairingInTimeCancelsADrift)
{
    const PathBins bins = SquarePath().bins;
    const DriftRounds d = Drift(3, 3, 0.003);
    ASSERT_EQ(d.pairs.size(), 18u);
    const Comparison paired = ComparePairs(d.pairs, 3, bins, Settings());
    EXPECT_TRUE(paired.paired);
    EXPECT_EQ(paired.rounds, 3);
    EXPECT_EQ(paired.runPairs, 6u);
    EXPECT_EQ(paired.bins[1].unit, Unit::RunPairs);
    EXPECT_EQ(paired.bins[1].baseUnits, 6u);
    EXPECT_EQ(paired.bins[1].verdict, Verdict::Slower);
    EXPECT_NEAR(paired.bins[1].ratio, 1.05, 0.01);
    for (int bin : {0, 2, 3})
        EXPECT_NE(paired.bins[static_cast<std::size_t>(bin)].verdict, Verdict::Slower) << bin;
    // The drift is most of the spread, and the pairs see little of it.
    EXPECT_LT(paired.pairedSpread, 0.5 * paired.unpairedSpread);
    EXPECT_EQ(ExitStatus(paired), 1);
    ExpectRatiosOfTheFigures(paired);
    // Each pair of bin 1 has NEW slower.
    EXPECT_DOUBLE_EQ(paired.bins[1].slowerShare, 1.0);
    // Taken unpaired, run by run, the same loops give no verdict on bin 1.
    const Comparison unpaired = CompareLoops(d.base, d.fresh, bins, Settings());
    EXPECT_EQ(unpaired.bins[1].unit, Unit::Runs);
    EXPECT_EQ(unpaired.bins[1].verdict, Verdict::Unknown);
}

TEST(Comparison, PairedIntervalIsTheOneSampleTestOfTheRunPairs)
{
    const PathBins bins = SquarePath().bins;
    const DriftRounds d = Drift(2, 3, 0.01);
    const Comparison c = ComparePairs(d.pairs, 2, bins, Settings());
    // The run pairs' mean log ratios of bin 1.
    std::vector<double> sums(4, 0.0);
    for (const LoopPair& p : d.pairs)
        sums[p.base->run] += std::log(BinValue(*p.fresh, 1) / BinValue(*p.base, 1)) / 3.0;
    const TTest t = OneSampleTest(sums, 0.95);
    EXPECT_NEAR(std::log(c.bins[1].ratio), t.estimate, 1e-12);
    EXPECT_NEAR(std::log(c.bins[1].ci.lo), t.ci.lo, 1e-12);
    EXPECT_NEAR(std::log(c.bins[1].ci.hi), t.ci.hi, 1e-12);
    EXPECT_DOUBLE_EQ(c.bins[1].df, 3.0);
    EXPECT_NEAR(c.bins[1].rawP, t.p, t.p * 1e-12);
}

TEST(Comparison, TheEffectSizeCountsTiesHalf)
{
    // NEW is BASE but 5 % slower on bin 1: every other bin ties, loop for
    // loop, paired or not.
    const PathBins bins = SquarePath().bins;
    std::vector<LoopSample> base, fresh;
    for (std::size_t run = 0; run < 4; ++run) {
        const auto b = Loops(3, kBins, Jitter, run);
        const auto f = Loops(
            3, kBins, [](int loop, int bin) { return Jitter(loop, bin) * (bin == 1 ? 1.05 : 1.0); },
            run);
        base.insert(base.end(), b.begin(), b.end());
        fresh.insert(fresh.end(), f.begin(), f.end());
    }
    const Comparison paired = ComparePairs(PairRoundLoops(base, fresh), 2, bins, Settings());
    const Comparison unpaired = CompareLoops(base, fresh, bins, Settings());
    for (const Comparison* c : {&paired, &unpaired}) {
        EXPECT_DOUBLE_EQ(c->bins[0].slowerShare, 0.5);
        EXPECT_DOUBLE_EQ(c->bins[1].slowerShare, 1.0);
        EXPECT_EQ(c->bins[0].verdict, Verdict::Same);
    }
}

TEST(Comparison, PairedWithOneRoundIsUnknown)
{
    const PathBins bins = SquarePath().bins;
    const DriftRounds d = Drift(1, 2, 0.0); // two run pairs: one degree of freedom
    const Comparison c = ComparePairs(d.pairs, 1, bins, Settings());
    EXPECT_EQ(c.bins[1].verdict, Verdict::Unknown);
    EXPECT_GE(c.bins[1].needed, 2); // rounds
    EXPECT_EQ(c.overall.verdict, Verdict::Unknown);
    EXPECT_EQ(ExitStatus(c), 3);
}

TEST(Comparison, PairedRoundsNeededAreTheRunPairsTestWithItsDegreesAndAlpha)
{
    // One round of two run pairs, bin 1 6 % slower, give or take 3 % from
    // one run pair to the other. R rounds give 2R run pairs and a test with
    // 2R - 1 degrees of freedom, at alpha split over the five tests (four
    // bins and the overall) and over the looks.
    const PathBins bins = SquarePath().bins;
    std::vector<LoopSample> base, fresh;
    for (std::size_t run = 0; run < 2; ++run) {
        const int r = static_cast<int>(run);
        const auto b = Loops(
            2, kBins, [r](int loop, int bin) { return Jitter(loop + 7 * r, bin); }, run);
        const auto f = Loops(
            2, kBins,
            [r](int loop, int bin) {
                return Jitter(loop + 7 * r + 3, bin) *
                       (bin == 1 ? (r == 0 ? 1.03 : 1.0 / 1.03) * 1.06 : 1.0);
            },
            run);
        base.insert(base.end(), b.begin(), b.end());
        fresh.insert(fresh.end(), f.begin(), f.end());
    }
    const std::vector<LoopPair> pairs = PairRoundLoops(base, fresh);
    std::vector<double> sums(2, 0.0);
    for (const LoopPair& p : pairs)
        sums[p.base->run] += std::log(BinValue(*p.fresh, 1) / BinValue(*p.base, 1)) / 2.0;
    const double perPair = StandardDeviation(sums);
    std::vector<long> needed;
    for (int looks : {1, 4}) {
        const Comparison c = ComparePairs(pairs, 1, bins, Settings(looks));
        ASSERT_EQ(c.bins[1].verdict, Verdict::Unknown) << looks;
        NeededPlan plan;
        plan.estimate = Mean(sums);
        plan.se = [perPair](long rounds) {
            return perPair / std::sqrt(2.0 * static_cast<double>(rounds));
        };
        plan.df = [](long rounds) { return 2.0 * static_cast<double>(rounds) - 1.0; };
        plan.current = 1;
        plan.alpha = c.rule.alpha / (5.0 * looks);
        plan.level = 1.0 - 0.05 / looks;
        const long expected = UnitsNeeded(plan);
        EXPECT_GT(expected, 1) << looks;
        EXPECT_EQ(c.bins[1].needed, expected) << looks;
        needed.push_back(c.bins[1].needed);
    }
    EXPECT_GT(needed[1], needed[0]); // more looks, each at a smaller alpha
}

} // namespace
