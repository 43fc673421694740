/*
 * Judges how NEW's loop times compare with BASE's, for each bin of a path and for the loop
 * overall. CompareLoops and ComparePairs sort the loops' figures into one column per bin plus a
 * last one for the overall, and JudgeUnpaired or JudgePaired turns a column into a Judged with its
 * raw p, interval and spread. DecideAll has to come after all of them, since Holm's adjustment
 * needs the whole family of p values before one verdict can be given. PairRoundLoops makes the
 * pairs that ComparePairs takes, and ExitStatus reduces the finished Comparison to a process
 * status.
 */
#include "analysis/comparison.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "analysis/descriptive.h"
#include "analysis/holm.h"
#include "analysis/rank_tests.h"
#include "analysis/student_t.h"

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();

// One side's figures of one bin, by the run they come from.
struct SideValues {
    // Indexed by run number, so a run without a figure here leaves an empty vector; whoever walks
    // the runs as units has to skip those.
    std::vector<std::vector<double>> byRun;
    std::size_t count = 0;
    std::size_t shortLoops = 0; // with frames there, too few for the metric

    void Add(std::size_t run, double v)
    {
        // Run numbers may arrive in any order and with gaps: a first figure from run 3 makes four
        // entries, three of them empty.
        if (byRun.size() <= run)
            byRun.resize(run + 1);
        byRun[run].push_back(v);
        ++count;
    }
    std::size_t Runs() const
    {
        // The size of byRun would count the gaps as runs and could make the run the unit where
        // only one run has figures.
        return static_cast<std::size_t>(std::count_if(
            byRun.begin(), byRun.end(), [](const std::vector<double>& r) { return !r.empty(); }));
    }
    std::vector<double> All() const
    {
        std::vector<double> all;
        for (const std::vector<double>& r : byRun)
            all.insert(all.end(), r.begin(), r.end());
        return all;
    }
};

bool AllAbove0(const std::vector<std::vector<double>>& groups)
{
    // Written as a negation so that a NaN fails as well as a 0; with no figures at all the answer
    // is true.
    for (const std::vector<double>& g : groups)
        for (double v : g)
            if (!(v > 0.0))
                return false;
    return true;
}

double Scaled(double v, bool logScale)
{
    return logScale ? std::log(v) : v;
}

// NEW's figure over BASE's: +inf over a BASE of 0, 1 when both are 0.
double RatioOf(double fresh, double base)
{
    if (base == 0.0 && fresh == 0.0)
        return 1.0;
    // A BASE of 0 under a positive NEW gives +inf by floating-point division, which the output
    // code prints as such.
    return fresh / base;
}

// The spread within groups (pooled, about each group's mean) and, from
// the variance of the groups' summaries (means), what lies between the
// groups beyond it.
Spread LevelsOf(const std::vector<std::vector<double>>& groups, double summaryVariance)
{
    // For the groups {1, 3} and {5, 7}: the means are 2 and 6, the squares add up to 4 over 2
    // degrees, so the variance within is 2. The means' variance is 8, of which 2 * (1/2 + 1/2) / 2
    // = 1 is loop noise, which leaves between = sqrt(7).
    Spread s;
    double squares = 0.0, degrees = 0.0, inverse = 0.0, counted = 0.0;
    for (const std::vector<double>& g : groups) {
        if (g.empty())
            continue;
        const double m = Mean(g);
        for (double v : g)
            squares += (v - m) * (v - m);
        degrees += static_cast<double>(g.size()) - 1.0;
        inverse += 1.0 / static_cast<double>(g.size());
        counted += 1.0;
    }
    // Groups of one value each leave no degrees of freedom; within is then NaN, and between keeps
    // its NaN too.
    const double within = degrees > 0.0 ? squares / degrees : kNan;
    s.within = std::sqrt(within);
    // A mean of n loops still carries within / n of their noise, so the average of that is taken
    // off the variance of the means. The difference can fall below 0 by chance and is cut at 0
    // before the root.
    if (std::isfinite(summaryVariance) && std::isfinite(within))
        s.between = std::sqrt(std::max(0.0, summaryVariance - within * inverse / counted));
    return s;
}

