/*
 * Finds where the level of a series shifts and by how much. FindLevelChanges first gathers split
 * points through SplitRecursively and BestSplit, then walks them again in point order to size each
 * against its neighbours. BestSplit flattens the points into one sample, scores the boundaries
 * with Divergence and tests the best one. The values must be logarithms, because the sizes are
 * turned back with exp.
 */
#include "history/change_points.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/descriptive.h"
#include "analysis/student_t.h"

namespace {

// Sums over ranks of the values seen so far: how many and their total, below
// a rank (a Fenwick tree).
class RankSums {
  public:
    explicit RankSums(std::size_t size) : count_(size + 1, 0.0), sum_(size + 1, 0.0) {}
    void Add(std::size_t rank, double value)
    {
        // i & (~i + 1) is the lowest set bit of i. Slots count from 1, as a zero index would never
        // advance: with 8 ranks, rank 4 updates slots 5, 6 and 8.
        for (std::size_t i = rank + 1; i < count_.size(); i += i & (~i + 1)) {
            count_[i] += 1.0;
            sum_[i] += value;
        }
    }
    // Of the ranks below `rank`.
    void Below(std::size_t rank, double* count, double* sum) const
    {
        *count = 0.0;
        *sum = 0.0;
        for (std::size_t i = rank; i > 0; i -= i & (~i + 1)) {
            *count += count_[i];
            *sum += sum_[i];
        }
    }

  private:
    std::vector<double> count_, sum_;
};

// within[k]: the sum of |v_i - v_j| over i < j < k, for k = 0..n.
std::vector<double> PairSums(const std::vector<double>& v)
{
    const std::size_t n = v.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Equal values get different ranks, which is harmless: a tie adds a difference of zero whether
    // it counts as below or above.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
    std::vector<std::size_t> rank(n);
    for (std::size_t r = 0; r < n; ++r)
        rank[order[r]] = r;
    RankSums sums(n);
    std::vector<double> within(n + 1, 0.0);
    double total = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        double below = 0.0, belowSum = 0.0;
        sums.Below(rank[k], &below, &belowSum);
        const double seen = static_cast<double>(k);
        const double above = seen - below, aboveSum = total - belowSum;
        // The new value's distance to all earlier ones, without visiting them. For 1, 4, 2 the
        // last step has 1 below and 4 above, adding (2 - 1) + (4 - 2) to the 3 so far, so within
        // ends at 6.
        within[k + 1] = within[k] + (v[k] * below - belowSum) + (aboveSum - v[k] * above);
        sums.Add(rank[k], v[k]);
        total += v[k];
    }
    return within;
}

std::vector<double> Flatten(const SeriesPoints& points, std::size_t from, std::size_t to,
                            std::vector<std::size_t>* offsets)
{
    // offsets[i] is where point from + i starts in the values, and one last entry holds their
    // count. An empty point repeats its offset.
    std::vector<double> values;
    offsets->assign(1, 0);
    for (std::size_t k = from; k < to; ++k) {
        values.insert(values.end(), points[k].begin(), points[k].end());
        offsets->push_back(values.size());
    }
    return values;
}

} // namespace

std::vector<double> Divergence(const std::vector<double>& values,
                               const std::vector<std::size_t>& splits)
{
    const std::size_t n = values.size();
    const std::vector<double> left = PairSums(values);
    std::vector<double> reversed(values.rbegin(), values.rend());
    const std::vector<double> fromRight = PairSums(reversed); // [j]: of the last j values
    const double all = left[n];
    std::vector<double> q;
    q.reserve(splits.size());
    for (std::size_t k : splits) {
        const double m = static_cast<double>(k), r = static_cast<double>(n - k);
        const double withinX = left[k], withinY = fromRight[n - k];
        // Pairs across the split are what remains of all pairs once those inside each side are
        // taken off. For 0, 0, 4, 4 split at 2, across is 16, e is 8 and Q is 8.
        const double across = all - withinX - withinY;
        const double e = 2.0 * across / (m * r) - withinX / (m * (m - 1.0) / 2.0) -
                         withinY / (r * (r - 1.0) / 2.0);
        q.push_back(m * r / (m + r) * e);
    }
    return q;
}

