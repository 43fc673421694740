#include "analysis/comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "analysis/descriptive.h"
#include "analysis/holm.h"
#include "analysis/rank_tests.h"
#include "analysis/signed_rank.h"

namespace {

// A median's standard error over a mean's, for normal data.
const double kMedianEfficiency = std::sqrt(3.14159265358979323846 / 2.0);

std::vector<double> Logs(const std::vector<double>& values)
{
    std::vector<double> logs;
    for (double v : values)
        logs.push_back(std::log(v));
    return logs;
}

// Pooled standard deviation of two samples; NaN when neither has two values.
double PooledSd(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    double degrees = 0.0;
    for (const std::vector<double>* s : {&a, &b}) {
        if (s->size() < 2)
            continue;
        const double sd = StandardDeviation(*s);
        sum += sd * sd * static_cast<double>(s->size() - 1);
        degrees += static_cast<double>(s->size() - 1);
    }
    return degrees > 0.0 ? std::sqrt(sum / degrees) : std::nan("");
}

void Untested(BinComparison& r)
{
    r.ratio = std::nan("");
    r.ci = {std::nan(""), std::nan("")};
    r.rawP = r.p = std::nan("");
}

// What the verdict of one bin (or the overall) is judged by.
struct Judged {
    BinComparison result;
    double smallestP = 1.0; // the smallest p its test can give with its samples
    double unitSe = std::nan("");
};

Judged Unpaired(const std::vector<double>& base, const std::vector<double>& fresh,
                std::uint64_t seed)
{
    Judged j;
    BinComparison& r = j.result;
    r.baseSamples = base.size();
    r.newSamples = fresh.size();
    r.baseMs = Median(base);
    r.newMs = Median(fresh);
    if (base.empty() || fresh.empty()) {
        Untested(r);
        return j;
    }
    r.ratio = r.newMs / r.baseMs;
    r.ci = BootstrapRatioOfMedians(base, fresh, kBootstrapResamples, seed, 0.95);
    r.rawP = r.p = RankTestP(base, fresh);
    j.smallestP = SmallestRankTestP(base.size(), fresh.size());
    j.unitSe = kMedianEfficiency * std::sqrt(2.0) * PooledSd(Logs(base), Logs(fresh));
    return j;
}

// Holm across the bins, then every verdict and, for the undecided, the
// estimate: `smallestP(n)` is the test's smallest p with n samples (a side,
// or pairs), and `perNeeded` samples make one unit of `needed`.
void DecideAll(Comparison& c, std::vector<Judged>& bins, Judged& overall,
               const std::function<double(long)>& smallestP, double perNeeded)
{
    std::vector<double> raw;
    double tested = 0.0;
    for (const Judged& b : bins) {
        raw.push_back(b.result.rawP);
        tested += std::isnan(b.result.rawP) ? 0.0 : 1.0;
    }
    const std::vector<double> adjusted = HolmAdjust(raw);
    auto decide = [&](Judged& j, double factor) {
        BinComparison& b = j.result;
        b.verdict = Decide(b.p, b.ci, factor * j.smallestP < c.rule.alpha, c.rule);
        if (b.verdict != Verdict::Unknown)
            return;
        const long have = static_cast<long>(std::min(b.baseSamples, b.newSamples));
        const long samples =
            SamplesNeeded(std::log(b.ratio), j.unitSe, have, smallestP, factor, c.rule);
        b.needed = std::max(
            1L, static_cast<long>(std::ceil(static_cast<double>(samples) / perNeeded - 1e-9)));
    };
    for (std::size_t i = 0; i < bins.size(); ++i) {
        bins[i].result.p = adjusted[i];
        decide(bins[i], std::max(tested, 1.0));
    }
    decide(overall, 1.0);
    c.overall = overall.result;
    c.bins.clear();
    for (const Judged& b : bins)
        c.bins.push_back(b.result);
    c.verdict = c.overall.verdict;
    for (const BinComparison& b : c.bins)
        if (b.verdict == Verdict::Slower)
            c.verdict = Verdict::Slower;
}

void PlaceBins(std::vector<Judged>& judged, Judged& overall, const PathBins& bins)
{
    for (std::size_t i = 0; i < bins.bins.size(); ++i) {
        judged[i].result.segment = bins.bins[i].segment;
        judged[i].result.from = bins.bins[i].from;
        judged[i].result.to = bins.bins[i].to;
    }
    overall.result.from = 0.0;
    overall.result.to = bins.loopLength;
}

// The sample of a loop for a bin (-1: the overall); NaN when it has none.
double SampleOf(const LoopSample& s, int bin)
{
    return bin < 0 ? s.meanMs : s.binMedianMs[static_cast<std::size_t>(bin)];
}

} // namespace