// What a change in milliseconds is a share of: BASE's figure, or NEW's
// where BASE's is 0.
double Relative(const BinComparison& r)
{
    return r.baseMs > 0.0 ? r.baseMs : r.newMs;
}

// The square of what the spread is measured in: 1 for logs.
double Scale2(const BinComparison& r)
{
    // Variances in ms^2 are divided by this to become variances of a share, the same scale as the
    // threshold and the estimate in DecideAll.
    return r.logScale ? 1.0 : Relative(r) * Relative(r);
}

// A bin (or the overall) as judged, with what an undecided verdict's
// estimate of the units needed is made of.
struct Judged {
    BinComparison result;
    bool tested = false;
    // Divided by n it is the squared standard error at n units, and df gives the degrees of
    // freedom at that n; together they let DecideAll project the test to more units than were
    // flown.
    double unitVariance = kNan; // of the estimate with one unit (a side)
    std::function<double(long)> df;
};

void Untested(BinComparison& r)
{
    // The NaN p matters beyond display: DecideAll leaves such a bin out of the family's size and
    // passes the NaN on as its final p.
    r.ratio = kNan;
    r.ci = {kNan, kNan};
    r.rawP = r.p = r.df = kNan;
    r.slowerShare = kNan;
    r.spreadKnown = false;
}

// The ratio's interval: from the test of the log figures, or Fieller's for
// figures in milliseconds.
Interval RatioInterval(const BinComparison& r, const TTest& t, double level, double vNew,
                       double vBase, double cov, double mNew, double mBase)
{
    if (!std::isfinite(t.p))
        return {kNan, kNan};
    // Units without any spread give an interval of no width, at the ratio itself.
    if (t.se == 0.0)
        return {r.ratio, r.ratio};
    // The distances of the log limits from the estimate become factors on the ratio: with a ratio
    // of 1.10 and limits 0.05 to either side, the interval is 1.10 * exp(-0.05) = 1.046 to 1.10 *
    // exp(0.05) = 1.156.
    if (r.logScale)
        return {r.ratio * std::exp(t.ci.lo - t.estimate), r.ratio * std::exp(t.ci.hi - t.estimate)};
    // A level of 0.95 leaves 0.025 in each tail. Only this branch uses the variances, the
    // covariance and the means handed in.
    return FiellerInterval(mNew, mBase, vNew, vBase, cov, TQuantile(t.df, (1.0 - level) / 2.0));
}