Split BestSplit(const SeriesPoints& points, std::size_t from, std::size_t to)
{
    Split best;
    std::vector<std::size_t> offsets;
    const std::vector<double> values = Flatten(points, from, to, &offsets);
    const std::size_t n = values.size();
    std::vector<std::size_t> splits, at;
    // An offset equal to the one before follows an empty point and cuts the values at the same
    // place; counting it twice would inflate the Bonferroni factor.
    for (std::size_t k = 1; k + 1 < offsets.size(); ++k)
        if (offsets[k] != offsets[k - 1] && offsets[k] >= kMinRunsASide &&
            n - offsets[k] >= kMinRunsASide) {
            splits.push_back(offsets[k]);
            at.push_back(from + k);
        }
    if (splits.empty())
        return best;
    const std::vector<double> q = Divergence(values, splits);
    // On equal divergence the earliest boundary wins.
    const std::size_t i =
        static_cast<std::size_t>(std::max_element(q.begin(), q.end()) - q.begin());
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(splits[i]);
    const TTest t = PooledTest({values.begin(), middle}, {middle, values.end()}, 0.95);
    best.point = at[i];
    best.candidates = splits.size();
    // With 10 candidates a p of 0.004 becomes 0.04. The order of the arguments matters: std::min
    // gives 1.0 if the product is NaN, so a NaN p still means that there was no candidate.
    best.p = std::min(1.0, t.p * static_cast<double>(splits.size()));
    return best;
}

namespace {

void SplitRecursively(const SeriesPoints& points, std::size_t from, std::size_t to, double level,
                      std::vector<std::pair<std::size_t, double>>* found)
{
    const Split s = BestSplit(points, from, to);
    // Written as a negation so that the NaN of a stretch without candidates also ends the
    // recursion. A split lies strictly inside its stretch, so both parts are shorter.
    if (!(s.p < level))
        return;
    found->emplace_back(s.point, s.p);
    SplitRecursively(points, from, s.point, level, found);
    SplitRecursively(points, s.point, to, level, found);
}

} // namespace

std::vector<LevelChange> FindLevelChanges(const SeriesPoints& points, double level)
{
    std::vector<std::pair<std::size_t, double>> found;
    SplitRecursively(points, 0, points.size(), level, &found);
    // The recursion reports a split before those to its left; the neighbour lookups below need
    // point order.
    std::sort(found.begin(), found.end());
    std::vector<LevelChange> changes;
    for (std::size_t c = 0; c < found.size(); ++c) {
        // With changes at 3 and 7 of 10 points, the first compares points 0-2 with 3-6, the second
        // 3-6 with 7-9.
        const std::size_t from = c == 0 ? 0 : found[c - 1].first;
        const std::size_t at = found[c].first;
        const std::size_t to = c + 1 < found.size() ? found[c + 1].first : points.size();
        std::vector<std::size_t> offsets;
        const std::vector<double> values = Flatten(points, from, to, &offsets);
        const std::size_t split = offsets[at - from];
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(split);
        const std::vector<double> a(values.begin(), middle), b(middle, values.end());
        const TTest t = PooledTest(a, b, 0.95);
        LevelChange change;
        change.point = at;
        // The p stays that of the split that found the change, though the interval comes from the
        // test between neighbours, which may cover a shorter stretch.
        change.p = found[c].second;
        change.ratio = std::exp(t.estimate);
        change.lo = std::exp(t.ci.lo);
        change.hi = std::exp(t.ci.hi);
        // The exp of a mean of logarithms is a geometric mean, so after / before agrees with the
        // ratio.
        change.before = std::exp(Mean(a));
        change.after = std::exp(Mean(b));
        change.runsBefore = split;
        change.runsAfter = values.size() - split;
        changes.push_back(change);
    }
    return changes;
}
