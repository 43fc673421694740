/*
 * Computes medians, nearest-rank percentiles, means and variances of samples held in memory. The
 * order statistics select with std::nth_element instead of sorting, so the in-place forms leave
 * the caller's values in another order, while Median works on its own copy. The vector forms hand
 * their data to the pointer forms, and both percentile readers share NearestRankIndex, so they
 * pick the same rank.
 */
#include "analysis/descriptive.h"

#include <algorithm>
#include <cmath>

double MedianInPlace(double* values, std::size_t n)
{
    if (n == 0)
        return std::nan("");
    double* const middle = values + n / 2;
    std::nth_element(values, middle, values + n);
    if (n % 2 == 1)
        return *middle;
    const double upper = *middle;
    // nth_element leaves nothing greater than *middle before it, so the lower middle value is the
    // largest of that part: 4, 1, 3, 2 gives upper 3, lower 2 and a median of 2.5.
    const double lower = *std::max_element(values, middle);
    return (lower + upper) / 2.0;
}

double MedianInPlace(std::vector<double>& values)
{
    return MedianInPlace(values.data(), values.size());
}

double Median(std::vector<double> values)
{
    return MedianInPlace(values);
}

std::size_t NearestRankIndex(std::size_t n, double q)
{
    // q * n lands a rounding step above a whole rank (0.99 * 100), which
    // must not move it up a rank.
    const double rank = std::ceil(q * static_cast<double>(n) * (1.0 - 1e-12));
    // Needs n of at least 1, or the clamp's bounds would cross. Ranks count from 1 and indices
    // from 0: 250 values at q = 0.99 give rank 248, index 247.
    return static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(n))) - 1;
}

double NearestRank(const std::vector<double>& sorted, double q)
{
    if (sorted.empty())
        return std::nan("");
    return sorted[NearestRankIndex(sorted.size(), q)];
}

double NearestRankInPlace(double* values, std::size_t n, double q)
{
    if (n == 0)
        return std::nan("");
    double* const at = values + NearestRankIndex(n, q);
    std::nth_element(values, at, values + n);
    return *at;
}

double NearestRankInPlace(std::vector<double>& values, double q)
{
    return NearestRankInPlace(values.data(), values.size(), q);
}

double Mean(const std::vector<double>& values)
{
    if (values.empty())
        return std::nan("");
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

namespace {

// The squares of the values about their mean.
double Squares(const std::vector<double>& values)
{
    const double mean = Mean(values);
    double sum = 0.0;
    for (double v : values)
        sum += (v - mean) * (v - mean);
    return sum;
}

} // namespace

double Variance(const std::vector<double>& values)
{
    if (values.size() < 2)
        return std::nan("");
    return Squares(values) / static_cast<double>(values.size() - 1);
}

double StandardDeviation(const std::vector<double>& values)
{
    return std::sqrt(Variance(values));
}

double PooledVariance(const std::vector<double>& a, const std::vector<double>& b)
{
    // Subtracted as doubles, since the unsigned sizes would wrap around below two values.
    const double degrees = static_cast<double>(a.size() + b.size()) - 2.0;
    if (!(degrees > 0.0))
        return std::nan("");
    double sum = 0.0;
    for (const std::vector<double>* s : {&a, &b})
        if (s->size() >= 2)
            sum += Squares(*s);
    return sum / degrees;
}