Judged JudgeUnpaired(const SideValues& base, const SideValues& fresh, double level)
{
    Judged j;
    BinComparison& r = j.result;
    r.baseSamples = base.count;
    r.newSamples = fresh.count;
    // With one side empty there is nothing to test, but the side that has loops still shows a
    // figure, the plain median of its loops in milliseconds.
    if (base.count == 0 || fresh.count == 0) {
        Untested(r);
        r.baseMs = base.count ? Median(base.All()) : kNan;
        r.newMs = fresh.count ? Median(fresh.All()) : kNan;
        return j;
    }
    // Both sides must be on one scale, so a single 0 on either side moves the whole bin to
    // milliseconds.
    r.logScale = AllAbove0(base.byRun) && AllAbove0(fresh.byRun);
    // Decided for each bin by itself: a bin that only one run of a side reaches falls back to
    // loops, even where the overall is tested by runs.
    r.unit = base.Runs() >= 2 && fresh.Runs() >= 2 ? Unit::Runs : Unit::Loops;
    std::vector<double> a, b;
    std::vector<std::vector<double>> groups; // runs of both sides, on the scale compared
    // BASE's summaries go to a and NEW's to b; the tests below rely on that order for the sign of
    // the change.
    for (const auto& [side, summaries] :
         {std::pair<const SideValues*, std::vector<double>*>{&base, &a}, {&fresh, &b}})
        for (const std::vector<double>& run : side->byRun) {
            if (run.empty())
                continue;
            std::vector<double> scaled;
            for (double v : run)
                scaled.push_back(Scaled(v, r.logScale));
            // One mean per run gives each run the same weight, whether it has 5 loops or 50. With
            // loops as the unit, the loops of all of a side's runs are pooled instead.
            if (r.unit == Unit::Runs)
                summaries->push_back(Mean(scaled));
            else
                summaries->insert(summaries->end(), scaled.begin(), scaled.end());
            groups.push_back(std::move(scaled));
        }
    r.baseUnits = a.size();
    r.newUnits = b.size();
    const double ma = Mean(a), mb = Mean(b);
    // The exponential of a mean of logs is the geometric mean, so the ratio of the two figures
    // equals exp(mb - ma), the change that the test is about.
    r.baseMs = r.logScale ? std::exp(ma) : ma;
    r.newMs = r.logScale ? std::exp(mb) : mb;
    r.ratio = RatioOf(r.newMs, r.baseMs);
    const TTest t = WelchTest(a, b, level);
    r.df = t.df;
    r.rawP = r.p = t.p;
    const double va = Variance(a), vb = Variance(b);
    // The covariance is 0 because the two sides share no runs here, unlike in JudgePaired.
    r.ci = RatioInterval(r, t, level, vb / static_cast<double>(b.size()),
                         va / static_cast<double>(a.size()), 0.0, mb, ma);
    // Counted on single loops even when runs are the unit. 10 BASE and 20 NEW loops form 200
    // pairs, so a U of 150 is a share of 0.75.
    r.slowerShare = MannWhitneyU(fresh.All(), base.All()).statistic /
                    (static_cast<double>(base.count) * static_cast<double>(fresh.count));
    // With loops as the unit there is no level above them to separate, so between stays NaN.
    if (r.unit == Unit::Runs)
        r.spread = LevelsOf(groups, PooledVariance(a, b));
    else
        r.spread.within = std::sqrt(PooledVariance(a, b));
    // A variance needs two units a side; below that the spread is unknown too, and DecideAll plans
    // nothing.
    j.tested = a.size() >= 2 && b.size() >= 2;
    r.spreadKnown = j.tested;
    j.unitVariance = (va + vb) / Scale2(r);
    // Welch's degrees of freedom for n units on each side: equal variances give 2(n - 1), and a
    // variance on one side only gives n - 1. Without any variance the formula would be 0 / 0, so
    // the equal case stands in.
    j.df = [va, vb](long n) {
        const double s = va + vb;
        return s > 0.0 ? s * s * (static_cast<double>(n) - 1.0) / (va * va + vb * vb)
                       : 2.0 * (static_cast<double>(n) - 1.0);
    };
    return j;
}

// One run pair's loop pairs in one bin.
struct PairValues {
    // Entry k of both vectors is the same loop pair, so they must stay equally long; ComparePairs
    // adds to both or to neither.
    std::vector<double> base, fresh;
    std::size_t shortLoops = 0; // loops with frames there, too few for the metric
};

