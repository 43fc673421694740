#include "analysis/rank_tests.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <boost/math/distributions/normal.hpp>

namespace {

constexpr double kExactUPairs = 2500.0;
constexpr double kExactKsPairs = 1.0e6;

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

// P(D >= d) for n values against m without ties, by walking the lattice of
// (i, j) and keeping the paths inside the band; each row is scaled so that
// the last cell holds the share of all C(n + m, n) paths.
double KsExactP(std::size_t n, std::size_t m, double d)
{
    if (m > n)
        std::swap(n, m);
    const double md = static_cast<double>(m);
    const double nd = static_cast<double>(n);
    // The gaps are multiples of 1 / (n m): put the band's edge half a step
    // below d so that rounding cannot move a path across it.
    const double q = (0.5 + std::floor(d * md * nd - 1e-7)) / (md * nd);
    std::vector<double> u(n + 1);
    for (std::size_t j = 0; j <= n; ++j)
        u[j] = static_cast<double>(j) / nd > q ? 0.0 : 1.0;
    for (std::size_t i = 1; i <= m; ++i) {
        const double w = static_cast<double>(i) / static_cast<double>(i + n);
        const double fi = static_cast<double>(i) / md;
        u[0] = fi > q ? 0.0 : w * u[0];
        for (std::size_t j = 1; j <= n; ++j)
            u[j] = std::fabs(fi - static_cast<double>(j) / nd) > q ? 0.0 : w * u[j] + u[j - 1];
    }
    return std::clamp(1.0 - u[n], 0.0, 1.0);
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

TestResult KolmogorovSmirnov(const std::vector<double>& x, const std::vector<double>& y)
{
    TestResult r;
    const std::size_t n = x.size();
    const std::size_t m = y.size();
    if (n == 0 || m == 0)
        return r;
    std::vector<double> a(x), b(y);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::size_t i = 0, j = 0;
    double d = 0.0;
    while (i < n && j < m) {
        const double v = std::min(a[i], b[j]);
        while (i < n && a[i] == v)
            ++i;
        while (j < m && b[j] == v)
            ++j;
        d = std::max(d, std::fabs(static_cast<double>(i) / static_cast<double>(n) -
                                  static_cast<double>(j) / static_cast<double>(m)));
    }
    r.statistic = d;
    const double nd = static_cast<double>(n);
    const double md = static_cast<double>(m);
    if (nd * md <= kExactKsPairs) {
        r.p = KsExactP(n, m, d);
        r.exact = true;
    } else {
        const double e = std::sqrt(nd * md / (nd + md));
        r.p = KolmogorovQ((e + 0.12 + 0.11 / e) * d);
    }
    return r;
}

double KolmogorovQ(double lambda)
{
    if (!(lambda > 0.0))
        return 1.0;
    if (lambda < 1.0) {
        // The series of the distribution function converges fast here.
        const double pi = 3.14159265358979323846;
        double sum = 0.0;
        for (int k = 1; k < 100; ++k) {
            const double odd = 2.0 * k - 1.0;
            const double term = std::exp(-odd * odd * pi * pi / (8.0 * lambda * lambda));
            sum += term;
            if (term < 1e-17 * sum)
                break;
        }
        return std::clamp(1.0 - std::sqrt(2.0 * pi) / lambda * sum, 0.0, 1.0);
    }
    double sum = 0.0;
    for (int k = 1; k < 100; ++k) {
        const double term = std::exp(-2.0 * k * k * lambda * lambda);
        sum += (k % 2 == 1 ? 2.0 : -2.0) * term;
        if (term < 1e-17)
            break;
    }
    return std::clamp(sum, 0.0, 1.0);
}

double RankTestP(const std::vector<double>& x, const std::vector<double>& y)
{
    return std::min(MannWhitneyU(x, y).p, KolmogorovSmirnov(x, y).p);
}

double SmallestRankTestP(std::size_t n, std::size_t m)
{
    if (n == 0 || m == 0)
        return 1.0;
    std::vector<double> x(n), y(m);
    std::iota(x.begin(), x.end(), 0.0);
    std::iota(y.begin(), y.end(), static_cast<double>(n));
    return RankTestP(x, y);
}