Comparison CompareLoops(const std::vector<LoopSample>& base, const std::vector<LoopSample>& fresh,
                        const PathBins& bins, const DecisionRule& rule)
{
    Comparison c;
    c.rule = rule;
    c.baseLoops = base.size();
    c.newLoops = fresh.size();
    auto values = [](const std::vector<LoopSample>& loops, int bin) {
        std::vector<double> v;
        for (const LoopSample& s : loops)
            if (!std::isnan(SampleOf(s, bin)))
                v.push_back(SampleOf(s, bin));
        return v;
    };
    std::vector<Judged> judged;
    for (std::size_t i = 0; i < bins.bins.size(); ++i) {
        const int bin = static_cast<int>(i);
        judged.push_back(Unpaired(values(base, bin), values(fresh, bin), i + 1));
    }
    Judged overall = Unpaired(values(base, -1), values(fresh, -1), 0);
    PlaceBins(judged, overall, bins);
    DecideAll(
        c, judged, overall,
        [](long n) {
            return SmallestRankTestP(static_cast<std::size_t>(n), static_cast<std::size_t>(n));
        },
        1.0);
    return c;
}

Comparison ComparePairs(const std::vector<LoopPair>& pairs, int rounds, const PathBins& bins,
                        const DecisionRule& rule)
{
    Comparison c;
    c.rule = rule;
    c.paired = true;
    c.rounds = rounds;
    c.pairs = pairs.size();
    c.baseLoops = c.newLoops = pairs.size();
    const std::size_t roundCount = static_cast<std::size_t>(std::max(rounds, 1));

    auto judge = [&](int bin, std::uint64_t seed) {
        Judged j;
        BinComparison& r = j.result;
        std::vector<double> base, fresh, logRatio;
        std::vector<std::vector<double>> byRound(roundCount);
        for (const LoopPair& pair : pairs) {
            const double b = SampleOf(*pair.base, bin);
            const double f = SampleOf(*pair.fresh, bin);
            if (std::isnan(b) || std::isnan(f))
                continue;
            base.push_back(b);
            fresh.push_back(f);
            logRatio.push_back(std::log(f / b));
            byRound[static_cast<std::size_t>(pair.round) % roundCount].push_back(logRatio.back());
        }
        r.baseSamples = r.newSamples = logRatio.size();
        r.baseMs = Median(base);
        r.newMs = Median(fresh);
        if (logRatio.empty()) {
            Untested(r);
            return j;
        }
        r.ratio = std::exp(Median(logRatio));
        r.ci = BootstrapGroupedMedianRatio(byRound, kBootstrapResamples, seed, 0.95);
        r.rawP = r.p = WilcoxonSignedRank(logRatio).p;
        j.smallestP = SmallestSignedRankP(logRatio.size());
        j.unitSe = kMedianEfficiency * StandardDeviation(logRatio);
        if (bin < 0) {
            const double sdBase = StandardDeviation(Logs(base));
            const double sdNew = StandardDeviation(Logs(fresh));
            c.pairedSpread = StandardDeviation(logRatio);
            c.unpairedSpread = std::sqrt(sdBase * sdBase + sdNew * sdNew);
        }
        return j;
    };
    std::vector<Judged> judged;
    for (std::size_t i = 0; i < bins.bins.size(); ++i)
        judged.push_back(judge(static_cast<int>(i), i + 1));
    Judged overall = judge(-1, 0);
    PlaceBins(judged, overall, bins);
    const double pairsPerRound =
        static_cast<double>(pairs.size()) / static_cast<double>(roundCount);
    DecideAll(
        c, judged, overall, [](long n) { return SmallestSignedRankP(static_cast<std::size_t>(n)); },
        std::max(pairsPerRound, 1.0));
    // More rounds, never fewer, decide what these did not.
    const auto atLeastOneMore = [rounds](BinComparison& b) {
        if (b.verdict == Verdict::Unknown)
            b.needed = std::max(b.needed, static_cast<long>(rounds) + 1);
    };
    atLeastOneMore(c.overall);
    for (BinComparison& b : c.bins)
        atLeastOneMore(b);
    return c;
}

std::vector<LoopPair> PairRoundLoops(const std::vector<LoopSample>& base,
                                     const std::vector<LoopSample>& fresh)
{
    std::vector<LoopPair> pairs;
    for (const LoopSample& b : base)
        for (const LoopSample& f : fresh)
            if (b.run == f.run && b.loop == f.loop)
                pairs.push_back({static_cast<int>(b.run / 2), &b, &f});
    return pairs;
}

bool AnyUndecided(const Comparison& comparison)
{
    bool undecided = comparison.overall.verdict == Verdict::Unknown;
    for (const BinComparison& b : comparison.bins)
        undecided = undecided || b.verdict == Verdict::Unknown;
    return undecided;
}

int ExitStatus(const Comparison& comparison)
{
    if (comparison.verdict == Verdict::Slower)
        return 1;
    return comparison.overall.verdict == Verdict::Unknown ? 3 : 0;
}