Judged JudgePaired(const std::vector<PairValues>& groups, double level)
{
    Judged j;
    BinComparison& r = j.result;
    std::size_t count = 0;
    std::vector<std::vector<double>> sides;
    for (const PairValues& g : groups) {
        count += g.base.size();
        sides.push_back(g.base);
        sides.push_back(g.fresh);
    }
    r.baseSamples = r.newSamples = count;
    if (count == 0) {
        Untested(r);
        r.baseMs = r.newMs = kNan;
        return j;
    }
    r.unit = Unit::RunPairs;
    // As in the unpaired case, one figure of 0 on either side of any run pair puts the whole bin
    // on milliseconds.
    r.logScale = AllAbove0(sides);
    std::vector<double> mBase, mNew, d;
    std::vector<std::vector<double>> within; // the loop pairs' differences, by run pair
    double slower = 0.0;
    for (const PairValues& g : groups) {
        // A run pair without a loop pair in this bin is no unit of its test and must not lower the
        // degrees of freedom.
        if (g.base.empty())
            continue;
        std::vector<double> sb, sf, dl;
        for (std::size_t k = 0; k < g.base.size(); ++k) {
            sb.push_back(Scaled(g.base[k], r.logScale));
            sf.push_back(Scaled(g.fresh[k], r.logScale));
            // On the log scale this difference is the log of the loop pair's ratio.
            dl.push_back(sf.back() - sb.back());
            // Compares the figures as measured, each NEW loop only with its own BASE loop; a tie
            // adds a half.
            slower += g.fresh[k] > g.base[k] ? 1.0 : g.fresh[k] == g.base[k] ? 0.5 : 0.0;
        }
        mBase.push_back(Mean(sb));
        mNew.push_back(Mean(sf));
        d.push_back(mNew.back() - mBase.back());
        within.push_back(std::move(dl));
    }
    r.baseUnits = r.newUnits = d.size();
    const double mb = Mean(mBase), mn = Mean(mNew);
    r.baseMs = r.logScale ? std::exp(mb) : mb;
    r.newMs = r.logScale ? std::exp(mn) : mn;
    r.ratio = RatioOf(r.newMs, r.baseMs);
    const TTest t = OneSampleTest(d, level);
    r.df = t.df;
    r.rawP = r.p = t.p;
    const double p = static_cast<double>(d.size());
    double cov = 0.0;
    for (std::size_t k = 0; k < d.size(); ++k)
        cov += (mNew[k] - mn) * (mBase[k] - mb);
    // The covariance of the two sides' summaries over the run pairs, with the same n - 1 as a
    // sample variance and so undefined below two.
    cov = d.size() >= 2 ? cov / (p - 1.0) : kNan;
    // Two runs flown side by side tend to move together, so Fieller's interval needs the
    // covariance of the two means as well as their variances.
    r.ci = RatioInterval(r, t, level, Variance(mNew) / p, Variance(mBase) / p, cov / p, mn, mb);
    r.slowerShare = slower / static_cast<double>(count);
    r.spread = LevelsOf(within, Variance(d));
    j.tested = d.size() >= 2;
    r.spreadKnown = j.tested;
    // A round of BASE NEW NEW BASE yields two run pairs, so one round halves the variance of the
    // mean. The degrees of freedom follow: 10 rounds are 20 run pairs and give 19.
    j.unitVariance = Variance(d) / Scale2(r) / 2.0; // two run pairs a round
    j.df = [](long rounds) { return 2.0 * static_cast<double>(rounds) - 1.0; };
    return j;
}

