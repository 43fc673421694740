/*
 * Ranks the sizes of the nonzero differences, adds up the ranks of the positive ones and turns
 * that sum into a two-sided p, from a table of exact probabilities or from the normal curve. The
 * smallest reachable p is found by running the same test on made-up data, so it follows the same
 * choice between the two.
 */
#include "analysis/signed_rank.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// At 400 ranks the table has 80201 entries and is updated once per rank, so the work grows with
// the cube of n.
constexpr std::size_t kExactLimit = 400;

// P(T+ = t) for n ranks: each rank is in the positive sum with
// probability 1/2, independently.
std::vector<double> SignedRankDistribution(std::size_t n)
{
    std::vector<double> p(n * (n + 1) / 2 + 1, 0.0);
    p[0] = 1.0;
    std::size_t top = 0;
    for (std::size_t r = 1; r <= n; ++r) {
        top += r;
        // Going downwards keeps p[t - r] at its value from before rank r; upwards, the rank could
        // be counted twice. For n = 2 the table goes from {1, 0, 0, 0} to {0.5, 0.5, 0, 0} and
        // then to 0.25 in all four places.
        for (std::size_t t = top; t >= r; --t)
            p[t] = 0.5 * p[t] + 0.5 * p[t - r];
        for (std::size_t t = 0; t < r; ++t)
            p[t] *= 0.5;
    }
    return p;
}

} // namespace

TestResult WilcoxonSignedRank(const std::vector<double>& differences)
{
    TestResult r;
    std::vector<double> d;
    for (double v : differences)
        if (v != 0.0)
            d.push_back(v);
    const std::size_t n = d.size();
    if (n == 0)
        return r;
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return std::fabs(d[a]) < std::fabs(d[b]); });
    double tPlus = 0.0;
    double tieTerm = 0.0;
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && std::fabs(d[order[j]]) == std::fabs(d[order[i]]))
            ++j;
        // Positions i to j - 1 hold ranks i + 1 to j, and the group shares their mean: for sizes
        // 1, 2, 2, 3 the pair gets (2 + 3) / 2 = 2.5. A group of one adds 0 to tieTerm, a pair
        // adds 6, so tieTerm stays 0 exactly when there are no ties.
        const double rank = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2.0;
        for (std::size_t k = i; k < j; ++k)
            if (d[order[k]] > 0.0)
                tPlus += rank;
        const double t = static_cast<double>(j - i);
        tieTerm += t * t * t - t;
        i = j;
    }
    r.statistic = tPlus;
    const double nd = static_cast<double>(n);
    const double mean = nd * (nd + 1.0) / 4.0;

    if (tieTerm == 0.0 && n <= kExactLimit) {
        const std::vector<double> p = SignedRankDistribution(n);
        const std::size_t t = static_cast<std::size_t>(std::llround(tPlus));
        double below = 0.0, above = 0.0;
        for (std::size_t k = 0; k < p.size(); ++k) {
            if (k <= t)
                below += p[k];
            if (k >= t)
                above += p[k];
        }
        // Both tails include t itself, so twice the smaller one can pass 1 and is capped. Three
        // positive differences give t = 6, above = 1/8 and p = 0.25.
        r.p = std::min(1.0, 2.0 * std::min(below, above));
        r.exact = true;
        return r;
    }
    const double variance = nd * (nd + 1.0) * (2.0 * nd + 1.0) / 24.0 - tieTerm / 48.0;
    if (!(variance > 0.0))
        return r;
    r.p = NormalTwoSided(std::fabs(tPlus - mean) / std::sqrt(variance));
    return r;
}

double SmallestSignedRankP(std::size_t n)
{
    std::vector<double> d(n);
    std::iota(d.begin(), d.end(), 1.0);
    return WilcoxonSignedRank(d).p;
}
