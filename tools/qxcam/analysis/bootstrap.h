// Bootstrap percentile intervals of a ratio of medians. The resampling is
// driven by a seeded 64-bit Mersenne Twister (std::mt19937_64, which is the
// same on every platform) and index = draw mod n, so the same input and
// seed give the same interval everywhere.
#ifndef QXCAM_ANALYSIS_BOOTSTRAP_H
#define QXCAM_ANALYSIS_BOOTSTRAP_H

#include <cstdint>
#include <vector>

struct Interval {
    double lo;
    double hi;
};

// The resamples the commands draw for each interval.
constexpr int kBootstrapResamples = 10000;

// Two independent samples: each resample draws base.size() values from
// base and fresh.size() from fresh, with replacement, and gives
// median(fresh*) / median(base*). The interval runs from the
// nearest-rank (1 - level) / 2 quantile of the resampled ratios to the
// (1 + level) / 2 quantile. NaN bounds when a sample is empty.
Interval BootstrapRatioOfMedians(const std::vector<double>& base, const std::vector<double>& fresh,
                                 int resamples, std::uint64_t seed, double level);

// Paired log ratios in groups that are resampled whole (the rounds of an
// interleaved run): each resample draws groups.size() groups with
// replacement, pools their values and gives exp(median). Empty groups are
// left out first; NaN bounds when no value is left.
Interval BootstrapGroupedMedianRatio(const std::vector<std::vector<double>>& groups, int resamples,
                                     std::uint64_t seed, double level);

#endif