// Holm across the bins and the overall as one family, the looks, every
// verdict and, for the undecided, the units that would decide them.
void DecideAll(Comparison& c, std::vector<Judged>& bins, Judged& overall, long current)
{
    // The bins come first in path order and the overall last; the adjusted values are read back
    // below by the same positions.
    std::vector<double> raw;
    for (const Judged& b : bins)
        raw.push_back(b.result.rawP);
    raw.push_back(overall.result.rawP);
    const std::vector<double> adjusted = HolmAdjust(raw);
    const double family = static_cast<double>(
        std::count_if(raw.begin(), raw.end(), [](double p) { return !std::isnan(p); }));
    auto decide = [&](Judged& j, double holm) {
        BinComparison& b = j.result;
        // The NaN test has to come first, because std::min(1.0, NaN) returns 1.0 and an untested
        // bin would then show a real p.
        b.p = std::isnan(holm) ? holm : std::min(1.0, holm * c.looks);
        b.verdict = Decide(b.p, b.ci, j.tested, c.rule);
        if (b.verdict != Verdict::Unknown || !b.spreadKnown)
            return;
        NeededPlan plan;
        // The change as a share on either scale: log(1.05) = 0.049 in logs, or (21 - 20) / 20 =
        // 0.05 in milliseconds.
        plan.estimate = b.logScale ? std::log(b.ratio) : (b.newMs - b.baseMs) / Relative(b);
        plan.logScale = b.logScale;
        const double unit = j.unitVariance;
        plan.se = [unit](long n) { return std::sqrt(unit / static_cast<double>(n)); };
        plan.df = j.df;
        // Rounds when paired; otherwise the smaller side, as the plan assumes equally many units
        // on both.
        plan.current = c.paired ? current : static_cast<long>(std::min(b.baseUnits, b.newUnits));
        // The strictest step of Holm's procedure, which compares the smallest p with alpha over
        // the family's size. At an alpha of 0.05 with 10 tested members and 2 looks this is
        // 0.0025. The maximum keeps a family of 0 from dividing.
        plan.alpha = c.rule.alpha / (std::max(family, 1.0) * c.looks);
        plan.level = c.level;
        plan.threshold = c.rule.threshold;
        plan.cap = c.neededCap;
        b.needed = UnitsNeeded(plan);
    };
    for (std::size_t i = 0; i < bins.size(); ++i)
        decide(bins[i], adjusted[i]);
    decide(overall, adjusted.back());
    c.overall = overall.result;
    c.bins.clear();
    for (const Judged& b : bins)
        c.bins.push_back(b.result);
    // A slower bin overrides the overall verdict, while a faster or undecided bin leaves it as it
    // is.
    c.verdict = c.overall.verdict;
    for (const BinComparison& b : c.bins)
        if (b.verdict == Verdict::Slower)
            c.verdict = Verdict::Slower;
}

void PlaceBins(std::vector<Judged>& judged, Judged& overall, const PathBins& bins)
{
    // Relies on one Judged per bin, in the order of the path's bins.
    for (std::size_t i = 0; i < bins.bins.size(); ++i) {
        judged[i].result.segment = bins.bins[i].segment;
        judged[i].result.from = bins.bins[i].from;
        judged[i].result.to = bins.bins[i].to;
    }
    overall.result.from = 0.0;
    overall.result.to = bins.loopLength;
}

Comparison Start(const CompareSettings& s, bool paired)
{
    Comparison c;
    c.rule = s.rule;
    c.metric = s.metric;
    c.paired = paired;
    // At least 1, because the interval's level and the planned alpha are divided by it.
    c.looks = std::max(s.looks, 1);
    // Five looks give intervals at 0.99. The 0.05 is fixed here and does not follow the rule's
    // alpha.
    c.level = 1.0 - 0.05 / c.looks;
    c.neededCap = s.neededCap;
    return c;
}

std::size_t RunsOf(const std::vector<LoopSample>& loops)
{
    std::vector<std::size_t> runs;
    for (const LoopSample& s : loops)
        runs.push_back(s.run);
    // std::unique only drops neighbours that are equal, so the run numbers must be sorted first.
    std::sort(runs.begin(), runs.end());
    return static_cast<std::size_t>(std::unique(runs.begin(), runs.end()) - runs.begin());
}

// The one-way analysis of variance of a side's overall figures by run.
double RunsDifferP(const SideValues& overall)
{
    // An analysis of variance between runs needs two of them; NaN then keeps CautionText quiet.
    if (overall.Runs() < 2)
        return kNan;
    std::vector<std::vector<double>> groups;
    const bool logScale = AllAbove0(overall.byRun);
    for (const std::vector<double>& run : overall.byRun) {
        groups.emplace_back();
        for (double v : run)
            groups.back().push_back(Scaled(v, logScale));
    }
    return OneWayAnova(groups).p;
}

} // namespace

