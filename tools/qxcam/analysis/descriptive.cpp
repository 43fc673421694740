/*
 * Order statistics and moments over plain vectors of doubles. The InPlace variants use a partial
 * selection instead of a full sort and leave the caller's values reordered. The values must not
 * hold NaN, which has no place in the ordering the selection needs.
 */
#include "analysis/descriptive.h"

#include <algorithm>
#include <cmath>

double MedianInPlace(std::vector<double>& values)
{
    const std::size_t n = values.size();
    if (n == 0)
        return std::nan("");
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (n % 2 == 1)
        return *middle;
    // The selection leaves nothing larger before the middle, so the largest value there is the
    // other middle one: 4, 1, 3, 2 gives 3 and 2, hence 2.5.
    const double upper = *middle;
    const double lower = *std::max_element(values.begin(), middle);
    return (lower + upper) / 2.0;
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
    // The clamp lifts q = 0 to rank 1. It needs n of at least 1, which the callers here ensure by
    // returning early on an empty sample. For n = 250 and q = 0.99, 247.5 becomes rank 248, index
    // 247.
    return static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(n))) - 1;
}

double NearestRank(const std::vector<double>& sorted, double q)
{
    if (sorted.empty())
        return std::nan("");
    return sorted[NearestRankIndex(sorted.size(), q)];
}

double NearestRankInPlace(std::vector<double>& values, double q)
{
    if (values.empty())
        return std::nan("");
    const auto at =
        values.begin() + static_cast<std::ptrdiff_t>(NearestRankIndex(values.size(), q));
    std::nth_element(values.begin(), at, values.end());
    return *at;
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

double StandardDeviation(const std::vector<double>& values)
{
    if (values.size() < 2)
        return std::nan("");
    const double mean = Mean(values);
    double sum = 0.0;
    for (double v : values)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / static_cast<double>(values.size() - 1));
}
