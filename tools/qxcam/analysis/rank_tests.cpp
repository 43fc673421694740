#include "analysis/rank_tests.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include <boost/math/distributions/normal.hpp>

namespace {

constexpr double kExactUPairs = 2500.0;

// P(U = u) for n values against m, no ties: the largest value is one of x
// with probability n / (n + m) and then beats all m values of y.
std::vector<double> UDistribution(std::size_t n, std::size_t m)
{
    // row[j] holds the distribution for (i, j) as i rises.
    std::vector<std::vector<double>> row(m + 1, std::vector<double>(1, 1.0));
    for (std::size_t i = 1; i <= n; ++i) {
        std::vector<std::vector<double>> next(m + 1);
        next[0] = std::vector<double>(1, 1.0);
        for (std::size_t j = 1; j <= m; ++j) {
            std::vector<double>& p = next[j];
            p.assign(i * j + 1, 0.0);
            const double wx = static_cast<double>(i) / static_cast<double>(i + j);
            const double wy = 1.0 - wx;
            const std::vector<double>& fromX = row[j];      // (i - 1, j), shifted by j
            const std::vector<double>& fromY = next[j - 1]; // (i, j - 1)
            for (std::size_t u = 0; u < fromX.size(); ++u)
                p[u + j] += wx * fromX[u];
            for (std::size_t u = 0; u < fromY.size(); ++u)
                p[u] += wy * fromY[u];
        }
        row.swap(next);
    }
    return row[m];
}

// Ranks from 1, ties given their mean rank, and the tie term sum(t^3 - t).
std::vector<double> Ranks(const std::vector<double>& values, double* tieTerm)
{
    const std::size_t n = values.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> rank(n);
    *tieTerm = 0.0;
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && values[order[j]] == values[order[i]])
            ++j;
        const double mean = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2.0;
        for (std::size_t k = i; k < j; ++k)
            rank[order[k]] = mean;
        const double t = static_cast<double>(j - i);
        *tieTerm += t * t * t - t;
        i = j;
    }
    return rank;
}

} // namespace

double NormalTwoSided(double z)
{
    const boost::math::normal normal;
    return std::min(1.0, 2.0 * boost::math::cdf(boost::math::complement(normal, z)));
}

TestResult MannWhitneyU(const std::vector<double>& x, const std::vector<double>& y)
{
    TestResult r;
    const std::size_t n = x.size();
    const std::size_t m = y.size();
    if (n == 0 || m == 0)
        return r;
    std::vector<double> all(x);
    all.insert(all.end(), y.begin(), y.end());
    double tieTerm = 0.0;
    const std::vector<double> rank = Ranks(all, &tieTerm);
    double rankSumX = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        rankSumX += rank[i];
    const double nd = static_cast<double>(n);
    const double md = static_cast<double>(m);
    r.statistic = rankSumX - nd * (nd + 1.0) / 2.0;
    const double larger = std::max(r.statistic, nd * md - r.statistic);

    if (tieTerm == 0.0 && nd * md <= kExactUPairs) {
        const std::vector<double> p = UDistribution(n, m);
        const std::size_t from = static_cast<std::size_t>(std::llround(larger));
        double tail = 0.0;
        for (std::size_t u = from; u < p.size(); ++u)
            tail += p[u];
        r.p = std::min(1.0, 2.0 * tail);
        r.exact = true;
        return r;
    }
    const double total = nd + md;
    const double variance = nd * md / 12.0 * ((total + 1.0) - tieTerm / (total * (total - 1.0)));
    if (!(variance > 0.0))
        return r; // every value the same: nothing tells the samples apart
    r.p = NormalTwoSided((larger - nd * md / 2.0 - 0.5) / std::sqrt(variance));
    return r;
}