Comparison CompareLoops(const std::vector<LoopSample>& base, const std::vector<LoopSample>& fresh,
                        const PathBins& bins, const CompareSettings& settings)
{
    Comparison c = Start(settings, false);
    c.baseLoops = base.size();
    c.newLoops = fresh.size();
    c.baseRuns = RunsOf(base);
    c.newRuns = RunsOf(fresh);
    const std::size_t n = bins.bins.size();
    // Per bin, and the overall last, each side's figures by run.
    auto columns = [n](const std::vector<LoopSample>& loops) {
        std::vector<SideValues> cols(n + 1);
        for (const LoopSample& s : loops) {
            if (std::isfinite(s.overall))
                cols[n].Add(s.run, s.overall);
            for (const LoopBin& b : s.bins) {
                // Index n is the overall's column, so a bin number at or past n would mix into it
                // or run off the end.
                if (b.bin >= n)
                    continue;
                // A loop whose value is not finite is counted as short instead of entering the
                // figures, which lets the output tell it from a loop that never came here.
                if (std::isfinite(b.value))
                    cols[b.bin].Add(s.run, b.value);
                else
                    ++cols[b.bin].shortLoops;
            }
        }
        return cols;
    };
    const std::vector<SideValues> a = columns(base), b = columns(fresh);
    std::vector<Judged> judged;
    for (std::size_t i = 0; i < n; ++i) {
        judged.push_back(JudgeUnpaired(a[i], b[i], c.level));
        judged.back().result.shortLoops = a[i].shortLoops + b[i].shortLoops;
    }
    Judged overall = JudgeUnpaired(a[n], b[n], c.level);
    PlaceBins(judged, overall, bins);
    // The 0 is not read: for an unpaired comparison DecideAll takes the current units from each
    // bin.
    DecideAll(c, judged, overall, 0);
    c.baseRunsP = RunsDifferP(a[n]);
    c.newRunsP = RunsDifferP(b[n]);
    return c;
}

Comparison ComparePairs(const std::vector<LoopPair>& pairs, int rounds, const PathBins& bins,
                        const CompareSettings& settings)
{
    Comparison c = Start(settings, true);
    c.rounds = rounds;
    c.pairs = pairs.size();
    c.baseLoops = c.newLoops = pairs.size();
    const std::size_t n = bins.bins.size();
    // Per bin, and the overall last, the loop pairs by run pair.
    std::map<std::size_t, std::size_t> runPair; // BASE run -> its index among the run pairs
    // Run pairs are numbered 0, 1, 2 in order of first appearance, and a run already present keeps
    // its index: BASE runs 4, 4, 7 give 4 -> 0 and 7 -> 1.
    for (const LoopPair& pair : pairs)
        runPair.emplace(pair.base->run, runPair.size());
    c.runPairs = runPair.size();
    c.baseRuns = c.newRuns = runPair.size();
    std::vector<std::vector<PairValues>> cols(n + 1, std::vector<PairValues>(runPair.size()));
    // A loop pair counts only when both its figures are finite. Otherwise a bin gets one short
    // loop for each side that lacks a figure, 1 or 2, and the overall gets none.
    auto add = [&](std::size_t bin, std::size_t g, double b, double f) {
        if (std::isfinite(b) && std::isfinite(f)) {
            cols[bin][g].base.push_back(b);
            cols[bin][g].fresh.push_back(f);
        } else if (bin < n) {
            cols[bin][g].shortLoops += (std::isfinite(b) ? 0 : 1) + (std::isfinite(f) ? 0 : 1);
        }
    };
    for (const LoopPair& pair : pairs) {
        const std::size_t g = runPair[pair.base->run];
        add(n, g, pair.base->overall, pair.fresh->overall);
        // Walks both loops' bin lists like a merge, which needs them in ascending bin order. A bin
        // that only one loop has is passed over: BASE bins 1, 2, 4 against NEW bins 2, 4 pair up
        // at 2 and 4.
        auto x = pair.base->bins.begin(), y = pair.fresh->bins.begin();
        while (x != pair.base->bins.end() && y != pair.fresh->bins.end()) {
            if (x->bin < y->bin) {
                ++x;
            } else if (y->bin < x->bin) {
                ++y;
            } else {
                if (x->bin < n)
                    add(x->bin, g, x->value, y->value);
                ++x;
                ++y;
            }
        }
    }
    std::vector<Judged> judged;
    for (std::size_t i = 0; i < n; ++i) {
        judged.push_back(JudgePaired(cols[i], c.level));
        for (const PairValues& g : cols[i])
            judged.back().result.shortLoops += g.shortLoops;
    }
    Judged overall = JudgePaired(cols[n], c.level);
    PlaceBins(judged, overall, bins);
    DecideAll(c, judged, overall, rounds);

    // Always in logs, whatever scale the overall was tested on, so loop pairs with a figure of 0
    // are left out here.
    std::vector<double> logBase, logNew, logRatio;
    for (const PairValues& g : cols[n])
        for (std::size_t k = 0; k < g.base.size(); ++k)
            if (g.base[k] > 0.0 && g.fresh[k] > 0.0) {
                logBase.push_back(std::log(g.base[k]));
                logNew.push_back(std::log(g.fresh[k]));
                logRatio.push_back(logNew.back() - logBase.back());
            }
    const double sdBase = StandardDeviation(logBase), sdNew = StandardDeviation(logNew);
    c.pairedSpread = StandardDeviation(logRatio);
    // Variances of independent sides add up: spreads of 0.03 and 0.04 would give 0.05 without
    // pairing.
    c.unpairedSpread = std::sqrt(sdBase * sdBase + sdNew * sdNew);
    return c;
}

std::vector<LoopPair> PairRoundLoops(const std::vector<LoopSample>& base,
                                     const std::vector<LoopSample>& fresh)
{
    // Both sides come run by run, loop by loop: index NEW's loops once.
    std::map<std::pair<std::size_t, int>, const LoopSample*> newLoops;
    for (const LoopSample& f : fresh)
        newLoops.emplace(std::make_pair(f.run, f.loop), &f);
    std::vector<LoopPair> pairs;
    for (const LoopSample& b : base) {
        // A BASE loop without its counterpart in NEW makes no pair, and NEW loops left over are
        // dropped as well.
        const auto it = newLoops.find({b.run, b.loop});
        if (it != newLoops.end())
            pairs.push_back({static_cast<int>(b.run / 2), &b, it->second});
    }
    return pairs;
}

bool SidesApartInTime(const std::vector<double>& baseStarts, const std::vector<double>& newStarts)
{
    if (baseStarts.empty() || newStarts.empty())
        return false;
    // One unknown start leaves the question open; the check also has to precede minmax_element,
    // whose ordering a NaN would break.
    for (const std::vector<double>* side : {&baseStarts, &newStarts})
        for (double t : *side)
            if (!std::isfinite(t))
                return false;
    const auto [baseLo, baseHi] = std::minmax_element(baseStarts.begin(), baseStarts.end());
    const auto [newLo, newHi] = std::minmax_element(newStarts.begin(), newStarts.end());
    // Strict on both sides: starts of 1, 2 against 3, 4 are apart, but 1, 3 against 3, 4 are not.
    return *baseHi < *newLo || *newHi < *baseLo;
}

int ExitStatus(const Comparison& comparison)
{
    // Tested first, so a slower bin gives 1 even when the overall is undecided; undecided bins
    // alone do not give 3.
    if (comparison.verdict == Verdict::Slower)
        return 1;
    return comparison.overall.verdict == Verdict::Unknown ? 3 : 0;
}
